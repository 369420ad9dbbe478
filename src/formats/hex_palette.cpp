#include "formats/hex_palette.hpp"

#include "formats/text_lines.hpp"

PaletteRead read_hex_palette(std::string_view bytes) {
    TextLines lines(bytes);
    std::string_view line;
    PaletteRead result;
    while (lines.next(line)) {
        const std::string_view text = trim_blanks(line);
        if (text.empty()) continue;
        if (!is_hex_digits(text, 6)) {
            return palette_failure(line_prefix(lines.number()) + shown_line(text) +
                                   " is not a colour of 6 hex digits (RRGGBB)");
        }
        if (result.colours.size() == most_colours) {
            return palette_failure(too_many_colours(lines.number()));
        }
        result.colours.push_back({hex_byte(text[0], text[1]), hex_byte(text[2], text[3]), hex_byte(text[4], text[5])});
    }
    return result;
}
