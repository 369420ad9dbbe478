// What `--quantise N`, `--dither` and `--colour0` ask for.
#pragma once

#include <cstdint>
#include <string>

#include "driver/colour_packing.hpp"

struct QuantiseOptions {
    std::int32_t colours = 0;  // N, 2 to 256; 0 when not quantising
    bool dither = false;       // error diffusion
    bool has_colour0 = false;  // index 0 reserved for colour0
    Colour colour0;
};

inline constexpr std::int32_t fewest_quantised = 2;
inline constexpr std::int32_t most_quantised = 256;

// N as given: decimal digits only, 2 to 256; false otherwise.
bool read_quantised_count(const std::string& text, std::int32_t& count);

// RRGGBB in hexadecimal, with or without a leading '#'; false otherwise.
bool read_colour0(const std::string& text, Colour& colour);
