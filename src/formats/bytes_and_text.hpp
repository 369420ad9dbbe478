// The small helpers every format reader shares: bytes as numbers, the
// signatures and names that tell formats apart, and text as messages show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The byte at `at` as a number from 0 to 255.
inline std::int32_t byte_at(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }

// The `width` bytes from `at` as a number, the first byte the most significant.
std::uint32_t big_endian_at(std::string_view bytes, std::size_t at, std::size_t width = 4);

// The same with the first byte the least significant.
std::uint32_t little_endian_at(std::string_view bytes, std::size_t at, std::size_t width);

// "byte N: " for a reason.
std::string at_byte(std::size_t at);

// The eight bytes every PNG file starts with.
inline constexpr std::string_view png_signature("\x89PNG\r\n\x1a\n", 8);

// True when the bytes start with the PNG signature.
inline bool has_png_signature(std::string_view bytes) { return bytes.starts_with(png_signature); }

// True when the bytes start with the UTF-8 byte-order mark.
bool has_byte_order_mark(std::string_view bytes);

// Where the file's own name starts in path: after the last byte that
// platform::is_separator takes for the end of a directory.
std::size_t name_start(std::string_view path);

// The name's last extension in lower case, dot included; empty for none (a
// leading dot starts no extension).
std::string extension_of(std::string_view path);

// The text without blanks and tabs at either end.
std::string_view trim_blanks(std::string_view text);

// A line as a message shows it: quoted, cut short when long, a tab as a blank
// and any other byte outside printable ASCII as "?".
std::string shown_line(std::string_view text);

// "line N: " for a reason.
std::string line_prefix(std::int32_t number);

// "line N: more than 65536 colours".
std::string too_many_colours(std::int32_t number);

// The value of two hexadecimal digits, or -1 when either is not one.
std::int32_t hex_byte(char high, char low);

// True when the text is exactly n hexadecimal digits, either case.
bool is_hex_digits(std::string_view text, std::size_t n);
