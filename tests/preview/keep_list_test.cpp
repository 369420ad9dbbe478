#include "preview/keep_list.hpp"

#include <gtest/gtest.h>

namespace {

TEST(KeepList, IndicesAndRanges) {
    const struct {
        const char* text;
        std::vector<std::int32_t> indices;
    } cases[] = {
        {"0", {0}},
        {"0,16,32", {0, 16, 32}},
        {"0-3", {0, 1, 2, 3}},
        {"5,0-2,2", {0, 1, 2, 5}},
        {"7-7", {7}},
        {"255", {255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const KeepList list = parse_keep_list(c.text);
        EXPECT_EQ("", list.error);
        EXPECT_EQ(c.indices, list.indices);
    }
}

TEST(KeepList, MalformedTextIsRefused) {
    for (const char* text : {"", ",", "1,", ",1", "1,,2", "-1", "3-1", "1-", "a", "1 2", " 1", "1.5", "+1", "0x10",
                             "1-2-3", "1234567"}) {
        SCOPED_TRACE(text);
        const KeepList list = parse_keep_list(text);
        EXPECT_EQ("not a list of colour indices such as 0,16,32 or 0-3", list.error);
        EXPECT_TRUE(list.indices.empty());
    }
}

TEST(KeepList, MarksWithinTheCount) {
    std::vector<bool> marks;
    EXPECT_EQ("", keep_marks(parse_keep_list("0,2-3"), 4, marks));
    EXPECT_EQ((std::vector<bool>{true, false, true, true}), marks);
    EXPECT_EQ("--keep names colour 16, past the palette's last colour, 15",
              keep_marks(parse_keep_list("0,16"), 16, marks));
}

}  // namespace
