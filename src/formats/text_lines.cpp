/*
 * Splits a text palette into lines. The constructor trims the data once with text_data. Each
 * next() cuts one line off the front of the rest and counts it, so number() is the number of the
 * line just given.
 */
#include "formats/text_lines.hpp"

#include "formats/bytes_and_text.hpp"

TextLines::TextLines(std::string_view bytes) : rest_(text_data(bytes)) {}

bool TextLines::next(std::string_view& line) {
    if (rest_.empty()) return false;
    const std::size_t end = rest_.find('\n');
    if (end == std::string_view::npos) {
        line = rest_;
        rest_ = {};
    } else {
        line = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
    }
    // Only a CR just before the LF, or at the end of the data, can be dropped here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number_;
    return true;
}

std::string_view text_data(std::string_view bytes) {
    if (has_byte_order_mark(bytes)) bytes.remove_prefix(3);
    // With no Ctrl-Z, find gives npos and substr keeps everything.
    return bytes.substr(0, bytes.find('\x1a'));
}

std::string refused_line(std::int32_t number, std::string_view line, std::string_view reason) {
    if (line.find('\r') != std::string_view::npos) {
        // Shown as it is, "GIMP Palette?0 0 0" would seem to be refused for
        // not being what it starts with.
        return line_prefix(number) + "the lines end in CR alone, which is no line end here, so " + shown_line(line) +
               " is read as one line";
    }
    return line_prefix(number) + shown_line(line) + std::string(reason);
}
