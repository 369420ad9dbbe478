// GIMP palettes (.gpl), as GIMP, Inkscape and Aseprite write them: the line
// "GIMP Palette", then "Name:", "Columns:" and "Channels:" lines, "#"
// comments, blank lines and one colour a line, "R G B" in decimal and an
// optional name, separated by blanks or tabs. With "Channels: RGBA" a colour
// line holds R G B A; the alpha is not part of the colour.
#pragma once

#include <string_view>

#include "formats/palette_read.hpp"

// True when the first line (after a byte-order mark) is "GIMP Palette".
bool has_gpl_signature(std::string_view bytes);

// The colours, each number a whole number from 0 to 255, or the first line
// that is none of the lines above.
PaletteRead read_gpl_palette(std::string_view bytes);
