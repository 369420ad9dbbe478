// Palettes for tiled art: P palettes of up to C colours that the hardware
// shows, and one palette for each tile. Lossless where the tiles' nearest
// reachable colours pack into P palettes; otherwise tiles and palettes are
// refined in turn the way k-means refines colours and centres, and the
// result is never worse than one palette of C for every tile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "quantise/quantiser.hpp"
#include "quantise/tile_sets.hpp"

struct TiledPalettes {
    // Each palette's entries as quantise_colours orders them, the reserved
    // colour 0 first in every one when there is one; index_of_colour is
    // left empty (tile_palette gives it per tile).
    std::vector<QuantisedPalette> palettes;
    std::vector<std::size_t> palette_of_tile;
    // Every pixel is shown as its nearest reachable colour.
    bool lossless = false;
};

// At most palettes palettes of at most colours entries each (colours - 1
// besides the reserved entry when there is one). image_colours are the
// whole image's (colours_of_pixels), which hold every tile's.
TiledPalettes quantise_tiles(const TiledImage& tiles, const WeightedColours& image_colours, std::size_t palettes,
                             std::size_t colours, std::optional<std::int32_t> reserved_entry);

// A palette with index_of_colour set for a tile's colours: each its nearest
// palette colour by CIEDE2000, never the reserved one. The palette must have
// a colour besides the reserved one when the tile has any.
QuantisedPalette tile_palette(const QuantisedPalette& palette, const WeightedColours& tile_colours);
