// Turns one palette colour into its packed 16-bit YUV entry, bit for bit the
// same on every platform and CPU.
#pragma once

#include <cstdint>

struct Colour {
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
};

// Luma and chroma after their one rounding to single precision, before any
// clamping.
struct Yuv {
    float y;
    float u;
    float v;
};

// The three formulas over the components taken as single-precision values,
// each product and each sum rounded to a 64-bit significand.
Yuv colour_to_yuv(std::int32_t red, std::int32_t green, std::int32_t blue);

// Y in bits 15-8, U in bits 7-4, V in bits 3-0; chroma saturates at 15.
std::int32_t pack_colour(std::int32_t red, std::int32_t green, std::int32_t blue);

// The colour an entry stands for under the same three formulas: luma and the
// two chroma fields (each field times 16, less 128) through the inverse of
// their matrix, each channel clamped to 0..255 and rounded. A display may
// decode slightly differently; this is the tool's own view of the entry.
Colour decode_entry(std::int32_t entry);
