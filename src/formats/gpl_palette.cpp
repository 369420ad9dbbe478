#include "formats/gpl_palette.hpp"

#include <cstdint>

#include "formats/bytes_and_text.hpp"
#include "formats/text_lines.hpp"

namespace {

constexpr std::string_view signature = "GIMP Palette";

bool is_signature(std::string_view line) { return trim_blanks(line) == signature; }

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
    // Up to a lone CR too, so that a palette whose lines end in CR alone is
    // still known for one and its reader says what is wrong with it.
    TextLines lines(bytes);
    std::string_view first;
    return lines.next(first) && is_signature(first.substr(0, first.find('\r')));
}

PaletteRead read_gpl_palette(std::string_view bytes) {
    TextLines lines(bytes);
    std::string_view line;
    if (!lines.next(line) || !is_signature(line)) {
        return palette_failure(refused_line(1, line, " is not \"GIMP Palette\", the first line of a GIMP palette"));
    }
    PaletteRead result;
    bool alpha = false;
    while (lines.next(line)) {
        const std::string_view text = trim_blanks(line);
        if (text.find('\r') != std::string_view::npos) return palette_failure(refused_line(lines.number(), text, ""));
        if (text.empty() || text.front() == '#' || text.starts_with("Name:") || text.starts_with("Columns:")) {
            continue;
        }
        if (text.starts_with("Channels:")) {
            const std::string_view channels = trim_blanks(text.substr(9));
            if (channels != "RGB" && channels != "RGBA") {
                return palette_failure(
                    refused_line(lines.number(), text, ": a GIMP palette's channels are RGB or RGBA"));
            }
            // The lines before would have been read with other channels.
            if (!result.colours.empty()) {
                return palette_failure(
                    refused_line(lines.number(), text, " comes after colour lines; it belongs before the first"));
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
            return palette_failure(refused_line(lines.number(), text,
                                                std::string(" is not ") + (alpha ? "four" : "three") +
                                                    " numbers from 0 to 255"));
        }
        if (result.colours.size() == most_colours) {
            return palette_failure(too_many_colours(lines.number()));
        }
        result.colours.push_back({values[0], values[1], values[2]});
        for (std::int32_t i = 0; i < 3; ++i) result.fields.push_back(field_of(bytes, fields[i]));
    }
    return result;
}
