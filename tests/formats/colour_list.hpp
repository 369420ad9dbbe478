// Colours written as short lists in the format tests, compared whole.
#pragma once

#include <array>
#include <vector>

#include "driver/colour_packing.hpp"

using Rgb = std::array<int, 3>;

inline std::vector<Rgb> rgb_list(const std::vector<Colour>& colours) {
    std::vector<Rgb> list;
    for (const Colour& c : colours) list.push_back({c.red, c.green, c.blue});
    return list;
}
