#include "driver/palette_reader.hpp"

#include <string_view>
#include <utility>

#include "textio/files.hpp"
#include "textio/number_text.hpp"

namespace {

const String magic_line = "JASC-PAL";

std::int32_t read_integer(std::string_view text) { return round_to_integer(parse_number(text)); }

// The text up to and including the first blank gives the value (none when
// there is no blank); line keeps the rest, trimmed, so several blanks act as
// one and a missing field moves the later ones forward. The field is read
// where it stands, so a long line is never copied.
std::int32_t take_field(String& line) {
    const std::int32_t blank = str_find(1, line, " ");
    const std::int32_t value = read_integer(std::string_view(line).substr(0, static_cast<std::size_t>(blank)));
    line = str_trim(str_right(std::move(line), str_len(line) - blank));
    return value;
}

// Nearly every colour line is three plain decimal numbers from 0 to 255 with
// one blank between them and nothing more. Splitting and reading such a line
// as the general rules do gives the same three values; reading its digits
// here costs a small part of that. False for any other line.
bool read_plain_colour(std::string_view line, Colour& colour) {
    constexpr std::size_t longest_component = 3;  // "255"
    std::int32_t components[3];
    std::size_t at = 0;
    for (std::size_t field = 0; field < 3; ++field) {
        if (field > 0) {
            if (at == line.size() || line[at] != ' ') return false;
            ++at;
        }
        const std::size_t start = at;
        std::int32_t value = 0;
        while (at < line.size() && at - start < longest_component && line[at] >= '0' && line[at] <= '9') {
            value = value * 10 + (line[at] - '0');
            ++at;
        }
        if (at == start || value > 255) return false;
        components[field] = value;
    }
    if (at != line.size()) return false;
    colour.red = components[0];
    colour.green = components[1];
    colour.blue = components[2];
    return true;
}

}  // namespace

std::int32_t read_palette_header(std::int32_t palette_number, String& line) {
    file_read_line(palette_number, line);
    if (!str_equal(str_trim(line), magic_line)) return header_rejected;
    file_read_line(palette_number, line);  // the version line says nothing we use
    file_read_line(palette_number, line);
    const std::int32_t count = read_integer(line);
    return count == 16 || count == 256 ? count : count_rejected;
}

Colour read_palette_colour(std::int32_t palette_number, String& line) {
    file_read_line(palette_number, line);
    Colour colour;
    if (read_plain_colour(line, colour)) return colour;
    colour.red = take_field(line);
    colour.green = take_field(line);
    colour.blue = read_integer(line);
    return colour;
}
