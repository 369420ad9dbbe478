// The entries a palette can give: those that tonemill's packing gives for
// some colour with every component in 0..255, each with the colour that
// stands for it in a palette. From a table generated once and committed
// (src/fit/reachable_table.inc), not worked out at run time.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/colour_packing.hpp"

struct ReachableEntry {
    std::int32_t entry = 0;
    // Of the colours that pack to the entry, the one nearest to its encoded
    // colour in RGB: the encoded colour itself wherever that packs back to
    // the entry.
    Colour colour;
};

// All of them, in order of entry; made on the first call.
const std::vector<ReachableEntry>& reachable_entries();

// Whether some colour in the 0..255 cube packs to entry.
bool is_reachable(std::int32_t entry);

// The colour of a reachable entry, without making the whole list.
Colour reachable_colour(std::int32_t entry);
