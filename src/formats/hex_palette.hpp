// Hex palettes (.hex), as offered for download beside .pal and .gpl: one
// colour a line, RRGGBB in hexadecimal digits of either case, no "#".
#pragma once

#include <cstddef>
#include <string_view>

#include "formats/palette_read.hpp"

// The colours, blank lines skipped, or the first line that is not six
// hexadecimal digits.
PaletteRead read_hex_palette(std::string_view bytes);

// Text of one colour a line, each a run of `digits` hexadecimal digits whose
// last six are RRGGBB (any before them, such as an alpha pair, are read past).
// Blank lines are skipped, and so are lines that start with `comment` unless
// it is empty. A line that is neither fails with its number, its text and
// `refusal`.
PaletteRead read_hex_colour_lines(std::string_view bytes, std::size_t digits, std::string_view comment,
                                  std::string_view refusal);
