// Hex palettes (.hex), as offered for download beside .pal and .gpl: one
// colour a line, RRGGBB in hexadecimal digits of either case, no "#".
#pragma once

#include <string_view>

#include "formats/palette_read.hpp"

// The colours, blank lines skipped, or the first line that is not six
// hexadecimal digits.
PaletteRead read_hex_palette(std::string_view bytes);
