#include "quantise/tiled_quantiser.hpp"

#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "fit/colour_difference.hpp"
#include "fit/reachable_entries.hpp"
#include "quantise/pixel_mapping.hpp"

namespace {

struct Steps {
    std::uint32_t state;
    std::int32_t next(std::int32_t below) {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::int32_t>((state >> 8) % static_cast<std::uint32_t>(below));
    }
};

// An RGBA image of tiles side by side in one row, each tile's pixels given
// row by row; alpha 0 where the colour is negative.
std::vector<std::uint8_t> row_of_tiles(const std::vector<std::vector<Colour>>& tiles, std::uint32_t side) {
    const std::size_t width = tiles.size() * side;
    std::vector<std::uint8_t> rgba(width * side * 4);
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        for (std::size_t at = 0; at < std::size_t{side} * side; ++at) {
            const Colour& colour = tiles[t][at];
            std::uint8_t* pixel = &rgba[((at / side) * width + t * side + at % side) * 4];
            const bool clear = colour.red < 0;
            pixel[0] = static_cast<std::uint8_t>(clear ? 0 : colour.red);
            pixel[1] = static_cast<std::uint8_t>(clear ? 0 : colour.green);
            pixel[2] = static_cast<std::uint8_t>(clear ? 0 : colour.blue);
            pixel[3] = clear ? 0 : 255;
        }
    }
    return rgba;
}

// The least CIEDE2000 from a colour to any reachable entry, by a full scan.
double floor_difference(const Lab& colour) {
    static const std::vector<Lab> every = [] {
        std::vector<Colour> encoded;
        for (const ReachableEntry& reachable : reachable_entries()) encoded.push_back(decode_entry(reachable.entry));
        return lab_colours(encoded);
    }();
    double least = 1e300;
    for (const Lab& entry : every) least = std::min(least, lab_difference(colour, entry));
    return least;
}

// Each tile's weighted CIEDE2000 in its palette, each colour at the palette
// colour tile_palette gives it, checked to lie within the palette and past
// the reserved entry.
double tiled_error(const TiledImage& tiles, const TiledPalettes& tiled) {
    double total = 0;
    for (std::size_t t = 0; t < tiles.colours.size(); ++t) {
        const QuantisedPalette palette = tile_palette(tiled.palettes.at(tiled.palette_of_tile.at(t)), tiles.colours[t]);
        const std::vector<double> shown = colour_differences_shown(tiles.colours[t], palette);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_LT(palette.index_of_colour[i], palette.entries.size());
            if (palette.reserved) {
                EXPECT_GT(palette.index_of_colour[i], 0u);
            }
            total += tiles.colours[t].weights[i] * shown[i];
        }
    }
    return total;
}

// At most count palettes of at most colours entries, the reserved one first
// in each, the others distinct and reachable.
void expect_palettes(const TiledPalettes& tiled, std::size_t count, std::size_t colours,
                     std::optional<std::int32_t> reserved) {
    EXPECT_LE(tiled.palettes.size(), count);
    for (const QuantisedPalette& palette : tiled.palettes) {
        EXPECT_LE(palette.entries.size(), colours);
        EXPECT_EQ(palette.reserved, reserved.has_value());
        if (reserved) {
            EXPECT_EQ(palette.entries.front(), *reserved);
        }
        const std::size_t first = reserved ? 1 : 0;
        const std::set<std::int32_t> distinct(palette.entries.begin() + static_cast<std::ptrdiff_t>(first),
                                              palette.entries.end());
        EXPECT_EQ(distinct.size(), palette.entries.size() - first);
        for (const std::int32_t entry : palette.entries) EXPECT_TRUE(is_reachable(entry));
    }
}

}  // namespace

// Eight colours in tiles whose sets pack into two palettes of four (one of
// five beside a reserved colour 0): every pixel at its nearest reachable
// colour; a palette fewer cannot be lossless.
TEST(TiledQuantiser, LosslessWhereTheTilesPack) {
    const Colour c[] = {{250, 10, 10}, {240, 200, 30}, {30, 160, 40}, {90, 20, 140},
                        {20, 30, 220}, {200, 200, 200}, {60, 60, 60}, {120, 240, 250}};
    const Colour clear{-1, 0, 0};
    const std::vector<std::vector<Colour>> tiles = {
        {c[0], c[1], c[2], c[3]}, {c[4], c[5], c[6], c[7]}, {c[0], clear, c[2], c[2]}, {c[5], c[5], c[5], c[5]}};
    const std::vector<std::uint8_t> rgba = row_of_tiles(tiles, 2);
    const TiledImage tiled_image = cut_tiles(rgba, 8, 2, 2, 2);
    const WeightedColours colours = colours_of_pixels(rgba);
    struct Setting {
        std::size_t colours;
        std::optional<std::int32_t> reserved;
    };
    for (const Setting& setting : {Setting{4, std::nullopt}, Setting{5, pack_colour(0, 0, 0)}}) {
        SCOPED_TRACE(setting.colours);
        const TiledPalettes tiled = quantise_tiles(tiled_image, colours, 2, setting.colours, setting.reserved);
        EXPECT_TRUE(tiled.lossless);
        EXPECT_EQ(tiled.palettes.size(), 2u);
        expect_palettes(tiled, 2, setting.colours, setting.reserved);
        for (std::size_t t = 0; t < tiled_image.colours.size(); ++t) {
            const QuantisedPalette palette =
                tile_palette(tiled.palettes[tiled.palette_of_tile[t]], tiled_image.colours[t]);
            const std::vector<double> shown = colour_differences_shown(tiled_image.colours[t], palette);
            for (std::size_t i = 0; i < shown.size(); ++i) {
                EXPECT_NEAR(shown[i], floor_difference(tiled_image.colours[t].lab[i]), 1e-9) << "tile " << t;
            }
        }
        EXPECT_FALSE(quantise_tiles(tiled_image, colours, 1, setting.colours, setting.reserved).lossless);
    }
}

// Noisy art that no packing holds: the tiles in their palettes are never
// shown worse than by one palette of the same size for all.
TEST(TiledQuantiser, NeverWorseThanOnePalette) {
    for (const std::uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        Steps steps{seed};
        std::vector<std::vector<Colour>> tiles;
        for (std::size_t t = 0; t < 12; ++t) {
            // Each tile near a colour of its own, so that palettes per tile
            // family do better than one for all.
            const Colour base{steps.next(200), steps.next(200), steps.next(200)};
            std::vector<Colour> pixels;
            for (std::size_t at = 0; at < 16; ++at) {
                pixels.push_back({base.red + steps.next(56), base.green + steps.next(56), base.blue + steps.next(56)});
            }
            tiles.push_back(pixels);
        }
        const std::vector<std::uint8_t> rgba = row_of_tiles(tiles, 4);
        const TiledImage tiled_image = cut_tiles(rgba, 48, 4, 4, 4);
        const WeightedColours colours = colours_of_pixels(rgba);
        for (const std::size_t palettes : {1u, 4u}) {
            const TiledPalettes tiled = quantise_tiles(tiled_image, colours, palettes, 6, std::nullopt);
            EXPECT_FALSE(tiled.lossless);
            expect_palettes(tiled, palettes, 6, std::nullopt);
            const QuantisedPalette single = quantise_colours(colours, 6, std::nullopt);
            double single_error = 0;
            const std::vector<double> shown = colour_differences_shown(colours, single);
            for (std::size_t i = 0; i < shown.size(); ++i) single_error += colours.weights[i] * shown[i];
            const double error = tiled_error(tiled_image, tiled);
            EXPECT_LE(error, single_error * (1 + 1e-12));
            if (palettes == 4) {
                EXPECT_LT(error, single_error * 0.9) << "four palettes should do clearly better";
            }
        }
    }
}

// Flat tiles of a colour that the busy tiles hold as well: a palette only
// for them would be wasted, so none is left holding nothing but tiles that
// another palette shows as well.
TEST(TiledQuantiser, FlatTilesTakeNoPaletteOfTheirOwn) {
    Steps steps{7};
    const Colour flat{20, 20, 60};
    std::vector<std::vector<Colour>> tiles;
    for (std::size_t t = 0; t < 16; ++t) {
        std::vector<Colour> pixels(16, flat);
        if (t % 4 == 3) {
            // Busy tiles: half the flat colour, half a family of their own
            // (reds or greens, by turns).
            const bool green = t % 8 == 3;
            for (std::size_t at = 8; at < 16; ++at) {
                const std::int32_t shade = steps.next(120);
                pixels[at] = green ? Colour{40, 120 + shade, 40 + shade / 2} : Colour{120 + shade, 40, 40 + shade / 3};
            }
        }
        tiles.push_back(pixels);
    }
    const std::vector<std::uint8_t> rgba = row_of_tiles(tiles, 4);
    const TiledImage tiled_image = cut_tiles(rgba, 64, 4, 4, 4);
    const TiledPalettes tiled = quantise_tiles(tiled_image, colours_of_pixels(rgba), 3, 4, std::nullopt);
    ASSERT_FALSE(tiled.lossless);
    std::vector<std::vector<std::size_t>> members(tiled.palettes.size());
    for (std::size_t t = 0; t < tiles.size(); ++t) members[tiled.palette_of_tile[t]].push_back(t);

    const auto error_in = [&](std::size_t t, std::size_t p) {
        const QuantisedPalette palette = tile_palette(tiled.palettes[p], tiled_image.colours[t]);
        return colour_differences_shown(tiled_image.colours[t], palette).front();
    };
    for (std::size_t p = 0; p < members.size(); ++p) {
        if (members[p].empty()) continue;
        bool wasted = true;
        for (const std::size_t t : members[p]) {
            bool elsewhere = false;
            for (std::size_t q = 0; q < members.size(); ++q) {
                elsewhere = elsewhere || (q != p && !members[q].empty() && error_in(t, q) == error_in(t, p));
            }
            wasted = wasted && tiled_image.colours[t].lab.size() == 1 && elsewhere;
        }
        EXPECT_FALSE(wasted) << "palette " << p << " holds only flat tiles that fit elsewhere";
    }
}
