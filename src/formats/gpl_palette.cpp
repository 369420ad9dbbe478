#include "formats/gpl_palette.hpp"

#include <cstdint>

#include "formats/text_lines.hpp"

namespace {

constexpr std::string_view signature = "GIMP Palette";

bool is_signature(std::string_view line) { return trim_blanks(line) == signature; }

bool starts_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// The next field of blanks and tabs, taken off the front of text.
std::string_view take_field(std::string_view& text) {
    text = trim_blanks(text);
    const std::size_t end = text.find_first_of(" \t");
    const std::string_view field = text.substr(0, end);
    text.remove_prefix(field.size());
    return field;
}

// A whole number from 0 to 255 in decimal digits (leading zeros allowed, as
// in "000"), or -1.
std::int32_t component(std::string_view field) {
    if (field.empty()) return -1;
    std::int32_t value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
        if (value > 255) return -1;
    }
    return value;
}

}  // namespace

bool has_gpl_signature(std::string_view bytes) {
    TextLines lines(bytes);
    std::string_view first;
    return lines.next(first) && is_signature(first);
}

PaletteRead read_gpl_palette(std::string_view bytes) {
    TextLines lines(bytes);
    std::string_view line;
    if (!lines.next(line) || !is_signature(line)) {
        return palette_failure("line 1: " + shown_line(line) +
                               " is not \"GIMP Palette\", the first line of a GIMP palette");
    }
    PaletteRead result;
    bool alpha = false;
    while (lines.next(line)) {
        const std::string_view text = trim_blanks(line);
        if (text.empty() || text.front() == '#' || starts_with(text, "Name:") || starts_with(text, "Columns:")) {
            continue;
        }
        if (starts_with(text, "Channels:")) {
            const std::string_view channels = trim_blanks(text.substr(9));
            if (channels != "RGB" && channels != "RGBA") {
                return palette_failure(line_prefix(lines.number()) + shown_line(text) +
                                       ": a GIMP palette's channels are RGB or RGBA");
            }
            alpha = channels == "RGBA";
            continue;
        }
        std::string_view rest = text;
        std::int32_t values[4] = {};
        std::string_view fields[4];
        bool numbers = true;
        for (std::int32_t i = 0; i < (alpha ? 4 : 3); ++i) {
            fields[i] = take_field(rest);
            values[i] = component(fields[i]);
            numbers = numbers && values[i] >= 0;
        }
        if (!numbers) {
            return palette_failure(line_prefix(lines.number()) + shown_line(text) + " is not " +
                                   (alpha ? "four" : "three") + " numbers from 0 to 255");
        }
        if (result.colours.size() == most_colours) {
            return palette_failure(too_many_colours(lines.number()));
        }
        result.colours.push_back({values[0], values[1], values[2]});
        for (std::int32_t i = 0; i < 3; ++i) result.fields.push_back(field_of(bytes, fields[i]));
    }
    return result;
}
