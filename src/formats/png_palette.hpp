// The palette of an indexed PNG (colour type 3): read from its PLTE chunk,
// and replaced in place so that the image keeps its indices, transparency
// and every other chunk byte for byte. Whether a PNG is taken is libspng's
// to say (png_decode.hpp), in every mode alike; the chunks are walked here
// only to find where PLTE's bytes lie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/palette_read.hpp"

// One chunk as its length field lays it out: at is the offset of that field.
struct PngChunk {
    std::size_t at = 0;
    std::uint32_t length = 0;
    std::string_view type;
};

// The chunks after the signature, by their length fields alone, up to and
// including IEND; a last chunk that runs past the end of the bytes is listed
// as far as it goes. Nothing else is checked.
std::vector<PngChunk> png_chunks(std::string_view png);

// The PLTE colours of an indexed PNG that decode_png_indices takes (tRNS
// alpha is not part of them), or its reason for refusing the bytes. For
// another colour type: "an image without a palette (colour type 2); --fit
// needs a palette".
PaletteRead read_png_palette(std::string_view png);

// The same PNG with PLTE's colour bytes replaced by colours, one for each
// PLTE entry (components 0..255), and PLTE's CRC remade; every other byte as
// it was. Empty, with error saying why, when read_png_palette refuses the
// bytes or the colours do not fit the PLTE.
std::string replace_png_palette(std::string_view png, const std::vector<Colour>& colours, std::string& error);
