// Packing for colours whose components are bytes, as an image holds them:
// the same entries as pack_colour, in binary64 instead of software extended
// precision wherever the two cannot differ.
#pragma once

#include <cstdint>

// pack_colour(red, green, blue) for components in 0..255.
std::int32_t pack_byte_colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
