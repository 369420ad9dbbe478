/*
 * Checks parse_keep_list, which reads comma-separated indices and inclusive ranges into a sorted
 * list without duplicates, or sets an error and leaves the list empty. It also checks keep_marks,
 * which turns a list into one flag per palette colour. An index above 255 is refused, with the
 * number that caused it given in past.
 */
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
        {"000007", {7}},
        {"0-255,0-255", {}},  // every index, filled in below
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const KeepList list = parse_keep_list(c.text);
        EXPECT_EQ("", list.error);
        std::vector<std::int32_t> expected = c.indices;
        // The case covering every index is completed here so that 256 values need not be spelled
        // out in the table.
        if (std::string(c.text) == "0-255,0-255") {
            for (std::int32_t i = 0; i < 256; ++i) expected.push_back(i);
        }
        EXPECT_EQ(expected, list.indices);
    }
}

TEST(KeepList, MalformedTextIsRefused) {
    // Signs, spaces, hex, decimals, empty items, open ranges and a low range end written last all
    // give this one error, and past stays empty.
    for (const char* text : {"", ",", "1,", ",1", "1,,2", "-1", "3-1", "1-", "a", "1 2", " 1", "1.5", "+1", "0x10",
                             "1-2-3", "1,x"}) {
        SCOPED_TRACE(text);
        const KeepList list = parse_keep_list(text);
        EXPECT_EQ("not a list of colour indices such as 0,16,32 or 0-3", list.error);
        EXPECT_EQ("", list.past);
        EXPECT_TRUE(list.indices.empty());
    }
}

// An index past 255 fits no palette: it is refused as it is read, however
// many digits it has and however many ranges reach it, before any list of
// indices is made.
TEST(KeepList, AnIndexPastAnyPaletteIsRefusedAsItIsRead) {
    std::string many_ranges;
    // If expanded, 100000 ranges each reaching 999999 would mean about 10^11 indices; the test
    // expects a refusal naming 999999 instead.
    for (int i = 0; i < 100000; ++i) many_ranges += i > 0 ? ",0-999999" : "0-999999";
    const struct {
        std::string text;
        std::string colour;
    } cases[] = {
        {"1234567", "1234567"},
        {"256", "256"},
        {"0,3-1000", "1000"},
        {"1000-3", "1000"},
        {"0-" + std::string(40, '9'), std::string(40, '9')},
        {many_ranges, "999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const KeepList list = parse_keep_list(c.text);
        EXPECT_EQ("past the last colour of any palette, 255", list.error);
        EXPECT_EQ(c.colour, list.past);
        EXPECT_TRUE(list.indices.empty());
    }
}

TEST(KeepList, MarksWithinTheCount) {
    std::vector<bool> marks;
    // With 4 colours the list 0,2-3 gives four flags, true at 0, 2 and 3.
    EXPECT_EQ("", keep_marks(parse_keep_list("0,2-3"), 4, marks));
    EXPECT_EQ((std::vector<bool>{true, false, true, true}), marks);
    // 16 lies past a 16-colour palette, whose last index is 15.
    EXPECT_EQ("--keep names colour 16, past the palette's last colour, 15",
              keep_marks(parse_keep_list("0,16"), 16, marks));
}

}  // namespace
