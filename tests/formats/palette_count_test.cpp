/*
 * Checks that pad_palette fills a palette with copies of its last colour up to 16 or 256, and that
 * count_message explains any other count. Counts of 1 to 16 pad to 16 and 17 to 256 pad to 256,
 * while 0 and counts past 256 stay as they are.
 */
#include <gtest/gtest.h>

#include "formats/colour_list.hpp"
#include "formats/palette_count.hpp"

namespace {

TEST(PaletteCount, PadsWithCopiesOfTheLastColourUpToSixteenOr256) {
    const struct {
        std::size_t count;
        std::size_t padded;
    } cases[] = {{1, 16},    {7, 16},    {15, 16}, {16, 16},   {17, 256},   {32, 256},
                 {255, 256}, {256, 256}, {0, 0},   {257, 257}, {1000, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<Colour> colours;
        for (std::size_t i = 0; i < c.count; ++i) colours.push_back({static_cast<int>(i % 256), 1, 2});
        const std::vector<Colour> padded = pad_palette(colours);
        EXPECT_EQ(c.padded, padded_count(c.count));
        ASSERT_EQ(c.padded, padded.size());
        EXPECT_EQ(rgb_list(colours), rgb_list({padded.begin(), padded.begin() + static_cast<long>(c.count)}));
        // With a count of 0 the padded size is 0, so this loop never runs and back() is never
        // taken on the empty list.
        for (std::size_t i = c.count; i < c.padded; ++i) EXPECT_EQ(rgb_list({colours.back()}), rgb_list({padded[i]}));
    }
}

TEST(PaletteCount, NamesTheCountAndSaysWhenPaddingHelps) {
    EXPECT_EQ("32 colours; tonemill takes 16 or 256; --pad fills it up", count_message(32));
    EXPECT_EQ("1 colour; tonemill takes 16 or 256; --pad fills it up", count_message(1));
    EXPECT_EQ("255 colours; tonemill takes 16 or 256; --pad fills it up", count_message(255));
    EXPECT_EQ("no colours; tonemill takes 16 or 256", count_message(0));
    EXPECT_EQ("257 colours; tonemill takes 16 or 256", count_message(257));
    // Counts already at 16 or 256 give an empty message.
    EXPECT_EQ("", count_message(16));
    EXPECT_EQ("", count_message(256));
}

}  // namespace
