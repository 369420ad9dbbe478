/*
 * Tests read_decimal_float and read_hex_float, which read the longest number at the start of the
 * text and return its value and the count of characters taken, with 0 when nothing is read. Signs
 * are not accepted and hex text has no "0x" prefix. Values are compared bit for bit by
 * same_number, and the cases stress ties, which round to even, very long digit strings and both
 * ends of the double range.
 */
#include "textio/float_text.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

// Expected values come from Python's float() and float.fromhex(), an
// independent correctly rounded reader.
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

::testing::AssertionResult same_number(double expected, double actual) {
    // NaN never compares equal, so any NaN is taken to match any NaN.
    if (std::isnan(expected) && std::isnan(actual)) return ::testing::AssertionSuccess();
    // memcmp tells -0.0 from 0.0 and requires identical bits, which == would not.
    if (std::memcmp(&expected, &actual, sizeof expected) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << std::hexfloat << expected << ", got " << actual;
}

// 2^-1075, half the smallest subnormal, written out exactly: 752 digits.
const std::string half_smallest_subnormal =
    "2.47032822920623272088284396434110686182529901307162382212792841250337753635104375932649918180817996"
    "1898982823477228588654633283551779698981993873980053909390631503565951557022639229085839244910518443"
    "5931802849936536152500319370457678249219365623669863658480757001585769269903706311928279558551332927"
    "8343384093519780155312465972635795746227664652728272200563740064854999770965994704540208281662262378"
    "5739345073633900796776193057750674017632467360096895134053553745851666113422376667860416215968046191"
    "4467291840300530057530849048765391711386591646239524912623653881879636239373280423891018672348497668"
    "2350898633885879256283027559956575244555072551893136908362547791869486679949683240497058210285131854"
    "51396213837722826145437693412532098591327667236328125"
    "e-324";

// 1 + 2^-53, halfway between 1 and the next double.
const std::string half_above_one = "1.00000000000000011102230246251565404236316680908203125";

// length is the count of characters read and must match the end of the number exactly.
struct FloatCase {
    std::string text;
    double value;
    std::size_t length;
};

// For example, half_above_one is an exact tie that rounds to even 1.0, while a 1 after 800 more
// zeros lifts it just above and gives the next double. Likewise the exact half of the smallest
// subnormal gives 0, but a 1 after its 753 characters gives the smallest subnormal, with length
// 753 + 6 = 759. "0." plus 400 zeros then "1e400" is 0.1, with length 2 + 400 + 1 + 4 = 407, and
// exponents with 18 digits still read in full.
TEST(ReadDecimalFloat, RoundsCorrectlyAtTiesAndRangeEnds) {
    const FloatCase cases[] = {
        {half_above_one, 1.0, 55},
        {half_above_one + std::string(800, '0') + "1", 0x1.0000000000001p0, 856},
        {half_smallest_subnormal, 0.0, half_smallest_subnormal.size()},
        {half_smallest_subnormal.substr(0, 753) + "1e-324", 0x0.0000000000001p-1022, 759},
        {"2.4703282292062327e-324", 0.0, 23},
        {"2.4703282292062328e-324", 0x0.0000000000001p-1022, 23},
        {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022, 23},
        {"1.7976931348623157e308", 0x1.fffffffffffffp1023, 22},
        {"1.797693134862315807937e308", 0x1.fffffffffffffp1023, 27},
        {"1.8e308", inf, 7},
        {std::string(400, '9'), inf, 400},
        {"1" + std::string(308, '0'), 0x1.1ccf385ebc8a0p1023, 309},
        {"0." + std::string(400, '0') + "1e400", 0x1.999999999999ap-4, 407},
        {"123456789012345678901234567890e-20", 0x1.26580b487e6b7p30, 34},
        {"0e999999999999999999", 0.0, 20},
        {"1e-999999999999999999", 0.0, 21},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const FloatText read = read_decimal_float(c.text);
        EXPECT_TRUE(same_number(c.value, read.value));
        EXPECT_EQ(c.length, read.length);
    }
}

// An exponent needs a digit, so "1e" stops after 1. "infinit" takes only "inf", "nan(a-b)" stops
// at 3 because '-' is not allowed inside the parentheses, and "0x10" gives just the "0".
TEST(ReadDecimalFloat, TakesTheLongestNumberAtTheStart) {
    const FloatCase cases[] = {
        {"1e", 1, 1},           {"1e+", 1, 1},        {"1E+5x", 1e5, 4},    {"5.", 5, 2},
        {".5", 0.5, 2},         {".", 0, 0},          {".e1", 0, 0},        {"-1", 0, 0},
        {"+1", 0, 0},           {"inf", inf, 3},      {"INFINITY", inf, 8}, {"infinit", inf, 3},
        {"nan(ab_1)x", NAN, 9}, {"nan(a-b)", NAN, 3}, {"NaN(", NAN, 3},     {"0x10", 0, 1},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.text);
        const FloatText read = read_decimal_float(c.text);
        EXPECT_EQ(c.length, read.length);
        EXPECT_TRUE(same_number(c.value, read.value));
    }
}

// "1.fffffffffffff8p0" lies exactly halfway and rounds up to even 2.0, while "1.00000000000008p0"
// rounds down to even 1.0. "1p-1075" is the tie under the smallest subnormal and gives 0,
// "1.8p-1075" rounds up to it, and "1p+-5" stops after the 1.
TEST(ReadHexFloat, RoundsCorrectly) {
    const FloatCase cases[] = {
        {"1.fffffffffffff8p0", 2.0, 18},
        {"1.fffffffffffff7ffp0", 0x1.fffffffffffffp0, 20},
        {"1.00000000000008p0", 1.0, 18},
        {"1.000000000000080000001p0", 0x1.0000000000001p0, 25},
        {"1p-1074", 0x0.0000000000001p-1022, 7},
        {"1p-1075", 0.0, 7},
        {"1.8p-1075", 0x0.0000000000001p-1022, 9},
        {"1.0000001p-1075", 0x0.0000000000001p-1022, 15},
        {"1.fffffffffffff7p1023", 0x1.fffffffffffffp1023, 21},
        {"1.ffffffffffffffp1023", inf, 21},
        {"ffffffffffffffffffffffp0", 0x1p88, 24},
        {"0.0000000000000000000001p100", 0x1p12, 28},
        {"1p+-5", 1.0, 1},
        {"p1", 0, 0},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.text);
        const FloatText read = read_hex_float(c.text);
        EXPECT_EQ(c.length, read.length);
        EXPECT_TRUE(same_number(c.value, read.value));
    }
}

}  // namespace
