// CIEDE2000 colour differences between sRGB colours, through Little CMS.
#pragma once

#include <cmath>
#include <cstdint>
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

// lab_colours of one colour.
Lab lab_colour(const Colour& colour);

// sqrt(C^7 / (C^7 + 25^7)) at a mean chroma C: CIEDE2000's G is 0.5 (1 -
// it) at the mean C*ab, its R_C twice it at the mean C'.
inline double ciede2000_chroma_weight(double mean_chroma) {
    const double square = mean_chroma * mean_chroma;
    const double c7 = square * square * square * mean_chroma;
    return std::sqrt(c7 / (c7 + 6103515625.0));
}

// CIEDE2000's T (S_H = 1 + 0.015 C' T) at the hue whose cosine and sine are
// given: its four cosines by the angles' sums and multiples, without a call
// to cos.
double ciede2000_hue_weight(double cosine, double sine);

// The CIEDE2000 difference (kL = kC = kH = 1) between two CIELAB colours.
double lab_difference(const Lab& first, const Lab& second);

// lab_difference between first[i] and second[i] for each i, both brought to
// CIELAB by lab_colours. Both lists have the same length.
std::vector<double> colour_differences(const std::vector<Colour>& first, const std::vector<Colour>& second);

// A byte colour in CIELAB from per-channel tables, several times faster than
// lab_colours and close to it; only for bounding, never for a figure shown.
Lab quick_lab(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// True only if lab_difference(the colour's lab_colours value, other) < limit,
// given the colour's quick_lab value; false when it cannot tell. Bounds
// CIEDE2000 with each weighting at the value that makes it largest, so
// without the hue angles and their trigonometry.
bool ciede2000_below(const Lab& quick, const Lab& other, double limit);

// A lower bound of lab_difference(first, second), close to it (a few
// hundredths at most where the rotation term counts, far less elsewhere),
// with one atan2 instead of the four cosines, two atan2, exp and pow that
// the exact difference takes: S_H and R_T are taken at their worst over a
// quarter of a degree around the mean hue, dH' from the distance in the
// (a', b) plane and dC', its sign from which way the hues turn.
double ciede2000_floor(const Lab& first, const Lab& second);
