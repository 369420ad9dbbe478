// A palette refined by swaps: one palette colour given up for a free entry
// near the colours served worst, where that lowers the weighted error, then
// the palette refitted from there. The refit alone only moves each palette
// colour among its own colours, so it cannot leave a crowded part of the
// colours for a sparse one that a colour far from every other serves better.
#pragma once

#include <cstddef>
#include <vector>

#include "fit/entry_search.hpp"
#include "quantise/weighted_colours.hpp"

// Distinct places (a palette colour each), refined by up to rounds swaps,
// each the best of those tried and each followed by refit_palette_for_tail,
// every difference costed by tail_cost. Stops early when no swap tried
// lowers that cost. The cost never rises.
std::vector<std::size_t> swap_palette_colours(EntryPool& pool, const WeightedColours& colours,
                                              std::vector<std::size_t> places, std::size_t rounds,
                                              double square_share);
