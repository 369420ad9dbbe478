// An image as the console would show it: every pixel's colour replaced by the
// colour its entry encodes, alpha kept. Works on bytes in memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "driver/colour_packing.hpp"
#include "preview/png_image.hpp"

struct ImagePreview {
    std::string png;    // the previewed image; empty when error is set
    std::string error;  // why the bytes gave no preview
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Colours told apart by red, green and blue; alpha is not looked at.
    std::size_t colours_before = 0;
    std::size_t colours_after = 0;
    double largest_difference = 0;  // CIEDE2000, over the distinct colours
    Colour farthest;                // the first colour with that difference
    // The pixels as decoded and as encoded, only when asked for: a page that
    // shows them need not decode both PNG files again.
    Image before;
    Image after;
};

// Decodes the PNG bytes, looks each distinct colour up once and encodes the
// result as PNG; with keep_pixels also hands back the pixels before and after,
// at the cost of two more copies of the image in memory.
ImagePreview preview_png(std::string_view png_bytes, const ImageLimits& limits, bool keep_pixels = false);

// The same for pixels already decoded.
ImagePreview preview_pixels(Image image, bool keep_pixels = false);

// An indexed image drawn with these colours in its palette: before, the
// pixels decode_png gives when its PLTE holds them, and after, those of
// preview_png, each colour replaced by the one its entry encodes, alpha
// kept. Colours past the image's own entries (a palette filled up) are not
// looked at; the decoder leaves no index past them.
struct PaintedImage {
    Image before;
    Image after;
    std::string error;  // fewer colours than entries, or a component outside 0..255
};

// Fast enough to follow an edit of the palette: one table of 256 colours,
// then one lookup a pixel.
PaintedImage paint_indexed(const IndexedImage& image, const std::vector<Colour>& colours);
