// The palette of an indexed PNG (colour type 3): read from its PLTE chunk,
// and replaced in place so that the image keeps its indices, transparency
// and every other chunk byte for byte. The chunks are walked here, not
// decoded: only their layout and CRCs are checked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/palette_read.hpp"

// The PLTE colours of an indexed PNG (tRNS alpha is not part of them), or
// why the bytes are no well-formed indexed PNG. For another colour type:
// "an image without a palette (colour type 2); --fit needs a palette".
PaletteRead read_png_palette(std::string_view png);

// The same PNG with PLTE's colour bytes replaced by colours, one for each
// PLTE entry (components 0..255), and PLTE's CRC remade; every other byte as
// it was. Empty, with error saying why, when read_png_palette refuses the
// bytes or the colours do not fit the PLTE.
std::string replace_png_palette(std::string_view png, const std::vector<Colour>& colours, std::string& error);
