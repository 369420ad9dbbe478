// What `--quantise N` (or `--quantise PxC` with `--tile WxH`), `--dither` and
// `--colour0` ask for.
#pragma once

#include <cstdint>
#include <string>

#include "driver/colour_packing.hpp"

struct QuantiseOptions {
    std::int32_t colours = 0;   // N, 2 to 256, or C of PxC, 2 to 16; 0 when not quantising
    std::int32_t palettes = 0;  // P of PxC, 1 to 16; 0 for one palette of N
    std::int32_t tile_width = 8;
    std::int32_t tile_height = 8;
    bool dither = false;       // error diffusion
    bool has_colour0 = false;  // index 0 (16p with palettes) reserved for colour0
    Colour colour0;
};

inline constexpr std::int32_t fewest_quantised = 2;
inline constexpr std::int32_t most_quantised = 256;
// A tiled image's 256 colours are 16 palettes of 16.
inline constexpr std::int32_t most_tile_palettes = 16;
inline constexpr std::int32_t most_tile_colours = 16;
inline constexpr std::int32_t largest_tile_side = 256;

// N as given: decimal digits only, 2 to 256; false otherwise.
bool read_quantised_count(const std::string& text, std::int32_t& count);

// PxC as given: decimal digits, 'x', decimal digits, P from 1 to 16 and C
// from 2 to 16; false otherwise.
bool read_palette_grid(const std::string& text, std::int32_t& palettes, std::int32_t& colours);

// WxH as given: each side from 1 to largest_tile_side pixels; false
// otherwise.
bool read_tile_size(const std::string& text, std::int32_t& width, std::int32_t& height);

// RRGGBB in hexadecimal, with or without a leading '#'; false otherwise.
bool read_colour0(const std::string& text, Colour& colour);
