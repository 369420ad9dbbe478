/*
 * Reads the option texts for quantising into whole numbers and a colour. Each reader returns false
 * on any bad text and writes its outputs only when the whole text is good. Numbers are plain
 * decimal digits checked against the ranges in the header, and pairs are split at the first 'x'.
 */
#include "quantise/quantise_options.hpp"

namespace {

// Decimal digits only, from least to most; false otherwise.
bool read_whole(const std::string& text, std::int32_t least, std::int32_t most, std::int32_t& number) {
    std::int32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        // Checking against most after each digit stops the value from growing past most * 10 + 9,
        // so it cannot overflow while most is well below the int32 limit.
        if (value > most) return false;
    }
    // Empty text fails here; leading zeros are accepted, so "007" reads as 7.
    if (text.empty() || value < least) return false;
    number = value;
    return true;
}

// Two whole numbers joined by one 'x'.
bool read_pair(const std::string& text, std::int32_t least_first, std::int32_t most_first, std::int32_t least_second,
               std::int32_t most_second, std::int32_t& first, std::int32_t& second) {
    // A second 'x' stays in the second part and fails there as a non-digit; "16x8" reads as 16 and
    // 8.
    const std::size_t cross = text.find('x');
    if (cross == std::string::npos) return false;
    std::int32_t x = 0, y = 0;
    if (!read_whole(text.substr(0, cross), least_first, most_first, x) ||
        !read_whole(text.substr(cross + 1), least_second, most_second, y)) {
        return false;
    }
    // Both outputs are set only after both parts have been read.
    first = x;
    second = y;
    return true;
}

}  // namespace

bool read_palette_grid(const std::string& text, std::int32_t& palettes, std::int32_t& colours) {
    // Palettes may be 1 to 16, colours fewest_quantised to 16.
    return read_pair(text, 1, most_tile_palettes, fewest_quantised, most_tile_colours, palettes, colours);
}

bool read_tile_size(const std::string& text, std::int32_t& width, std::int32_t& height) {
    return read_pair(text, 1, largest_tile_side, 1, largest_tile_side, width, height);
}

// The same digit rules as read_whole, between fewest_quantised and most_quantised.
bool read_quantised_count(const std::string& text, std::int32_t& count) {
    std::int32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        if (value > most_quantised) return false;
    }
    if (text.empty() || value < fewest_quantised) return false;
    count = value;
    return true;
}

bool read_colour0(const std::string& text, Colour& colour) {
    // Strips only one leading '#', so "##ff8000" fails on the length check.
    const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (digits.size() != 6) return false;
    std::int32_t value[3] = {0, 0, 0};
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = digits[i];
        std::int32_t digit = 0;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        // i / 2 picks the channel and each pair of hex digits builds one: "ff" gives 15 * 16 + 15
        // = 255, so "#ff8000" reads as 255, 128, 0.
        value[i / 2] = value[i / 2] * 16 + digit;
    }
    colour = {value[0], value[1], value[2]};
    return true;
}
