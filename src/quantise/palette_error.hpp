// How well a palette shows a set of colours: each colour's nearest palette
// colour by CIEDE2000, and the weighted sum of those differences. Exact, but
// most palette colours are passed over on a bound without the full formula.
#pragma once

#include <cstddef>
#include <vector>

#include "fit/colour_difference.hpp"
#include "quantise/weighted_colours.hpp"

struct Nearest {
    std::size_t index = 0;  // in the palette
    double difference = 0;  // CIEDE2000 to it
};

// A palette's CIELAB colours made ready for searches: in order of lightness
// too, so that a search stops where the lightness term alone is too far.
struct LabPalette {
    std::vector<Lab> lab;
    std::vector<std::size_t> by_lightness;
};

LabPalette lab_palette(const std::vector<Lab>& colours);

// The palette colour nearest to colour by CIEDE2000, the lowest index among
// equals. The palette must not be empty.
Nearest nearest_colour(const LabPalette& palette, const Lab& colour);

// nearest_colour for each of the colours.
std::vector<Nearest> nearest_colours(const LabPalette& palette, const WeightedColours& colours);

// The sum over the colours of weight times CIEDE2000 to the nearest palette
// colour, added in the colours' order: what a palette costs a set of pixels.
double palette_error(const LabPalette& palette, const WeightedColours& colours);
