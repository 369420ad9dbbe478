// Tiles' colour sets packed into as few palettes of a given size as will
// hold them, each set within one palette: the lossless half of quantising
// tiled art. The problem is hard in general (sets share colours, so a
// palette holds more sets than its size suggests); heuristics over several
// orders find most packings, and small cases are searched exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A tile's colours: distinct, ascending.
using ColourSet = std::vector<std::int32_t>;

struct SetPacking {
    std::vector<ColourSet> palettes;      // each the union of its sets, ascending
    std::vector<std::size_t> palette_of;  // for each set given, the first palette that holds it
};

// The places of the sets that lie inside no other set, in the order given;
// of equal sets, the first.
std::vector<std::size_t> maximal_sets(const std::vector<ColourSet>& sets);

// The number of colours in the union of two sets.
std::size_t union_size(const ColourSet& first, const ColourSet& second);

// The sets at these places, largest first (equal sizes in the order given),
// each put into the first palette with room for it, a new one when none has:
// the plain packing, for comparison. No palettes when a set is larger than
// capacity.
std::vector<ColourSet> first_fit_decreasing(const std::vector<ColourSet>& sets, std::size_t capacity);

// The fewest palettes found: first-fit-decreasing, overload-and-remove and
// best-fit over seeded reorderings of the sets that lie in no other, then an
// exact search when those are few. Deterministic. No palettes (and no
// palette_of) when a set is larger than capacity or none was found within
// most_palettes; none for no sets, or sets that are all empty, but then each
// set's palette is 0.
SetPacking pack_colour_sets(const std::vector<ColourSet>& sets, std::size_t capacity, std::size_t most_palettes);
