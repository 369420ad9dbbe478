/*
 * Shared helpers for the format readers: integers read from bytes in either order, splitting a
 * path into name and extension, trimming blanks, and the prefixes and quoting used in failure
 * messages. None of them checks bounds, so callers must keep at + width within the bytes.
 */
#include "formats/bytes_and_text.hpp"

#include "formats/palette_read.hpp"
#include "platform/platform.hpp"

namespace {

std::int32_t hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::uint32_t big_endian_at(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    // Each byte shifts the value left by eight, so 0x01 0x02 gives 0x0102 = 258. A width of up to
    // 4 fits the 32 bits.
    for (std::size_t i = 0; i < width; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint32_t little_endian_at(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    // i counts down from width - 1 to 0, so the last byte is shifted in first and 0x01 0x02 gives
    // 0x0201 = 513.
    for (std::size_t i = width; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::string at_byte(std::size_t at) { return "byte " + std::to_string(at) + ": "; }

bool has_byte_order_mark(std::string_view bytes) { return bytes.starts_with("\xEF\xBB\xBF"); }

std::size_t name_start(std::string_view path) {
    std::size_t start = path.size();
    while (start > 0 && !platform::is_separator(path[start - 1])) --start;
    return start;
}

std::string extension_of(std::string_view path) {
    const std::string_view name = path.substr(name_start(path));
    const std::size_t dot = name.rfind('.');
    // A dot at 0 starts the name, as in ".profile", so there is no extension. "a.tar.GZ" gives
    // ".gz".
    if (dot == std::string_view::npos || dot == 0) return std::string();
    std::string extension(name.substr(dot));
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

std::string_view trim_blanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // first found a non-blank, so find_last_not_of finds one too and the length is at least 1.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string shown_line(std::string_view text) {
    constexpr std::size_t longest = 40;
    std::string shown = "\"";
    for (std::size_t i = 0; i < text.size() && i < longest; ++i) {
        const char c = text[i];
        // A byte outside ' ' to '~' becomes '?' whether char is signed or not, since a high byte
        // is either negative or above '~'.
        shown += c == '\t' ? ' ' : c >= ' ' && c <= '~' ? c : '?';
    }
    // Only the first 40 characters are kept, so a 41-character line ends in "..." inside the
    // quotes.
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
    // 'f' and '0' give 15 * 16 + 0 = 240.
    return h < 0 || l < 0 ? -1 : h * 16 + l;
}

bool is_hex_digits(std::string_view text, std::size_t n) {
    if (text.size() != n) return false;
    for (const char c : text) {
        if (hex_digit(c) < 0) return false;
    }
    return true;
}
