// What a palette reader gives: the colours in file order and where each
// stands in the bytes, or why the bytes are not a palette of that kind. A reason names the line (counted from 1)
// or the byte (counted from 0) where the file stops fitting its format; the
// caller puts the input's name in front.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "driver/colour_packing.hpp"

// The bytes of one colour component in the file: a decimal number, two hex
// digits or a byte.
struct ComponentField {
    std::size_t at = 0;
    std::size_t size = 0;
};

struct PaletteRead {
    std::vector<Colour> colours;  // each component 0..255
    // Red, green and blue of each colour in turn, three a colour: what a
    // writer replaces so that only the colours change.
    std::vector<ComponentField> fields;
    std::string error;  // empty when read; no colours then
};

// More colours than any palette holds: a reader stops there rather than let
// a huge file of colour lines grow a huge list.
inline constexpr std::size_t most_colours = 65536;

// Where text, a view into bytes, stands in them.
inline ComponentField field_of(std::string_view bytes, std::string_view text) {
    return {static_cast<std::size_t>(text.data() - bytes.data()), text.size()};
}

inline PaletteRead palette_failure(std::string reason) {
    PaletteRead result;
    result.error = std::move(reason);
    return result;
}
