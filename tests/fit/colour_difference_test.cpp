#include "fit/colour_difference.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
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

// The fit's search converts exactly only the entries whose ciede2000_floor
// could beat what it holds: a floor above the exact difference would drop
// an entry from its place in the order. Pairs of every kind: random, close,
// saturated blues (where the rotation term counts most), greys (no hue),
// colours of opposite hues and of equal hue, and each colour with itself.
TEST(ColourDifferenceFloor, NeverAboveTheDifferenceAndCloseToIt) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> component(0, 255), nudge(-10, 10);
    const auto near = [&](const Colour& c) {
        return Colour{std::clamp(c.red + nudge(random), 0, 255), std::clamp(c.green + nudge(random), 0, 255),
                      std::clamp(c.blue + nudge(random), 0, 255)};
    };
    std::vector<Colour> first, second;
    for (int i = 0; i < 200000; ++i) {
        Colour a{component(random), component(random), component(random)};
        if (i % 5 == 0) a = {component(random) / 4, component(random) / 4, 128 + component(random) / 2};
        if (i % 5 == 1) a = {a.red, a.red, a.red};
        Colour b{component(random), component(random), component(random)};
        if (i % 3 == 0) b = near(a);
        if (i % 7 == 0) b = {255 - a.red, 255 - a.green, 255 - a.blue};
        if (i % 11 == 0) b = {a.red / 2, a.green / 2, a.blue / 2};
        if (i % 13 == 0) b = a;
        if (i % 17 == 0) b = {b.green, b.green, b.green};
        first.push_back(a);
        second.push_back(b);
    }
    const std::vector<Lab> first_lab = lab_colours(first);
    const std::vector<Lab> second_lab = lab_colours(second);
    double farthest = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        for (const bool swapped : {false, true}) {
            const Lab& one = swapped ? second_lab[i] : first_lab[i];
            const Lab& other = swapped ? first_lab[i] : second_lab[i];
            const double difference = lab_difference(one, other);
            const double floor = ciede2000_floor(one, other);
            ASSERT_LE(floor, difference) << first[i].red << ' ' << first[i].green << ' ' << first[i].blue << " / "
                                         << second[i].red << ' ' << second[i].green << ' ' << second[i].blue;
            if (difference < 20) farthest = std::max(farthest, (difference - floor) / std::max(1.0, difference));
        }
    }
    // Close enough, at the differences a fit weighs, to leave few exact
    // differences to work out.
    EXPECT_LT(farthest, 0.04);
}

}  // namespace
