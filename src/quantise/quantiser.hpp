// A palette of up to N colours that the hardware shows, made for weighted
// colours: exact where the colours' nearest reachable colours are few
// enough, else a variance split and k-means in CIELAB snapped to distinct
// entries and refined over the entries themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "quantise/weighted_colours.hpp"

struct QuantisedPalette {
    // The chosen entries in palette order: the reserved one first when there
    // is one, then the others by luma, equal lumas by entry.
    std::vector<std::int32_t> entries;
    bool reserved = false;  // entries[0] is the reserved colour 0, shown on no opaque pixel
    // For each of the colours, its index in entries: its nearest by
    // CIEDE2000, or where lossless its nearest reachable entry.
    std::vector<std::size_t> index_of_colour;
    // Every colour is shown as its nearest reachable colour: no palette does
    // better.
    bool lossless = false;
};

// At most count entries in all (count - 1 for the colours when reserved_entry
// is given, which takes index 0); no two chosen for the colours alike.
// Fewer only when the colours' nearest reachable entries are fewer.
QuantisedPalette quantise_colours(const WeightedColours& colours, std::size_t count,
                                  std::optional<std::int32_t> reserved_entry);
