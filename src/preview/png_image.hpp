// PNG images in memory through libspng: any bit depth and colour type in,
// 8-bit RGB or RGBA out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Four bytes a pixel, red, green, blue and alpha, rows from the top.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// How large an image the preview takes on, checked against the header before
// any pixel is decoded: the decoded image alone takes 4 bytes a pixel.
struct ImageLimits {
    std::uint32_t longest_side = 32768;
    std::uint64_t most_pixels = std::uint64_t{1} << 26;  // 8192 x 8192, 256 MiB of RGBA
};

struct DecodedImage {
    Image image;
    std::string error;  // empty when decoded
};

inline const char png_signature[] = "\x89PNG\r\n\x1a\n";

// True when the bytes start with the eight bytes of the PNG signature.
bool has_png_signature(std::string_view bytes);

// Decodes to 8-bit RGBA, transparency chunks applied, no gamma correction; an
// image over the limits is refused before its pixels take any memory.
DecodedImage decode_png(std::string_view bytes, const ImageLimits& limits);

// An indexed image as its palette indices, one byte a pixel, rows from the
// top, with what decode_png makes of each index: the colour of PLTE entry i
// for i below entries (black above: an index past the PLTE), and alphas[i],
// tRNS's alpha or 255. With other colours in PLTE, decode_png's pixels are
// those colours at the same indices and alphas.
struct IndexedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> indices;
    std::uint32_t entries = 0;
    std::array<std::uint8_t, 256> alphas{};
};

struct DecodedIndices {
    IndexedImage image;
    std::string error;  // empty when decoded
};

// Decodes an indexed PNG (colour type 3) to its indices, within the limits
// and with the errors of decode_png; another colour type is refused as
// "an image without a palette (colour type 2)".
DecodedIndices decode_png_indices(std::string_view bytes, const ImageLimits& limits);

// An 8-bit PNG of the image: RGB when every pixel is opaque, RGBA otherwise.
// Empty only when the library fails, and error then says why.
std::string encode_png(Image image, std::string& error);

// The same, for a caller that needs no reason.
std::string encode_png(Image image);
