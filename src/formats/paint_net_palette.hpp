// Paint.NET palettes (.txt): ";" comment lines and one colour a line,
// AARRGGBB in hexadecimal digits of either case. The alpha is not part of
// the colour.
#pragma once

#include <string_view>

#include "formats/palette_read.hpp"

// The colours, comments and blank lines skipped, or the first line that is
// neither a comment nor eight hexadecimal digits.
PaletteRead read_paint_net_palette(std::string_view bytes);
