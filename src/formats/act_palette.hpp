// Photoshop colour tables (.act): 256 colours of three bytes, R G B, and in a
// file of 772 bytes two big-endian 16-bit numbers after them, the count of
// colours in use and the transparent colour's index (0xFFFF for none).
#pragma once

#include <string_view>

#include "formats/palette_read.hpp"

// The 256 colours of a 768-byte file, the first COUNT of a 772-byte one; any
// other size, or a count past 256, is refused. The transparent index is not
// part of the colours.
PaletteRead read_act_palette(std::string_view bytes);
