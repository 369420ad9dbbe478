/*
 * Reads a Photoshop colour table by its size alone. 768 bytes give all 256 RGB triples; 772 bytes
 * add a big-endian count and a transparent index after them, and both are checked before any
 * colour is taken. Each colour adds three one-byte component fields, so a writer can replace
 * components in place.
 */
#include "formats/act_palette.hpp"

#include <cstdint>

#include "formats/bytes_and_text.hpp"

namespace {

constexpr std::size_t table_bytes = 768;
constexpr std::uint32_t no_transparent_index = 0xFFFF;

}  // namespace

PaletteRead read_act_palette(std::string_view bytes) {
    // Only these two sizes are taken; a 770-byte file fails here, and the message names its size.
    if (bytes.size() != table_bytes && bytes.size() != table_bytes + 4) {
        return palette_failure(std::to_string(bytes.size()) +
                               " bytes; a Photoshop colour table has 768, or 772 with its count");
    }
    std::uint32_t count = 256;
    if (bytes.size() == table_bytes + 4) {
        count = big_endian_at(bytes, table_bytes, 2);
        if (count > 256) {
            return palette_failure(at_byte(table_bytes) + "a count of " + std::to_string(count) +
                                   " colours; a Photoshop colour table holds 256 at most");
        }
        const std::uint32_t transparent = big_endian_at(bytes, table_bytes + 2, 2);
        // 0xFFFF means no transparent colour. Any other index must be below the count, so with a
        // count of 16 an index of 16 fails.
        if (transparent != no_transparent_index && transparent >= count) {
            return palette_failure(at_byte(table_bytes + 2) + "a transparent index of " + std::to_string(transparent) +
                                   ", past the table's " + std::to_string(count) +
                                   (count == 1 ? " colour" : " colours") + " (0xFFFF for none)");
        }
    }
    PaletteRead result;
    for (std::size_t i = 0; i < count; ++i) {
        // Colour i starts at byte 3i: colour 2 is bytes 6, 7 and 8.
        const std::size_t at = i * 3;
        result.colours.push_back({byte_at(bytes, at), byte_at(bytes, at + 1), byte_at(bytes, at + 2)});
        for (std::size_t c = 0; c < 3; ++c) result.fields.push_back({at + c, 1});
    }
    return result;
}
