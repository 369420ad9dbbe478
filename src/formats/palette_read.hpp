// What a palette reader gives: the colours in file order, or why the bytes
// are not a palette of that kind. A reason names the line (counted from 1)
// or the byte (counted from 0) where the file stops fitting its format; the
// caller puts the input's name in front.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "driver/colour_packing.hpp"

struct PaletteRead {
    std::vector<Colour> colours;  // each component 0..255
    std::string error;            // empty when read; no colours then
};

// More colours than any palette holds: a reader stops there rather than let
// a huge file of colour lines grow a huge list.
inline constexpr std::size_t most_colours = 65536;

inline PaletteRead palette_failure(std::string reason) {
    PaletteRead result;
    result.error = std::move(reason);
    return result;
}
