#include "quantise/quantise_options.hpp"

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
        value[i / 2] = value[i / 2] * 16 + digit;
    }
    colour = {value[0], value[1], value[2]};
    return true;
}
