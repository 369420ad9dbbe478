// PNG images in memory through libspng: any bit depth and colour type in
// (formats/png_decode.hpp, which says which files are taken), 8-bit RGB or
// RGBA out.
#pragma once

#include <string>

#include "formats/bytes_and_text.hpp"
#include "formats/png_decode.hpp"

// An 8-bit PNG of the image: RGB when every pixel is opaque, RGBA otherwise.
// Empty only when the library fails, and error then says why.
std::string encode_png(Image image, std::string& error);

// The same, for a caller that needs no reason.
std::string encode_png(Image image);
