// What a difference costs when a palette is refined: the difference itself,
// plus a share of its square that weighs the colours served worst above
// the rest, so that the refinement trades a little of the mean for the
// tail. Rising with the difference, so a colour's nearest palette colour
// is the one that costs it least either way.
#pragma once

#include <cstddef>
#include <vector>

#include "fit/entry_search.hpp"
#include "quantise/weighted_colours.hpp"

inline double tail_cost(double difference, double square_share) {
    return difference + square_share * difference * difference;
}

// refit_palette with each difference costed by tail_cost.
std::vector<std::size_t> refit_palette_for_tail(EntryPool& pool, const WeightedColours& colours,
                                                std::vector<std::size_t> places, double square_share);
