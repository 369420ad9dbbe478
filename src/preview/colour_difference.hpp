// CIEDE2000 colour differences between sRGB colours, through Little CMS.
#pragma once

#include <vector>

#include "driver/colour_packing.hpp"

// The CIEDE2000 difference (kL = kC = kH = 1) between first[i] and second[i]
// for each i, both taken as 8-bit sRGB and brought to CIELAB (D50, relative
// colorimetric); components outside 0..255 count as their nearest end.
// Both lists have the same length.
std::vector<double> colour_differences(const std::vector<Colour>& first, const std::vector<Colour>& second);
