// Reads an array file as tonemill writes it: "const u16 NAME_pal[] = { ... };"
// with any blanks and line ends between the parts, 1 to 256 entries in
// hexadecimal (0x...) or decimal, each 0 to 0xFFFF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t most_array_entries = 256;

struct ArrayFile {
    std::vector<std::int32_t> entries;
    // 0 when the text was read; otherwise the line (counted from 1) where the
    // text stops being an array file, and why.
    std::int32_t error_line = 0;
    std::string error;
};

// The entries of the text, or the first thing in it that does not belong.
ArrayFile read_array_text(std::string_view text);

// True when the text's first word, after blanks and line ends, is "const":
// the text is meant as an array file, so its faults are reported as such.
bool looks_like_array_text(std::string_view text);
