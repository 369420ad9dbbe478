// Every entry that tonemill's packing gives for some colour in the 0..255
// cube, with its colour: of the colours that pack to it, the one nearest to
// the entry's encoded colour in RGB. Worked out from pack_colour over all
// 16,777,216 colours, for the generator of the committed table and for the
// test that holds the table to it.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/colour_packing.hpp"

struct SweptEntry {
    std::int32_t entry = 0;
    Colour colour;
};

// In order of entry. Ties in distance go to the smallest red, then green,
// then blue: the sweep visits colours in that order and keeps the first.
inline std::vector<SweptEntry> sweep_reachable_entries() {
    std::vector<Colour> encoded(0x10000);
    for (std::int32_t entry = 0; entry <= 0xFFFF; ++entry) encoded[static_cast<std::size_t>(entry)] = decode_entry(entry);
    std::vector<std::int32_t> nearest(0x10000, -1);
    std::vector<Colour> chosen(0x10000);
    for (std::int32_t red = 0; red <= 255; ++red) {
        for (std::int32_t green = 0; green <= 255; ++green) {
            for (std::int32_t blue = 0; blue <= 255; ++blue) {
                const auto entry = static_cast<std::size_t>(pack_colour(red, green, blue));
                const Colour& target = encoded[entry];
                const std::int32_t distance = (red - target.red) * (red - target.red) +
                                              (green - target.green) * (green - target.green) +
                                              (blue - target.blue) * (blue - target.blue);
                if (nearest[entry] < 0 || distance < nearest[entry]) {
                    nearest[entry] = distance;
                    chosen[entry] = {red, green, blue};
                }
            }
        }
    }
    std::vector<SweptEntry> swept;
    for (std::int32_t entry = 0; entry <= 0xFFFF; ++entry) {
        if (nearest[static_cast<std::size_t>(entry)] >= 0) swept.push_back({entry, chosen[static_cast<std::size_t>(entry)]});
    }
    return swept;
}
