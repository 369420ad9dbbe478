/*
 * Reads text of one hex colour a line. The shared loop trims each line and skips blank lines and
 * optional comment lines. It requires the whole line to be exactly the given number of hex digits
 * and keeps the last six as RRGGBB, recording where each pair stands in the bytes. The first bad
 * line ends the read with its number.
 */
#include "formats/hex_palette.hpp"

#include <string>

#include "formats/bytes_and_text.hpp"
#include "formats/text_lines.hpp"

PaletteRead read_hex_palette(std::string_view bytes) {
    return read_hex_colour_lines(bytes, 6, "", " is not a colour of 6 hex digits (RRGGBB)");
}

PaletteRead read_hex_colour_lines(std::string_view bytes, std::size_t digits, std::string_view comment,
                                  std::string_view refusal) {
    TextLines lines(bytes);
    std::string_view line;
    PaletteRead result;
    while (lines.next(line)) {
        const std::string_view text = trim_blanks(line);
        // A comment holding a lone CR would hide the colours of a file whose
        // lines end in CR alone.
        const bool comment_line = !comment.empty() && text.starts_with(comment) && text.find('\r') == text.npos;
        if (text.empty() || comment_line) continue;
        if (!is_hex_digits(text, digits)) {
            return palette_failure(refused_line(lines.number(), text, refusal));
        }
        // Checked before push_back, so at most most_colours colours are kept and the next colour
        // line fails.
        if (result.colours.size() == most_colours) {
            return palette_failure(too_many_colours(lines.number()));
        }
        // With 8 digits, as in "80FF0000", the view starts at index 2 and gives FF, 00, 00.
        const std::string_view rgb = text.substr(digits - 6);
        result.colours.push_back({hex_byte(rgb[0], rgb[1]), hex_byte(rgb[2], rgb[3]), hex_byte(rgb[4], rgb[5])});
        for (std::size_t i = 0; i < 6; i += 2) result.fields.push_back(field_of(bytes, rgb.substr(i, 2)));
    }
    return result;
}
