#include "textio/float_text.hpp"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// A double, or a point a quarter of its last place away from one, has at most
// about 770 significant decimal digits. Beyond the first 800 digits a long
// mantissa can only tell whether anything non-zero follows, which is kept as
// one mark.
constexpr int kept_digits = 800;
// A larger exponent is as good as infinite: it keeps the arithmetic in range.
constexpr std::int64_t exponent_bound = 1000000000;

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit_value(char c) {
    if (is_decimal_digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool starts_with_word(std::string_view text, std::string_view lower_case_word) {
    if (text.size() < lower_case_word.size()) return false;
    for (std::size_t i = 0; i < lower_case_word.size(); ++i) {
        if ((text[i] | 0x20) != lower_case_word[i]) return false;
    }
    return true;
}

// A non-negative integer in 32-bit limbs, least significant first. The
// largest value formed here, 10^1125 times 2^56, needs fewer than 3800 bits;
// the limbs live on the stack, so a reading never allocates. Limbs from size
// up are never read, so they are left uninitialised.
struct Natural {
    std::array<std::uint32_t, 160> limbs;
    int size = 0;  // limbs in use; the top one is non-zero
};

void multiply_add(Natural& n, std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (int i = 0; i < n.size; ++i) {
        const std::uint64_t product = std::uint64_t{n.limbs[i]} * factor + carry;
        n.limbs[i] = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) n.limbs[n.size++] = static_cast<std::uint32_t>(carry);
}

void multiply_by_power_of_ten(Natural& n, std::int64_t exponent) {
    for (; exponent >= 9; exponent -= 9) multiply_add(n, 1000000000, 0);
    std::uint32_t rest = 1;
    for (; exponent > 0; --exponent) rest *= 10;
    multiply_add(n, rest, 0);
}

void shift_left(Natural& n, int bits) {
    if (n.size == 0) return;
    const int limbs = bits / 32;
    const int within = bits % 32;
    std::uint32_t spill = 0;
    if (within != 0) {
        for (int i = 0; i < n.size; ++i) {
            const std::uint32_t limb = n.limbs[i];
            n.limbs[i] = (limb << within) | spill;
            spill = limb >> (32 - within);
        }
        if (spill != 0) n.limbs[n.size++] = spill;
    }
    if (limbs != 0) {
        for (int i = n.size - 1; i >= 0; --i) n.limbs[i + limbs] = n.limbs[i];
        for (int i = 0; i < limbs; ++i) n.limbs[i] = 0;
        n.size += limbs;
    }
}

void shift_right_by_one(Natural& n) {
    for (int i = 0; i < n.size; ++i) {
        const std::uint32_t above = i + 1 < n.size ? n.limbs[i + 1] : 0;
        n.limbs[i] = (n.limbs[i] >> 1) | (above << 31);
    }
    if (n.size > 0 && n.limbs[n.size - 1] == 0) --n.size;
}

int compare(const Natural& a, const Natural& b) {
    if (a.size != b.size) return a.size < b.size ? -1 : 1;
    for (int i = a.size - 1; i >= 0; --i) {
        if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
    }
    return 0;
}

// a -= b, where a >= b.
void subtract(Natural& a, const Natural& b) {
    std::int64_t borrow = 0;
    for (int i = 0; i < a.size; ++i) {
        std::int64_t difference = std::int64_t{a.limbs[i]} - (i < b.size ? b.limbs[i] : 0) - borrow;
        borrow = difference < 0 ? 1 : 0;
        if (difference < 0) difference += std::int64_t{1} << 32;
        a.limbs[i] = static_cast<std::uint32_t>(difference);
    }
    while (a.size > 0 && a.limbs[a.size - 1] == 0) --a.size;
}

int bit_length(const Natural& n) {
    if (n.size == 0) return 0;
    std::uint32_t top = n.limbs[n.size - 1];
    int bits = 32 * (n.size - 1);
    while (top != 0) {
        ++bits;
        top >>= 1;
    }
    return bits;
}

// floor(a / b) when it is below 2^57, by long division one bit at a time;
// inexact tells whether anything remained.
std::uint64_t divide(Natural a, Natural b, bool& inexact) {
    constexpr int top = 56;
    shift_left(b, top);
    std::uint64_t quotient = 0;
    for (int bit = top; bit >= 0; --bit) {
        if (compare(a, b) >= 0) {
            subtract(a, b);
            quotient |= std::uint64_t{1} << bit;
        }
        if (bit > 0) shift_right_by_one(b);
    }
    inexact = a.size != 0;
    return quotient;
}

// units counts quarters of the last place, 2^lowest_bit; inexact says that
// the value lies a little above units. Rounds to nearest, ties to even.
double round_to_double(std::uint64_t units, bool inexact, int lowest_bit) {
    std::uint64_t significand = units >> 2;
    const unsigned quarters = static_cast<unsigned>(units & 3);
    if (quarters > 2 || (quarters == 2 && (inexact || (significand & 1) != 0))) ++significand;
    // Exact: significand has at most 54 bits and is a power of two if it has
    // 54; ldexp gives infinity when the value is beyond the largest double.
    return std::ldexp(static_cast<double>(significand), lowest_bit);
}

// The place of the last bit a double of magnitude 2^exponent keeps:
// 52 bits below its leading one, or the place of the smallest subnormal.
int last_place(std::int64_t exponent) {
    return static_cast<int>(exponent - 52 > -1074 ? exponent - 52 : -1074);
}

// An optional sign and decimal digits, from text[at] after the exponent
// letter; the length used is 0 when no digit follows.
std::int64_t read_exponent(std::string_view text, std::size_t at, std::size_t& length) {
    const std::size_t start = at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (at >= text.size() || !is_decimal_digit(text[at])) {
        length = 0;
        return 0;
    }
    std::int64_t exponent = 0;
    for (; at < text.size() && is_decimal_digit(text[at]); ++at) {
        if (exponent < exponent_bound) exponent = exponent * 10 + (text[at] - '0');
    }
    length = at - start;
    return negative ? -exponent : exponent;
}

FloatText read_special(std::string_view text) {
    if (starts_with_word(text, "infinity")) return {std::numeric_limits<double>::infinity(), 8};
    if (starts_with_word(text, "inf")) return {std::numeric_limits<double>::infinity(), 3};
    if (!starts_with_word(text, "nan")) return {};
    std::size_t length = 3;
    if (length < text.size() && text[length] == '(') {
        std::size_t close = length + 1;
        while (close < text.size() && (is_letter(text[close]) || is_decimal_digit(text[close]) || text[close] == '_')) {
            ++close;
        }
        if (close < text.size() && text[close] == ')') length = close + 1;
    }
    return {std::numeric_limits<double>::quiet_NaN(), length};
}

// digits times 10^scale, plus a little when dropped_nonzero; digits has
// count significant digits, at most kept_digits.
double decimal_value(const Natural& digits, int count, std::int64_t scale, bool dropped_nonzero) {
    // The value lies in [10^(magnitude - 1), 10^magnitude).
    const std::int64_t magnitude = count + scale;
    if (magnitude > 310) return std::numeric_limits<double>::infinity();
    if (magnitude < -324) return 0.0;  // below half the smallest subnormal

    Natural numerator = digits;
    Natural denominator;
    multiply_add(denominator, 1, 1);
    if (scale >= 0) {
        multiply_by_power_of_ten(numerator, scale);
    } else {
        multiply_by_power_of_ten(denominator, -scale);
    }
    // The value's leading bit is 2^guess or 2^(guess - 1).
    const int guess = bit_length(numerator) - bit_length(denominator);
    for (int exponent = guess;; --exponent) {
        const int lowest_bit = last_place(exponent);
        const int shift = 2 - lowest_bit;  // two bits below the last place
        Natural a = numerator;
        Natural b = denominator;
        if (shift >= 0) {
            shift_left(a, shift);
        } else {
            shift_left(b, -shift);
        }
        bool inexact = false;
        const std::uint64_t units = divide(a, b, inexact);
        if (exponent == guess && lowest_bit > -1074 && units < (std::uint64_t{1} << 54)) continue;
        return round_to_double(units, inexact || dropped_nonzero, lowest_bit);
    }
}

// 10^exponent for exponent 0..22, each exactly a double.
double exact_power_of_ten(int exponent) {
    double power = 1.0;
    for (int i = 0; i < exponent; ++i) power *= 10.0;
    return power;
}

}  // namespace

FloatText read_decimal_float(std::string_view text) {
    if (!text.empty() && !is_decimal_digit(text[0]) && text[0] != '.') return read_special(text);

    Natural digits;
    int count = 0;                 // significant digits kept in digits
    std::uint64_t small = 0;       // digits while there are at most 19
    std::uint32_t pending = 0;     // digits not yet in digits
    std::uint32_t pending_scale = 1;
    bool dropped_nonzero = false;
    bool any_digit = false;
    std::int64_t scale = 0;  // the value is digits times 10^scale
    const auto keep = [&](char c) {
        const std::uint32_t value = static_cast<std::uint32_t>(c - '0');
        if (count < 19) small = small * 10 + value;
        pending = pending * 10 + value;
        pending_scale *= 10;
        if (pending_scale == 1000000000) {
            multiply_add(digits, pending_scale, pending);
            pending = 0;
            pending_scale = 1;
        }
        ++count;
    };

    std::size_t at = 0;
    for (; at < text.size() && is_decimal_digit(text[at]); ++at) {
        any_digit = true;
        if (count == 0 && text[at] == '0') continue;
        if (count < kept_digits) {
            keep(text[at]);
        } else {
            dropped_nonzero = dropped_nonzero || text[at] != '0';
            ++scale;
        }
    }
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && is_decimal_digit(text[at]); ++at) {
            any_digit = true;
            if (count == 0 && text[at] == '0') {
                --scale;
            } else if (count < kept_digits) {
                keep(text[at]);
                --scale;
            } else {
                dropped_nonzero = dropped_nonzero || text[at] != '0';
            }
        }
    }
    if (!any_digit) return {};
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t length = 0;
        const std::int64_t exponent = read_exponent(text, at + 1, length);
        if (length != 0) {
            scale += exponent;
            at += 1 + length;
        }
    }
    multiply_add(digits, pending_scale, pending);

    if (count == 0) return {0.0, at};
    if (!dropped_nonzero && count <= 15) {
        // Integers below 10^15 are doubles exactly.
        if (scale >= 0 && count + scale <= 15) {
            for (std::int64_t i = 0; i < scale; ++i) small *= 10;
            return {static_cast<double>(small), at};
        }
        // digits and 10^-scale up to 10^22 are doubles exactly, so one
        // division rounds the quotient once, correctly, as binary64
        // arithmetic without excess precision does (FLT_EVAL_METHOD 0).
        if (FLT_EVAL_METHOD == 0 && scale < 0 && scale >= -22) {
            return {static_cast<double>(small) / exact_power_of_ten(static_cast<int>(-scale)), at};
        }
    }
    return {decimal_value(digits, count, scale, dropped_nonzero), at};
}

FloatText read_hex_float(std::string_view text) {
    // Fifteen hexadecimal digits fill 60 bits; later ones only tell whether
    // anything non-zero follows.
    constexpr int kept_hex_digits = 15;
    std::uint64_t significand = 0;
    int count = 0;
    bool dropped_nonzero = false;
    bool any_digit = false;
    std::int64_t exponent = 0;  // the value is significand times 2^exponent

    std::size_t at = 0;
    for (int value; at < text.size() && (value = hex_digit_value(text[at])) >= 0; ++at) {
        any_digit = true;
        if (count == 0 && value == 0) continue;
        if (count < kept_hex_digits) {
            significand = significand * 16 + static_cast<unsigned>(value);
            ++count;
        } else {
            dropped_nonzero = dropped_nonzero || value != 0;
            exponent += 4;
        }
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        for (int value; at < text.size() && (value = hex_digit_value(text[at])) >= 0; ++at) {
            any_digit = true;
            if (count == 0 && value == 0) {
                exponent -= 4;
            } else if (count < kept_hex_digits) {
                significand = significand * 16 + static_cast<unsigned>(value);
                ++count;
                exponent -= 4;
            } else {
                dropped_nonzero = dropped_nonzero || value != 0;
            }
        }
    }
    if (!any_digit) return {};
    if (at < text.size() && (text[at] == 'p' || text[at] == 'P')) {
        std::size_t length = 0;
        const std::int64_t power = read_exponent(text, at + 1, length);
        if (length != 0) {
            exponent += power;
            at += 1 + length;
        }
    }
    if (significand == 0) return {0.0, at};

    int bits = 0;
    for (std::uint64_t rest = significand; rest != 0; rest >>= 1) ++bits;
    const std::int64_t leading = exponent + bits - 1;
    if (leading > 1024) return {std::numeric_limits<double>::infinity(), at};
    if (leading < -1080) return {0.0, at};  // below half the smallest subnormal

    const int lowest_bit = last_place(leading);
    // Bits of significand below a quarter of the last place go into inexact.
    const std::int64_t drop = lowest_bit - 2 - exponent;
    std::uint64_t units;
    bool inexact = dropped_nonzero;
    if (drop <= 0) {
        units = significand << -drop;
    } else if (drop >= 64) {
        units = 0;
        inexact = true;
    } else {
        units = significand >> drop;
        inexact = inexact || (significand & ((std::uint64_t{1} << drop) - 1)) != 0;
    }
    return {round_to_double(units, inexact, lowest_bit), at};
}
