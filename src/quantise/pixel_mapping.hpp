// An image's pixels as indices into a quantised palette, plainly or with
// error diffusion, and how far each opaque pixel lies from the colour the
// hardware shows for its index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quantise/quantiser.hpp"
#include "quantise/weighted_colours.hpp"

struct MappedPixels {
    std::vector<std::uint8_t> indices;  // one a pixel, rows from the top
    std::size_t opaque = 0;             // pixels with alpha of opaque_alpha or more
    double mean_difference = 0;         // CIEDE2000 over the opaque pixels
    double largest_difference = 0;
};

// Transparent pixels take index 0 (the reserved colour), each opaque pixel
// its colour's index in the palette. colours are the image's own
// (colours_of_pixels).
MappedPixels map_pixels(const std::vector<std::uint8_t>& rgba, const WeightedColours& colours,
                        const QuantisedPalette& palette);

// The same with Floyd-Steinberg error diffusion along serpentine rows, in
// whole numbers: each opaque pixel takes the palette colour (never the
// reserved one) nearest by CIEDE2000 to its colour plus the error carried
// to it, and passes on seven eighths of the difference from the colour its
// entry shows. Nothing is carried into or out of a transparent pixel.
MappedPixels diffuse_pixels(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height,
                            const WeightedColours& colours, const QuantisedPalette& palette);

// The CIEDE2000 between each of the colours and the colour its index shows,
// as the figures above weigh it: the differences of a palette's colours.
std::vector<double> colour_differences_shown(const WeightedColours& colours, const QuantisedPalette& palette);
