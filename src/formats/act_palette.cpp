#include "formats/act_palette.hpp"

#include <cstdint>

namespace {

constexpr std::size_t table_bytes = 768;

std::int32_t byte_at(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

}  // namespace

PaletteRead read_act_palette(std::string_view bytes) {
    if (bytes.size() != table_bytes && bytes.size() != table_bytes + 4) {
        return palette_failure(std::to_string(bytes.size()) +
                               " bytes; a Photoshop colour table has 768, or 772 with its count");
    }
    std::int32_t count = 256;
    if (bytes.size() == table_bytes + 4) {
        count = byte_at(bytes, table_bytes) << 8 | byte_at(bytes, table_bytes + 1);
        if (count > 256) {
            return palette_failure("byte 768: a count of " + std::to_string(count) +
                                   " colours; a Photoshop colour table holds 256 at most");
        }
    }
    PaletteRead result;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * 3;
        result.colours.push_back({byte_at(bytes, at), byte_at(bytes, at + 1), byte_at(bytes, at + 2)});
        for (std::size_t c = 0; c < 3; ++c) result.fields.push_back({at + c, 1});
    }
    return result;
}
