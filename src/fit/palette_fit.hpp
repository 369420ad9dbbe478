// Fitting a palette to the entries: each distinct colour gets an entry that
// a palette can give, no two distinct colours the same one, at the least sum
// of CIEDE2000 differences between the colours and the entries' encoded
// colours.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/colour_packing.hpp"
#include "fit/entry_search.hpp"

struct PaletteFit {
    std::vector<std::int32_t> entries;  // per colour
    std::vector<Colour> colours;        // the fitted palette: what packs to each entry
    // CIEDE2000 between each colour (clamped) and its entry's encoded colour,
    // computed as the preview computes its own.
    std::vector<double> differences;
};

// Fits colours as tonemill reads them (components clamped to 0..255 for the
// comparison). A colour marked in kept keeps its numbers and the entry they
// pack to; those entries are taken first and the others fit around them. A
// colour equal to a kept one shares its entry: with its numbers when it is a
// copy of them, else as a colour in 0..255 that packs to the entry (fitted
// like the others when there is none). Equal colours share one entry; kept
// colours that pack alike stay so. kept has one mark per colour.
PaletteFit fit_palette(const std::vector<Colour>& colours, const std::vector<bool>& kept);

// The core of the fit: gives each wanted colour (all different) a place of
// its own in the pool, none of those marked taken, at the least total cost.
// The pool must have more untaken places than there are colours.
std::vector<Candidate> assign_entries(EntryPool& pool, const std::vector<Lab>& wanted, const std::vector<char>& taken);
