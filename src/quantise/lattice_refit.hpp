// A palette chosen among the reachable entries themselves, for a weighted
// set of colours: centres snapped to distinct entries at the least total
// CIEDE2000, then refined the way k-medoids is, each step lowering the
// weighted sum of differences between the colours and the colours their
// entries show. A palette can be refitted to any weighted set (a tile
// group's pixels) from where it stands.
#pragma once

#include <cstddef>
#include <vector>

#include "fit/colour_difference.hpp"
#include "fit/entry_search.hpp"
#include "quantise/weighted_colours.hpp"

// Every reachable entry, once per process: the CIELAB colours its searches
// work out serve every later palette.
EntryPool& quantiser_pool();

// A distinct pool place for each centre, at the least sum of CIEDE2000
// between the centres and the entries' encoded colours (the fit's
// assignment).
std::vector<std::size_t> snap_centres(EntryPool& pool, const std::vector<Lab>& centres);

// The CIELAB colours the entries at these places show.
std::vector<Lab> place_colours(EntryPool& pool, const std::vector<std::size_t>& places);

// Refines distinct places (one a palette colour) for the colours until the
// weighted error stops falling: each colour goes to its nearest palette
// colour; an unused palette colour moves to the colour that costs most; each
// palette colour moves to whichever of the entries nearest its colours'
// weighted mean, or itself, costs its colours least. The places stay
// distinct. The error never rises.
std::vector<std::size_t> refit_palette(EntryPool& pool, const WeightedColours& colours,
                                       std::vector<std::size_t> places);
