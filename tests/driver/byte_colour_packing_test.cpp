/*
 * Checks pack_byte_colour against pack_colour for each of the 16,777,216 byte colours, counting
 * every mismatch but reporting only the first ten, so that a faulty quick path gives a short
 * failure list and a full total.
 */
#include "driver/byte_colour_packing.hpp"

#include <cstdint>

#include <gtest/gtest.h>

#include "driver/colour_packing.hpp"

namespace {

// The quick path is only trusted because it agrees everywhere it is used.
TEST(PackByteColour, GivesPackColoursEntryForEveryByteColour) {
    std::uint32_t mismatches = 0;
    for (std::uint32_t rgb = 0; rgb < (1u << 24); ++rgb) {
        const std::uint8_t r = static_cast<std::uint8_t>(rgb >> 16);
        const std::uint8_t g = static_cast<std::uint8_t>(rgb >> 8);
        const std::uint8_t b = static_cast<std::uint8_t>(rgb);
        const std::int32_t expected = pack_colour(r, g, b);
        // The count keeps rising past ten, so the final check still sees every mismatch.
        if (pack_byte_colour(r, g, b) != expected && ++mismatches <= 10) {
            ADD_FAILURE() << int{r} << ' ' << int{g} << ' ' << int{b} << ": expected " << expected;
        }
    }
    EXPECT_EQ(0u, mismatches);
}

}  // namespace
