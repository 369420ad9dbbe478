// An 8-bit indexed PNG through libspng's encoder: the quantised image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/colour_packing.hpp"

// indices one byte a pixel, rows from the top, into palette (1 to 256
// colours, components 0..255). A non-empty alphas (at most 256) is written
// as the tRNS chunk: the alpha of the palette's first colours, the others
// opaque. Empty only when the library fails, and error then says why.
std::string encode_indexed_png(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& indices,
                               const std::vector<Colour>& palette, const std::vector<std::uint8_t>& alphas,
                               std::string& error);
