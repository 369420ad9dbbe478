// The colours a palette is made for, each distinct colour once with the
// number of pixels that show it: the art reduced to what the quantiser
// weighs, in a fixed order so that every sum over it is made the same way.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/colour_packing.hpp"
#include "fit/colour_difference.hpp"

// Below this alpha a pixel is transparent: it takes the reserved index 0 and
// no colour of its own.
inline constexpr std::uint8_t opaque_alpha = 128;

struct WeightedColours {
    std::vector<Colour> colours;  // distinct, ascending by red, then green, then blue
    std::vector<Lab> lab;         // each one's CIELAB (lab_colours)
    std::vector<double> weights;  // how many pixels show each
};

// The distinct colours of the opaque pixels of an RGBA image (four bytes a
// pixel), each weighted by its pixels.
WeightedColours colours_of_pixels(const std::vector<std::uint8_t>& rgba);

// A palette's colours, clamped to 0..255, each distinct one counted once.
WeightedColours colours_of_palette(const std::vector<Colour>& palette);

// Colours with weights as given (distinct, in any order): sorted as above,
// with their CIELAB colours. Weights of a repeated colour add up.
WeightedColours weighted_colours(const std::vector<Colour>& colours, const std::vector<double>& weights);

// The sum of the weights, added in order.
double total_weight(const WeightedColours& colours);

// An RGB colour as one number, red highest: the order colours are kept in.
inline std::uint32_t colour_key(const Colour& colour) {
    return static_cast<std::uint32_t>(colour.red) << 16 | static_cast<std::uint32_t>(colour.green) << 8 |
           static_cast<std::uint32_t>(colour.blue);
}
