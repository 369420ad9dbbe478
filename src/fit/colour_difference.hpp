// CIEDE2000 colour differences between sRGB colours, through Little CMS.
#pragma once

#include <vector>

#include "driver/colour_packing.hpp"

// A colour in CIELAB (D50), as Little CMS gives it.
struct Lab {
    double lightness = 0;
    double a = 0;
    double b = 0;
};

// Each colour taken as 8-bit sRGB and brought to CIELAB (D50, relative
// colorimetric); components outside 0..255 count as their nearest end.
std::vector<Lab> lab_colours(const std::vector<Colour>& colours);

// The CIEDE2000 difference (kL = kC = kH = 1) between two CIELAB colours.
double lab_difference(const Lab& first, const Lab& second);

// lab_difference between first[i] and second[i] for each i, both brought to
// CIELAB by lab_colours. Both lists have the same length.
std::vector<double> colour_differences(const std::vector<Colour>& first, const std::vector<Colour>& second);
