/*
 * Cuts an RGBA image into tiles and finds the entries each tile would need. cut_tiles copies each
 * tile's pixels, located through image_pixel, and gathers its weighted colours. tile_colour_sets
 * maps each tile's colours to their nearest pool entries, searching each image colour only once,
 * and gives up as soon as a tile or the whole image needs too many.
 */
#include "quantise/tile_sets.hpp"

#include <algorithm>

#include "fit/entry_search.hpp"
#include "quantise/lattice_refit.hpp"

bool whole_tiles(std::uint32_t width, std::uint32_t height, std::uint32_t tile_width, std::uint32_t tile_height) {
    // Zero tile sides are rejected before the modulo, which would otherwise divide by zero.
    return tile_width > 0 && tile_height > 0 && width % tile_width == 0 && height % tile_height == 0;
}

TiledImage cut_tiles(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height,
                     std::uint32_t tile_width, std::uint32_t tile_height) {
    TiledImage tiles;
    tiles.tile_width = tile_width;
    tiles.tile_height = tile_height;
    tiles.columns = width / tile_width;
    tiles.rows = height / tile_height;
    const std::size_t count = std::size_t{tiles.columns} * tiles.rows;
    const std::size_t pixels = std::size_t{tile_width} * tile_height;
    tiles.rgba.reserve(count);
    tiles.colours.reserve(count);
    for (std::size_t tile = 0; tile < count; ++tile) {
        std::vector<std::uint8_t> own(pixels * 4);
        for (std::size_t at = 0; at < pixels; ++at) {
            // With 4 columns of 8×8 tiles, pixel 10 of tile 5 gives x = 1·8 + 2 = 10 and y = 1·8 +
            // 1 = 9, so 9·32 + 10 = 298.
            const std::size_t p = image_pixel(tiles, tile, at);
            std::copy_n(&rgba[p * 4], 4, &own[at * 4]);
        }
        tiles.colours.push_back(colours_of_pixels(own));
        tiles.rgba.push_back(std::move(own));
    }
    return tiles;
}

std::size_t image_pixel(const TiledImage& tiles, std::size_t tile, std::size_t at) {
    const std::size_t width = std::size_t{tiles.columns} * tiles.tile_width;
    const std::size_t x = tile % tiles.columns * tiles.tile_width + at % tiles.tile_width;
    const std::size_t y = tile / tiles.columns * tiles.tile_height + at / tiles.tile_width;
    return y * width + x;
}

std::optional<std::vector<ColourSet>> tile_colour_sets(const TiledImage& tiles, const WeightedColours& image_colours,
                                                       std::size_t most_in_a_tile, std::size_t most_in_all) {
    EntryPool& pool = quantiser_pool();
    const std::vector<char> none(pool.entries.size(), 0);
    // Each image colour's nearest entry, searched when a tile first needs it.
    std::vector<std::int32_t> nearest(image_colours.colours.size(), -1);
    // One flag per entry value below 65536, so entries index it directly.
    std::vector<char> met(std::size_t{1} << 16, 0);
    std::size_t different = 0;
    std::vector<ColourSet> sets;
    sets.reserve(tiles.colours.size());
    for (const WeightedColours& own : tiles.colours) {
        ColourSet set;
        for (const Colour& colour : own.colours) {
            // image_colours must be sorted by colour_key and hold this colour, since the found
            // place is used without checking for a match.
            const auto found =
                std::lower_bound(image_colours.colours.begin(), image_colours.colours.end(), colour_key(colour),
                                 [](const Colour& c, std::uint32_t key) { return colour_key(c) < key; });
            const auto i = static_cast<std::size_t>(found - image_colours.colours.begin());
            // A value of -1 means not yet searched, so each image colour is searched at most once
            // across all tiles.
            if (nearest[i] < 0) {
                nearest[i] = pool.entries[nearest_entries(pool, image_colours.lab[i], 1, none).front().place];
            }
            set.push_back(nearest[i]);
        }
        std::sort(set.begin(), set.end());
        set.erase(std::unique(set.begin(), set.end()), set.end());
        // A tile that needs more distinct entries than one palette holds ends the whole search.
        if (set.size() > most_in_a_tile) return std::nullopt;
        for (const std::int32_t entry : set) {
            if (met[static_cast<std::size_t>(entry)]) continue;
            met[static_cast<std::size_t>(entry)] = 1;
            // Distinct entries are counted over all tiles, so an entry shared by tiles counts
            // once.
            if (++different > most_in_all) return std::nullopt;
        }
        sets.push_back(std::move(set));
    }
    return sets;
}
