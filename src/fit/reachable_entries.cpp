/*
 * Reachable entries come from a committed bitset, and each one's colour is its decoded colour
 * shifted per component by offsets found in a sorted table; reachable_entries scans all 65536
 * entries once through both.
 */
#include "fit/reachable_entries.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

#include "fit/reachable_table.inc"

std::int32_t offset_of(std::uint32_t packed, int shift) {
    // A 5-bit field less 16, so -16..15: a field of 19 gives +3.
    return static_cast<std::int32_t>((packed >> shift) & 0x1F) - 16;
}

std::vector<ReachableEntry> unpack_table() {
    std::vector<ReachableEntry> entries;
    for (std::int32_t entry = 0; entry <= 0xFFFF; ++entry) {
        if (is_reachable(entry)) entries.push_back({entry, reachable_colour(entry)});
    }
    return entries;
}

}  // namespace

const std::vector<ReachableEntry>& reachable_entries() {
    static const std::vector<ReachableEntry> entries = unpack_table();
    return entries;
}

bool is_reachable(std::int32_t entry) {
    if (entry < 0 || entry > 0xFFFF) return false;
    // 64 entries to a word: entry 130 is bit 2 of word 2.
    return (reachable_bits[entry / 64] >> (entry % 64) & 1) != 0;
}

Colour reachable_colour(std::int32_t entry) {
    Colour colour = decode_entry(entry);
    // Words sort by entry in their top 16 bits, so the first one at or above entry << 16 is the
    // entry's, if it has one.
    const auto found = std::lower_bound(std::begin(colour_offsets), std::end(colour_offsets),
                                        static_cast<std::uint32_t>(entry) << 16);
    if (found != std::end(colour_offsets) && static_cast<std::int32_t>(*found >> 16) == entry) {
        colour.red += offset_of(*found, 10);
        colour.green += offset_of(*found, 5);
        colour.blue += offset_of(*found, 0);
    }
    return colour;
}
