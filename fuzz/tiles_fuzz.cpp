// Arbitrary bytes as a small tiled image to quantise into palettes: the
// first byte gives P (1 to 16), the second C (2 to 16), the third the tile's
// width and height (1 to 4 each, bits 0-1 and 2-3), a reserved colour 0
// (bit 4, black) and dither (bit 5); with bit 6 each pixel is one byte, a
// colour among eight or transparent, so that packings are met often, else
// four bytes, red, green, blue and alpha. The fourth byte gives the tiles
// across (1 to 4). Whatever the image: at most P palettes, each of at most C
// entries, every one reachable, the chosen ones distinct and colour 0 first
// when reserved; every tile on a palette, its opaque pixels never on colour
// 0; and a lossless result holds each tile's nearest entries in its palette.
#include <cstdint>
#include <set>
#include <vector>

#include "fit/reachable_entries.hpp"
#include "fuzz_support.hpp"
#include "quantise/pixel_mapping.hpp"
#include "quantise/tiled_quantiser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::size_t palettes = data[0] % 16 + 1;
    const std::size_t colours = data[1] % 15 + 2;
    const std::uint32_t tile_width = (data[2] & 3u) + 1, tile_height = (data[2] >> 2 & 3u) + 1;
    const bool reserve = (data[2] & 16u) != 0;
    const bool dither = (data[2] & 32u) != 0;
    const bool few = (data[2] & 64u) != 0;
    const std::uint32_t columns = data[3] % 4 + 1;
    const std::size_t per_pixel = few ? 1 : 4;
    const std::size_t given = std::min<std::size_t>(256, (size - 4) / per_pixel);
    const std::size_t tile_pixels = std::size_t{tile_width} * tile_height;
    const std::uint32_t rows =
        static_cast<std::uint32_t>(std::max<std::size_t>(1, (given + tile_pixels * columns - 1) / (tile_pixels * columns)));
    const std::uint32_t width = columns * tile_width, height = rows * tile_height;
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4, 0);
    static const std::uint8_t eight[8][3] = {{250, 10, 10}, {240, 200, 30}, {30, 160, 40}, {90, 20, 140},
                                             {20, 30, 220}, {200, 200, 200}, {60, 60, 60}, {120, 240, 250}};
    for (std::size_t p = 0; p < given && p < std::size_t{width} * height; ++p) {
        const std::uint8_t* in = data + 4 + p * per_pixel;
        if (few) {
            const bool clear = in[0] % 9 == 8;
            for (int c = 0; c < 3; ++c) rgba[p * 4 + c] = clear ? 0 : eight[in[0] % 9][c];
            rgba[p * 4 + 3] = clear ? 0 : 255;
        } else {
            std::copy_n(in, 4, &rgba[p * 4]);
        }
    }

    const TiledImage tiles = cut_tiles(rgba, width, height, tile_width, tile_height);
    const WeightedColours image_colours = colours_of_pixels(rgba);
    bool transparent = false;
    for (std::size_t at = 3; at < rgba.size(); at += 4) transparent = transparent || rgba[at] < opaque_alpha;
    std::optional<std::int32_t> reserved;
    if (reserve || transparent) reserved = pack_colour(0, 0, 0);
    const TiledPalettes tiled = quantise_tiles(tiles, image_colours, palettes, colours, reserved);

    FUZZ_CHECK(!tiled.palettes.empty() && tiled.palettes.size() <= palettes, "palettes not 1 to P");
    const std::size_t first = reserved ? 1 : 0;
    for (const QuantisedPalette& palette : tiled.palettes) {
        FUZZ_CHECK(palette.entries.size() <= colours, "a palette of more than C");
        FUZZ_CHECK(palette.reserved == reserved.has_value(), "colour 0 reserved or not as asked");
        if (reserved) FUZZ_CHECK(palette.entries.front() == *reserved, "colour 0 not first");
        const std::set<std::int32_t> chosen(palette.entries.begin() + static_cast<std::ptrdiff_t>(first),
                                            palette.entries.end());
        FUZZ_CHECK(chosen.size() == palette.entries.size() - first, "two chosen colours share an entry");
        for (const std::int32_t entry : palette.entries) FUZZ_CHECK(is_reachable(entry), "an entry no palette gives");
    }
    FUZZ_CHECK(tiled.palette_of_tile.size() == tiles.rgba.size(), "a tile without a palette");
    const std::optional<std::vector<ColourSet>> sets =
        tiled.lossless ? tile_colour_sets(tiles, image_colours, colours, palettes * colours) : std::nullopt;
    FUZZ_CHECK(!tiled.lossless || sets, "lossless but the tiles' colours could not pack");
    for (std::size_t t = 0; t < tiles.rgba.size(); ++t) {
        FUZZ_CHECK(tiled.palette_of_tile[t] < tiled.palettes.size(), "a tile past the palettes");
        const QuantisedPalette& palette = tiled.palettes[tiled.palette_of_tile[t]];
        if (tiled.lossless) {
            for (const std::int32_t entry : (*sets)[t]) {
                FUZZ_CHECK(std::find(palette.entries.begin() + static_cast<std::ptrdiff_t>(first), palette.entries.end(),
                                     entry) != palette.entries.end(),
                           "lossless but a tile's nearest entry is not in its palette");
            }
        }
        if (tiles.colours[t].lab.empty()) continue;
        const QuantisedPalette mapped = tile_palette(palette, tiles.colours[t]);
        const MappedPixels pixels = dither ? diffuse_pixels(tiles.rgba[t], tile_width, tile_height, tiles.colours[t], mapped)
                                           : map_pixels(tiles.rgba[t], tiles.colours[t], mapped);
        for (std::size_t p = 0; p < pixels.indices.size(); ++p) {
            FUZZ_CHECK(pixels.indices[p] < palette.entries.size(), "an index past the palette");
            const bool clear = tiles.rgba[t][p * 4 + 3] < opaque_alpha;
            if (reserved) FUZZ_CHECK(clear == (pixels.indices[p] == 0), "colour 0 not exactly the transparent pixels");
        }
    }
    return 0;
}
