#include "formats/paint_net_palette.hpp"

#include "formats/text_lines.hpp"

PaletteRead read_paint_net_palette(std::string_view bytes) {
    TextLines lines(bytes);
    std::string_view line;
    PaletteRead result;
    while (lines.next(line)) {
        const std::string_view text = trim_blanks(line);
        if (text.empty() || text.front() == ';') continue;
        if (!is_hex_digits(text, 8)) {
            return palette_failure(line_prefix(lines.number()) + shown_line(text) +
                                   " is neither a ; comment nor a colour of 8 hex digits (AARRGGBB)");
        }
        if (result.colours.size() == most_colours) {
            return palette_failure(too_many_colours(lines.number()));
        }
        result.colours.push_back({hex_byte(text[2], text[3]), hex_byte(text[4], text[5]), hex_byte(text[6], text[7])});
    }
    return result;
}
