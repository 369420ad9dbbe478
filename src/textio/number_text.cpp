#include "textio/number_text.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <string_view>

#include "textio/float_text.hpp"

namespace {

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) { return is_decimal_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// isspace() is locale-dependent; the decimal reader skips exactly these.
bool is_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Bytes that can stand in a number: digits, exponent and hexadecimal letters,
// the letters of inf and nan with nan's parenthesised group, point and signs.
bool may_continue_number(char c) {
    return is_decimal_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '+' ||
           c == '-' || c == '(' || c == ')' || c == '_';
}

int digit_value(char c) {
    if (is_decimal_digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c - 'a' + 10;
}

// "&H1F", "&O17", "&B101" and "&17": digits in a 64-bit accumulator that
// wraps, then taken as a signed value, so sixteen F digits read as -1.
double read_radix_integer(std::string_view text) {
    unsigned radix = 8;
    std::size_t first_digit = 1;
    switch (text[1]) {
        case 'H':
        case 'h':
            radix = 16;
            first_digit = 2;
            break;
        case 'O':
        case 'o':
            radix = 8;
            first_digit = 2;
            break;
        case 'B':
        case 'b':
            radix = 2;
            first_digit = 2;
            break;
        default: break;
    }
    std::uint64_t accumulator = 0;
    for (std::size_t i = first_digit; i < text.size(); ++i) {
        const char c = text[i];
        if (!is_hex_digit(c)) break;
        const unsigned value = static_cast<unsigned>(digit_value(c));
        if (value >= radix) break;
        accumulator = accumulator * radix + value;
    }
    return static_cast<double>(static_cast<std::int64_t>(accumulator));
}

// White space, an optional sign, then the longest decimal, hexadecimal,
// inf or nan prefix, correctly rounded. The readers of float_text know no
// locale, so a comma never acts as the decimal separator.
double read_decimal(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && is_white_space(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const std::string_view rest = text.substr(at);

    const bool hexadecimal = rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X') &&
                             (is_hex_digit(rest[2]) || (rest[2] == '.' && rest.size() > 3 && is_hex_digit(rest[3])));
    const FloatText number =
        hexadecimal ? read_hex_float(rest.substr(2)) : read_decimal_float(rest);
    if (number.length == 0) return 0.0;  // no number after the sign
    return negative ? -number.value : number.value;
}

}  // namespace

double parse_number(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    const std::string_view rest = text.substr(start);
    if (rest.empty()) return 0.0;
    if (rest.size() >= 2) {
        if (rest[0] == '&') return read_radix_integer(rest);
        if (rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) return 0.0;
    }

    // D and d act as exponent letters through a working copy that turns them
    // into E and e. The copy needs to hold only the part that can still form
    // a number, and none is needed without those letters: a long colour line
    // is never held twice.
    std::size_t end = 0;
    while (end < rest.size() && is_white_space(rest[end])) ++end;
    while (end < rest.size() && may_continue_number(rest[end])) ++end;
    const std::string_view number = rest.substr(0, end);
    if (number.find_first_of("Dd") == std::string_view::npos) return read_decimal(number);
    try {
        String working(number);
        for (char& c : working) {
            if (c == 'D') c = 'E';
            if (c == 'd') c = 'e';
        }
        return read_decimal(working);
    } catch (const std::bad_alloc&) {
        return 0.0;
    }
}

std::int32_t round_to_integer(double x) {
    constexpr std::int32_t out_of_range = std::numeric_limits<std::int32_t>::min();
    if (std::isnan(x)) return out_of_range;
    // Halves go to the even neighbour, whatever rounding mode is in force:
    // x - floor(x) is exact for every binary64 value.
    double rounded = std::floor(x);
    const double fraction = x - rounded;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) rounded += 1.0;
    if (rounded < -2147483648.0 || rounded > 2147483647.0) return out_of_range;
    return static_cast<std::int32_t>(rounded);
}

char* write_decimal(std::int32_t n, char* out) { return std::to_chars(out, out + longest_decimal, n).ptr; }

char* write_hex(std::int32_t n, char* out) {
    static constexpr char hex_digits[] = "0123456789ABCDEF";
    auto pattern = static_cast<std::uint32_t>(n);
    const int digits = pattern == 0 ? 1 : (35 - std::countl_zero(pattern)) / 4;
    char* const end = out + digits;
    for (char* at = end; at != out; pattern >>= 4) *--at = hex_digits[pattern & 0xF];
    return end;
}

String format_decimal(std::int32_t n) {
    char digits[longest_decimal];
    try {
        return String(digits, write_decimal(n, digits));
    } catch (const std::bad_alloc&) {
        return String();
    }
}

String format_hex(std::int32_t n) {
    char digits[longest_hex];
    try {
        return String(digits, write_hex(n, digits));
    } catch (const std::bad_alloc&) {
        return String();
    }
}
