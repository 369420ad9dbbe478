// Floating-point number text read into binary64, correctly rounded (to
// nearest, ties to even) by exact integer arithmetic, whatever the C++ library
// and the locale offer. Neither reader takes a sign or skips blanks.
#pragma once

#include <cstddef>
#include <string_view>

struct FloatText {
    double value = 0.0;
    std::size_t length = 0;  // bytes that form the number; 0 when none do
};

// The longest decimal number at the start of text: digits with an optional
// point (at least one digit), then an optional "e" or "E", one optional sign
// and digits; or "inf", "infinity" or "nan" in any case, "nan" with an
// optional group of letters, digits and "_" in brackets. Values too large
// give infinity, values too small zero.
FloatText read_decimal_float(std::string_view text);

// The same for the hexadecimal digits after "0x": hexadecimal digits with an
// optional point, then an optional "p" or "P", one optional sign and decimal
// digits giving a power of two.
FloatText read_hex_float(std::string_view text);
