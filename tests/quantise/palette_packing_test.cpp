#include "quantise/palette_packing.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct PackingCase {
    const char* name;
    std::vector<ColourSet> sets;
    std::size_t capacity;
    std::size_t fewest;  // known by construction: the sets' colours need this many
};

// Every set lies in the palette it is given, and no palette is over
// capacity.
void expect_valid(const std::vector<ColourSet>& sets, std::size_t capacity, const SetPacking& packing) {
    ASSERT_EQ(packing.palette_of.size(), sets.size());
    for (const ColourSet& palette : packing.palettes) EXPECT_LE(palette.size(), capacity);
    for (std::size_t s = 0; s < sets.size(); ++s) {
        if (sets[s].empty()) continue;
        ASSERT_LT(packing.palette_of[s], packing.palettes.size());
        const ColourSet& palette = packing.palettes[packing.palette_of[s]];
        EXPECT_TRUE(std::includes(palette.begin(), palette.end(), sets[s].begin(), sets[s].end())) << "set " << s;
    }
}

}  // namespace

TEST(PalettePacking, FindsTheFewestPalettes) {
    const PackingCase cases[] = {
        // Largest first puts {5,6,8} beside {1,6,8}, where it fits, and
        // leaves {7,8} no room; {1,6,7,8} and {4,5,6,8} hold them all.
        {"first-fit-decreasing's trap", {{7, 8}, {1, 6, 8}, {4, 5, 6}, {5, 6, 8}}, 4, 2},
        // All of one size, in an order that first fit packs into three;
        // {1,4,5,8} and {2,3,6,7} hold them.
        {"order of equals", {{1, 5}, {2, 3}, {6, 7}, {4, 8}, {1, 4}}, 4, 2},
        // Sets inside others, repeated and empty sets take no palette.
        {"inside others", {{1, 2}, {1, 2, 3, 4}, {3}, {}, {2, 4}, {1, 2, 3, 4}}, 4, 1},
        {"no two share a palette", {{1, 2}, {3, 4}, {5, 6}}, 2, 3},
        {"sharing colours fits more", {{1, 2, 3}, {1, 2, 4}, {1, 3, 4}, {2, 3, 4}, {5, 6, 7}}, 4, 2},
        {"sixteen colours a tile, one each", {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
                                              {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}},
         16, 2},
        {"nothing opaque", {{}, {}}, 4, 0},
    };
    for (const PackingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SetPacking packing = pack_colour_sets(c.sets, c.capacity, 16);
        EXPECT_EQ(packing.palettes.size(), c.fewest);
        expect_valid(c.sets, c.capacity, packing);
    }
    // The trap is one: first-fit-decreasing alone needs a third palette.
    EXPECT_EQ(first_fit_decreasing(cases[0].sets, 4).size(), 3u);
}

// Twelve tiles whose colour sets were drawn in four palettes of eight, each
// tile taking four to six of one palette's colours, in an order that mixes
// the palettes: four palettes must be found, whichever heuristic does it.
TEST(PalettePacking, RecoversPalettesTheTilesWereDrawnIn) {
    std::vector<ColourSet> sets;
    std::uint32_t state = 12345;
    const auto next = [&](std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    for (std::size_t tile = 0; tile < 40; ++tile) {
        const auto palette = static_cast<std::int32_t>(tile % 4);
        ColourSet set;
        const std::uint32_t size = 4 + next(3);
        while (set.size() < size) {
            const std::int32_t colour = palette * 8 + static_cast<std::int32_t>(next(8));
            if (std::find(set.begin(), set.end(), colour) == set.end()) set.push_back(colour);
        }
        std::sort(set.begin(), set.end());
        sets.push_back(set);
    }
    ColourSet every;
    for (const ColourSet& set : sets) every.insert(every.end(), set.begin(), set.end());
    std::sort(every.begin(), every.end());
    every.erase(std::unique(every.begin(), every.end()), every.end());
    ASSERT_EQ(every.size(), 32u) << "fewer colours drawn: three palettes might do";
    const SetPacking packing = pack_colour_sets(sets, 8, 16);
    EXPECT_EQ(packing.palettes.size(), 4u);
    expect_valid(sets, 8, packing);
}

TEST(PalettePacking, RefusesWhatNoPaletteCountHolds) {
    struct Refused {
        const char* name;
        std::vector<ColourSet> sets;
        std::size_t capacity;
        std::size_t most_palettes;
    };
    const Refused cases[] = {
        {"a set larger than a palette", {{1, 2}, {3, 4, 5}}, 2, 16},
        {"one palette short", {{1, 2}, {3, 4}, {5, 6}}, 2, 2},
        {"the trap in one", {{7, 8}, {1, 6, 8}, {4, 5, 6}, {5, 6, 8}}, 4, 1},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        const SetPacking packing = pack_colour_sets(c.sets, c.capacity, c.most_palettes);
        EXPECT_TRUE(packing.palettes.empty());
        EXPECT_TRUE(packing.palette_of.empty());
    }
}

TEST(PalettePacking, MaximalSetsKeepTheFirstOfEquals) {
    EXPECT_EQ(maximal_sets({{1, 2}, {1, 2, 3}, {1, 2, 3}, {4}, {}}), (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(maximal_sets({{5}, {5}}), (std::vector<std::size_t>{0}));
}
