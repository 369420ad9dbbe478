// The entries nearest to a colour by CIEDE2000, found without bringing every
// entry's encoded colour to CIELAB through Little CMS: the entries stand in
// order of an estimate of their lightness, and CIEDE2000 is never below its
// lightness term, |dL| / S_L, so a search stops once the lightness alone is
// too far; on the way, an entry whose estimated colour is too far by a lower
// bound of the whole difference is passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/colour_packing.hpp"
#include "fit/colour_difference.hpp"

// The entries a fit chooses among. Their CIELAB colours are worked out only
// when a search reaches them, and kept for later searches.
struct EntryPool {
    // In order of estimated luminance, which is the order of estimated L*:
    // the luminance costs no cube root, and a search works out L* only for
    // the entries it reaches.
    std::vector<std::int32_t> entries;
    std::vector<Colour> encoded;    // decode_entry of each
    std::vector<double> luminance;  // estimated relative luminance
    std::vector<Lab> estimate;          // estimated CIELAB, once a search reaches the entry
    std::vector<double> estimate_chroma;  // and its C*ab
    std::vector<char> has_estimate;
    std::vector<Lab> lab;
    std::vector<char> has_lab;
};

// Places in the pool count from 0 in its own order, not the order given.
EntryPool entry_pool(const std::vector<std::int32_t>& entries);

struct Candidate {
    std::size_t place = 0;  // in the pool
    double cost = 0;        // CIEDE2000 between the colour and the entry's encoded colour
};

// The count entries nearest to wanted by CIEDE2000, nearest first, equal
// ones in order of entry; fewer when the pool has fewer. Places marked in
// taken (one mark per place) are passed over.
std::vector<Candidate> nearest_entries(EntryPool& pool, const Lab& wanted, std::size_t count,
                                       const std::vector<char>& taken);

// CIELAB of an sRGB colour from the sRGB curve and its D50 matrix: for every
// encoded colour of a reachable entry, L* within lightness_margin of Little
// CMS's and a* and b* within chroma_margin (checked by the tests), at a
// fraction of the cost.
double estimated_lightness(const Colour& colour);
Lab estimated_lab(const Colour& colour);
inline constexpr double lightness_margin = 0.01;
inline constexpr double chroma_margin = 0.05;

// A lower bound of lab_difference(first, second) from the colours' CIELAB
// values give or take the margins above: the lightness term, and the chroma
// and hue terms' least share, whatever the rotation term and weights.
double least_difference(const Lab& first, const Lab& second);
