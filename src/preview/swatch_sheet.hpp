// The swatch sheet: 16 square cells a row in palette order, no margins. Each
// cell shows one colour in its upper half and another in its lower half; a
// marked cell carries a black and white checker frame within its outer
// eighth, visible on any colour, leaving the middle of each half plain.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/colour_packing.hpp"
#include "preview/png_image.hpp"

inline constexpr std::int32_t cells_per_row = 16;
inline constexpr std::int32_t smallest_cell = 8;
// A sheet of 256 cells stays within the 8192 x 8192 pixels that inputs are
// held to.
inline constexpr std::int32_t largest_cell = 512;

struct SwatchCell {
    Colour upper;  // components 0..255
    Colour lower;
    bool marked = false;
};

// 16 x cell pixels wide and ceil(cells / 16) x cell high; the upper half of
// a cell is its first cell / 2 rows. Places in the last row past the last
// cell stay transparent. cell lies in smallest_cell..largest_cell.
Image swatch_sheet(const std::vector<SwatchCell>& cells, std::int32_t cell);

// The width of the frame that marks a cell: an eighth of it, rounded down.
std::int32_t frame_width(std::int32_t cell);
