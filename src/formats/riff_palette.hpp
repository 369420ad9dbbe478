// RIFF palettes, the .pal of Windows: "RIFF", the form's size, "PAL ", then
// chunks; the "data" chunk holds a 16-bit version 0x0300, a 16-bit count and
// per colour R G B and a flags byte. Numbers are little-endian, a chunk of
// odd size is followed by one pad byte.
#pragma once

#include <string_view>

#include "formats/palette_read.hpp"

// True when the bytes start with "RIFF", any size, then "PAL ".
bool has_riff_palette_signature(std::string_view bytes);

// The colours of the one "data" chunk (the flags are not part of a colour),
// or the byte where the file stops being a RIFF palette: the form's size must
// be the file's, every chunk must lie within it, the data chunk's size must
// be its count's.
PaletteRead read_riff_palette(std::string_view bytes);
