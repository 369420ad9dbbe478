#include "quantise/quantiser.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "fit/colour_difference.hpp"
#include "fit/reachable_entries.hpp"
#include "quantise/lattice_refit.hpp"
#include "quantise/palette_error.hpp"
#include "quantise/palette_swap.hpp"
#include "quantise/pixel_mapping.hpp"
#include "quantise/variance_split.hpp"

namespace {

// A small generator of our own: the same colours on every platform.
struct Steps {
    std::uint32_t state;
    std::int32_t next(std::int32_t below) {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::int32_t>((state >> 8) % static_cast<std::uint32_t>(below));
    }
};

std::vector<Colour> some_colours(std::uint32_t seed, std::size_t count) {
    Steps steps{seed};
    std::vector<Colour> colours;
    for (std::size_t i = 0; i < count; ++i) colours.push_back({steps.next(256), steps.next(256), steps.next(256)});
    return colours;
}

// Every reachable entry's encoded colour in CIELAB, by a full scan.
struct AllEntries {
    std::vector<std::int32_t> entries;
    std::vector<Lab> lab;
};

const AllEntries& all_entries() {
    static const AllEntries all = [] {
        AllEntries made;
        std::vector<Colour> encoded;
        for (const ReachableEntry& reachable : reachable_entries()) {
            made.entries.push_back(reachable.entry);
            encoded.push_back(decode_entry(reachable.entry));
        }
        made.lab = lab_colours(encoded);
        return made;
    }();
    return all;
}

// The least CIEDE2000 from colour to any reachable entry.
double floor_difference(const Lab& colour) {
    double least = 1e300;
    for (const Lab& entry : all_entries().lab) least = std::min(least, lab_difference(colour, entry));
    return least;
}

double shown_difference(const WeightedColours& colours, const QuantisedPalette& palette, std::size_t i) {
    return lab_difference(colours.lab[i], lab_colour(decode_entry(palette.entries[palette.index_of_colour[i]])));
}

}  // namespace

// Colours whose nearest reachable entries number exactly N are shown each at
// its nearest, with N; one fewer cannot be exact, and still gives N - 1
// distinct entries.
TEST(Quantiser, ExactAtTheFloorAndNotBelowIt) {
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const WeightedColours colours = colours_of_palette(some_colours(seed, 12));
        std::set<std::int32_t> nearest;
        for (const Lab& colour : colours.lab) {
            const double least = floor_difference(colour);
            for (std::size_t e = 0; e < all_entries().entries.size(); ++e) {
                if (lab_difference(colour, all_entries().lab[e]) == least) nearest.insert(all_entries().entries[e]);
            }
        }
        const QuantisedPalette exact = quantise_colours(colours, nearest.size(), std::nullopt);
        EXPECT_TRUE(exact.lossless);
        for (std::size_t i = 0; i < colours.lab.size(); ++i) {
            EXPECT_DOUBLE_EQ(shown_difference(colours, exact, i), floor_difference(colours.lab[i]));
        }
        const QuantisedPalette short_one = quantise_colours(colours, nearest.size() - 1, std::nullopt);
        EXPECT_FALSE(short_one.lossless);
        EXPECT_EQ(std::set<std::int32_t>(short_one.entries.begin(), short_one.entries.end()).size(),
                  nearest.size() - 1);
    }
}

// The reserved colour takes index 0 and no colour; the others are distinct,
// reachable and in order of luma.
TEST(Quantiser, ReservedColourAndOrder) {
    const WeightedColours colours = colours_of_palette(some_colours(9, 300));
    const std::int32_t reserved = pack_colour(255, 0, 255);
    const QuantisedPalette palette = quantise_colours(colours, 16, reserved);
    ASSERT_EQ(palette.entries.size(), 16u);
    EXPECT_TRUE(palette.reserved);
    EXPECT_EQ(palette.entries[0], reserved);
    for (std::size_t i = 0; i < colours.lab.size(); ++i) EXPECT_NE(palette.index_of_colour[i], 0u);
    for (std::size_t j = 1; j < 16; ++j) {
        EXPECT_TRUE(is_reachable(palette.entries[j]));
        // Luma first, then entry: both ascend with the entry.
        if (j > 1) {
            EXPECT_LT(palette.entries[j - 1], palette.entries[j]);
        }
    }
}

// The nearest palette colour found with bounds is the one a full scan finds,
// lowest index among equals; and each colour gets it.
TEST(PaletteError, NearestIsTheFullScansNearest) {
    const std::vector<Lab> palette = lab_colours(some_colours(4, 40));
    const LabPalette prepared = lab_palette(palette);
    for (const Colour& colour : some_colours(5, 2000)) {
        const Lab lab = lab_colour(colour);
        std::size_t best = 0;
        for (std::size_t j = 1; j < palette.size(); ++j) {
            if (lab_difference(lab, palette[j]) < lab_difference(lab, palette[best])) best = j;
        }
        const Nearest found = nearest_colour(prepared, lab);
        EXPECT_EQ(found.index, best);
        EXPECT_EQ(found.difference, lab_difference(lab, palette[best]));
    }
}

// Refitting lowers the error or keeps it, keeps the entries distinct, and a
// palette refitted to other colours follows them.
TEST(LatticeRefit, NeverWorseAndDistinct) {
    EntryPool& pool = quantiser_pool();
    const WeightedColours colours = colours_of_palette(some_colours(6, 500));
    const std::vector<std::size_t> start = snap_centres(pool, variance_split(colours, 16));
    const std::vector<std::size_t> refitted = refit_palette(pool, colours, start);
    EXPECT_EQ(std::set<std::size_t>(refitted.begin(), refitted.end()).size(), 16u);
    const double before = palette_error(lab_palette(place_colours(pool, start)), colours);
    const double after = palette_error(lab_palette(place_colours(pool, refitted)), colours);
    EXPECT_LE(after, before);
    EXPECT_LT(after, before * 0.98);

    const WeightedColours others = colours_of_palette(some_colours(7, 200));
    const std::vector<std::size_t> moved = refit_palette(pool, others, refitted);
    EXPECT_LT(palette_error(lab_palette(place_colours(pool, moved)), others),
              palette_error(lab_palette(place_colours(pool, refitted)), others));
}

// The weighted cost of a palette for the colours, each difference costed
// as the refinement of a small palette does: d + share d^2.
double tail_total(EntryPool& pool, const WeightedColours& colours, const std::vector<std::size_t>& places,
                  double share) {
    double total = 0;
    const std::vector<Nearest> nearest = nearest_colours(lab_palette(place_colours(pool, places)), colours);
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        total += colours.weights[i] * (nearest[i].difference + share * nearest[i].difference * nearest[i].difference);
    }
    return total;
}

// A swap gives up a palette colour in a crowded part for a group of
// colours that no palette colour is near, which the refit alone cannot
// do (each palette colour keeps colours of its own); on random colours the
// swaps never raise the cost, with or without the tail's share, and keep
// the entries distinct.
TEST(PaletteSwap, ReachesAFarGroupAndNeverWorse) {
    EntryPool& pool = quantiser_pool();
    // Reds in two shades, and a heavy blue far from both.
    const WeightedColours colours =
        weighted_colours({{200, 30, 30}, {210, 40, 40}, {150, 20, 20}, {140, 30, 25}, {30, 40, 210}},
                         {100, 100, 100, 100, 60});
    const std::vector<std::size_t> reds = snap_centres(pool, {lab_colour({205, 35, 35}), lab_colour({145, 25, 22})});
    const std::vector<Lab> blue{lab_colour({30, 40, 210})};
    for (const double share : {0.0, 0.03}) {
        SCOPED_TRACE(share);
        const std::vector<std::size_t> start = refit_palette(pool, colours, reds);
        const std::vector<std::size_t> swapped = swap_palette_colours(pool, colours, start, 4, share);
        EXPECT_LT(tail_total(pool, colours, swapped, share), tail_total(pool, colours, start, share));
        EXPECT_LT(nearest_colour(lab_palette(place_colours(pool, swapped)), blue.front()).difference, 5.0);

        const WeightedColours many = colours_of_palette(some_colours(9, 600));
        const std::vector<std::size_t> refitted = refit_palette(pool, many, snap_centres(pool, variance_split(many, 16)));
        const std::vector<std::size_t> improved = swap_palette_colours(pool, many, refitted, 16, share);
        EXPECT_EQ(std::set<std::size_t>(improved.begin(), improved.end()).size(), 16u);
        EXPECT_LE(tail_total(pool, many, improved, share), tail_total(pool, many, refitted, share));
    }
}

// Error diffusion carries nothing into or out of a transparent pixel: opaque
// pixels each walled in by transparent ones take their plain index.
TEST(PixelMapping, NothingDiffusesThroughTransparency) {
    const std::uint32_t width = 9, height = 9;
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4, 0);
    const std::vector<Colour> colours = some_colours(8, width * height);
    for (std::size_t p = 0; p < colours.size(); ++p) {
        const bool opaque = (p / width) % 2 == 0 && (p % width) % 2 == 0;
        rgba[p * 4] = static_cast<std::uint8_t>(colours[p].red);
        rgba[p * 4 + 1] = static_cast<std::uint8_t>(colours[p].green);
        rgba[p * 4 + 2] = static_cast<std::uint8_t>(colours[p].blue);
        rgba[p * 4 + 3] = opaque ? 255 : 20;
    }
    const WeightedColours weighted = colours_of_pixels(rgba);
    const QuantisedPalette palette = quantise_colours(weighted, 4, pack_colour(0, 0, 0));
    ASSERT_FALSE(palette.lossless);
    const MappedPixels plain = map_pixels(rgba, weighted, palette);
    const MappedPixels diffused = diffuse_pixels(rgba, width, height, weighted, palette);
    EXPECT_EQ(plain.indices, diffused.indices);
    EXPECT_EQ(plain.opaque, 25u);
    for (std::size_t p = 0; p < plain.indices.size(); ++p) EXPECT_EQ(plain.indices[p] == 0, rgba[p * 4 + 3] < 128);
}
