#include "fit/reachable_entries.hpp"

#include <cstddef>

namespace {

#include "fit/reachable_table.inc"

std::int32_t offset_of(std::uint32_t packed, int shift) {
    return static_cast<std::int32_t>((packed >> shift) & 0x1F) - 16;
}

std::vector<ReachableEntry> unpack_table() {
    std::vector<ReachableEntry> entries;
    std::size_t next_offset = 0;
    for (std::int32_t entry = 0; entry <= 0xFFFF; ++entry) {
        if (!is_reachable(entry)) continue;
        Colour colour = decode_entry(entry);
        constexpr std::size_t offset_count = sizeof colour_offsets / sizeof colour_offsets[0];
        if (next_offset < offset_count && static_cast<std::int32_t>(colour_offsets[next_offset] >> 16) == entry) {
            const std::uint32_t packed = colour_offsets[next_offset++];
            colour.red += offset_of(packed, 10);
            colour.green += offset_of(packed, 5);
            colour.blue += offset_of(packed, 0);
        }
        entries.push_back({entry, colour});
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
    return (reachable_bits[entry / 64] >> (entry % 64) & 1) != 0;
}
