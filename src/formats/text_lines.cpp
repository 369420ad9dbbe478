#include "formats/text_lines.hpp"

#include "formats/palette_read.hpp"

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

std::int32_t hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

TextLines::TextLines(std::string_view bytes) : rest_(bytes) {
    if (has_byte_order_mark(rest_)) rest_.remove_prefix(byte_order_mark.size());
}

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
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number_;
    return true;
}

bool has_byte_order_mark(std::string_view bytes) { return bytes.substr(0, 3) == byte_order_mark; }

std::string_view trim_blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string shown_line(std::string_view text) {
    constexpr std::size_t longest = 40;
    std::string shown = "\"";
    for (std::size_t i = 0; i < text.size() && i < longest; ++i) {
        const char c = text[i];
        shown += c == '\t' ? ' ' : c >= ' ' && c <= '~' ? c : '?';
    }
    if (text.size() > longest) shown += "...";
    return shown + "\"";
}

std::string line_prefix(std::int32_t number) { return "line " + std::to_string(number) + ": "; }

std::string too_many_colours(std::int32_t number) {
    return line_prefix(number) + "more than " + std::to_string(most_colours) + " colours";
}

std::int32_t hex_byte(char high, char low) {
    const std::int32_t h = hex_digit(high);
    const std::int32_t l = hex_digit(low);
    return h < 0 || l < 0 ? -1 : h * 16 + l;
}

bool is_hex_digits(std::string_view text, std::size_t n) {
    if (text.size() != n) return false;
    for (const char c : text) {
        if (hex_digit(c) < 0) return false;
    }
    return true;
}
