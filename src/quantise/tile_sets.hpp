// An image cut into tiles, as tiled hardware shows it: each tile takes one
// palette, so each is quantised and mapped on its own pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "quantise/palette_packing.hpp"
#include "quantise/weighted_colours.hpp"

struct TiledImage {
    std::uint32_t tile_width = 0;
    std::uint32_t tile_height = 0;
    std::uint32_t columns = 0;  // tiles across
    std::uint32_t rows = 0;     // tiles down
    // Each tile's pixels (RGBA, rows from the top) and weighted colours,
    // tiles row by row from the top left.
    std::vector<std::vector<std::uint8_t>> rgba;
    std::vector<WeightedColours> colours;
};

// Whether an image of this size is a whole number of tiles.
bool whole_tiles(std::uint32_t width, std::uint32_t height, std::uint32_t tile_width, std::uint32_t tile_height);

// The tiles of an RGBA image whose sides are whole numbers of tiles.
TiledImage cut_tiles(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height,
                     std::uint32_t tile_width, std::uint32_t tile_height);

// A tile's pixel index in the whole image, for pixel `at` of tile `tile`.
std::size_t image_pixel(const TiledImage& tiles, std::size_t tile, std::size_t at);

// Each tile's set of the nearest reachable entries (by CIEDE2000, of equals
// the first in the fit's search order) of its opaque pixels; empty for a
// tile with none. None as soon as one tile's set holds more than
// most_in_a_tile entries or all of them more than most_in_all: then no
// packing holds them, and the colours left need not be searched.
// image_colours must hold every tile's colours.
std::optional<std::vector<ColourSet>> tile_colour_sets(const TiledImage& tiles, const WeightedColours& image_colours,
                                                       std::size_t most_in_a_tile, std::size_t most_in_all);
