// tonemill takes palettes of 16 or 256 colours. A palette of another count
// is refused with the count named, and --pad fills one of 1 to 255 colours up
// to the next of the two.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "driver/colour_packing.hpp"

// True for 16 and 256.
bool takes_count(std::size_t count);

// The count --pad gives: 16 for 1 to 16 colours, 256 for 17 to 256; any
// other count as it is, since padding cannot help it.
std::size_t padded_count(std::size_t count);

// The colours followed by copies of the last one up to padded_count.
std::vector<Colour> pad_palette(std::vector<Colour> colours);

// Why a count is refused: "32 colours; tonemill takes 16 or 256; --pad fills
// it up", without the advice where --pad cannot help ("no colours", "300
// colours"). Empty for 16 and 256.
std::string count_message(std::size_t count);
