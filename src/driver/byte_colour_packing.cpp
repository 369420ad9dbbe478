#include "driver/byte_colour_packing.hpp"

#include <cmath>

#include "driver/colour_packing.hpp"

namespace {

// With byte components each sum lies within 1e-12 of the exact sum of the
// products, and its single-precision rounding within 8e-6 (half a unit in
// the last place below 256). Only a sum this close to a half can round to a
// different integer than the exact one; the software path settles those.
constexpr double near_half = 1e-4;

// Every sum lies between -256 and 512, so moved up by this much it is
// positive and converting it to an integer takes its floor. The move rounds
// the sum by at most 1.2e-13 more, far inside near_half.
constexpr double positive_shift = 1024.0;

// The integer nearest the sum, clamped to 0..255, or -1 when the sum is too
// close to a half to tell.
int rounded_or_unsure(double sum) {
    const double shifted = sum + positive_shift;
    const int below = static_cast<int>(shifted);
    const double fraction = shifted - below;
    if (std::fabs(fraction - 0.5) < near_half) return -1;
    const int nearest = below - static_cast<int>(positive_shift) + (fraction > 0.5 ? 1 : 0);
    return nearest < 0 ? 0 : nearest > 255 ? 255 : nearest;
}

int reduce_chroma(int value) {
    const int reduced = (value + 8) >> 4;
    return reduced > 15 ? 15 : reduced;
}

}  // namespace

std::int32_t pack_byte_colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const double r = red;
    const double g = green;
    const double b = blue;
    const int y = rounded_or_unsure(r * 0.299 + g * 0.587 + b * 0.114);
    const int u = rounded_or_unsure(r * -0.1686 - g * 0.3311 + b * 0.4997 + 128.0);
    const int v = rounded_or_unsure(r * 0.4998 - g * 0.4185 - b * 0.0813 + 128.0);
    if (y < 0 || u < 0 || v < 0) return pack_colour(red, green, blue);
    return y * 256 + reduce_chroma(u) * 16 + reduce_chroma(v);
}
