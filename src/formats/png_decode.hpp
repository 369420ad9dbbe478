// PNG images decoded by libspng, which alone says whether a PNG is taken, so
// that a plain preview, --jasc and --fit take the same files with the same
// reasons: every chunk's CRC, the chunks' order and lengths (PLTE's within
// the bit depth's count, tRNS's within PLTE's), IEND last with nothing after
// it, and in an indexed image each pixel's index within PLTE. The image is
// built as its rows arrive, so that a stream cut short is refused before it
// takes the memory its header promises.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/colour_packing.hpp"

// Four bytes a pixel, red, green, blue and alpha, rows from the top.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// How large an image is taken on, checked against the header before any
// pixel is decoded: the decoded image alone takes 4 bytes a pixel.
struct ImageLimits {
    std::uint32_t longest_side = 32768;
    std::uint64_t most_pixels = std::uint64_t{1} << 26;  // 8192 x 8192, 256 MiB of RGBA
};

struct DecodedImage {
    Image image;
    std::string error;  // empty when decoded
};

// Decodes to 8-bit RGBA, transparency chunks applied, no gamma correction; an
// image over the limits is refused before its pixels take any memory.
DecodedImage decode_png(std::string_view bytes, const ImageLimits& limits);

// An indexed image as its palette indices, one byte a pixel, rows from the
// top, with its PLTE's colours and what decode_png makes of each index: the
// colour of PLTE entry i and alphas[i], tRNS's alpha or 255. With other
// colours in PLTE, decode_png's pixels are those colours at the same indices
// and alphas.
struct IndexedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> indices;  // each below entries
    std::uint32_t entries = 0;
    std::array<std::uint8_t, 256> alphas{};
    std::vector<Colour> palette;  // PLTE's entries colours, each component 0..255
};

// The pixels decode_png gives the image: each index's PLTE colour and alpha.
Image indexed_pixels(const IndexedImage& image);

struct DecodedIndices {
    IndexedImage image;
    std::string error;             // empty when decoded
    bool without_palette = false;  // the error is that the image is not indexed
};

// Decodes an indexed PNG (colour type 3) to its indices, within the limits
// and by the rules of decode_png. Another colour type is checked the same
// way, then refused as "an image without a palette (colour type 2)".
DecodedIndices decode_png_indices(std::string_view bytes, const ImageLimits& limits);
