#include "fit/colour_difference.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "driver/colour_packing.hpp"

namespace {

// The image preview skips Little CMS for every colour that ciede2000_below
// puts below the largest difference found so far. That is only sound if it
// never does so wrongly for a byte colour against the colour its own entry
// encodes: asked about the exact difference itself, it must never say
// below. There are few enough byte colours to check them all.
TEST(ColourDifferenceBelow, NeverWrongForAByteColourAgainstItsEncodedColour) {
    std::vector<Colour> encoded;
    for (std::int32_t entry = 0; entry < 65536; ++entry) encoded.push_back(decode_entry(entry));
    const std::vector<Lab> encoded_lab = lab_colours(encoded);

    double farthest_quick = 0;
    std::uint32_t failures = 0;
    std::vector<Colour> slice;
    for (std::int32_t red = 0; red < 256; ++red) {
        slice.clear();
        for (std::int32_t green = 0; green < 256; ++green) {
            for (std::int32_t blue = 0; blue < 256; ++blue) slice.push_back({red, green, blue});
        }
        const std::vector<Lab> lab = lab_colours(slice);
        for (std::size_t i = 0; i < slice.size(); ++i) {
            const Colour& c = slice[i];
            const Lab quick = quick_lab(static_cast<std::uint8_t>(c.red), static_cast<std::uint8_t>(c.green),
                                              static_cast<std::uint8_t>(c.blue));
            farthest_quick = std::max({farthest_quick, std::fabs(quick.lightness - lab[i].lightness),
                                       std::fabs(quick.a - lab[i].a), std::fabs(quick.b - lab[i].b)});
            const Lab& other = encoded_lab[static_cast<std::size_t>(pack_colour(c.red, c.green, c.blue))];
            const double difference = lab_difference(lab[i], other);
            if (ciede2000_below(quick, other, difference) && ++failures <= 10) {
                ADD_FAILURE() << c.red << ' ' << c.green << ' ' << c.blue << ": difference " << difference;
            }
        }
    }
    EXPECT_EQ(0u, failures);
    // The bound's margin is sized for this.
    EXPECT_LT(farthest_quick, 1e-4);
}

TEST(ColourDifference, ExactFromLabIsTheListsValue) {
    const std::vector<Colour> first = {{10, 200, 30}, {0, 0, 0}, {255, 0, 0}, {33, 21, 8}};
    const std::vector<Colour> second = {{12, 190, 40}, {0, 0, 0}, {240, 16, 0}, {30, 30, 0}};
    const std::vector<double> expected = colour_differences(first, second);
    const std::vector<Lab> first_lab = lab_colours(first);
    const std::vector<Lab> second_lab = lab_colours(second);
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i], lab_difference(first_lab[i], second_lab[i]));
        const Lab quick = quick_lab(static_cast<std::uint8_t>(first[i].red),
                                          static_cast<std::uint8_t>(first[i].green),
                                          static_cast<std::uint8_t>(first[i].blue));
        EXPECT_FALSE(ciede2000_below(quick, second_lab[i], expected[i]));
        EXPECT_TRUE(ciede2000_below(quick, second_lab[i], 1000));  // beyond any two colours
    }
}

}  // namespace
