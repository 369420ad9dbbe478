// A first palette in continuous CIELAB: the weighted colours cut into boxes,
// each time the box with the largest weighted squared error along the cut
// that leaves the least (a greedy variance split), then refined by weighted
// k-means. Deterministic: every sort is a total order and every sum is made
// in a fixed order.
#pragma once

#include <cstddef>
#include <vector>

#include "fit/colour_difference.hpp"
#include "quantise/weighted_colours.hpp"

// At most count centres, the weighted means of the boxes; fewer only when
// there are fewer distinct colours.
std::vector<Lab> variance_split(const WeightedColours& colours, std::size_t count);

// Moves each centre to the weighted mean of the colours nearest to it in
// CIELAB distance, at most rounds times or until no colour changes centre.
// A centre that no colour is nearest to stays where it is.
std::vector<Lab> weighted_kmeans(const WeightedColours& colours, std::vector<Lab> centres, std::size_t rounds);
