#include "driver/colour_packing.hpp"

#include <array>
#include <cmath>

#include "driver/extended_float.hpp"
#include "textio/number_text.hpp"

namespace {

// Each chroma field holds four bits; a rounded chroma of 248..255 would reduce
// to 16 and spill into the neighbouring field, so it stays at 15.
std::int32_t reduce_chroma(std::int32_t value) {
    const std::int32_t reduced = (value + 8) >> 4;
    return reduced > 15 ? 15 : reduced;
}

std::int32_t clamp_and_round(float value) {
    if (value > 255.0f) value = 255.0f;
    if (value < 0.0f) value = 0.0f;
    return round_to_integer(value);
}

// The formulas' coefficients with their signs, rows Y, U, V.
using Matrix = std::array<std::array<double, 3>, 3>;
constexpr Matrix yuv_matrix = {{
    {0.299, 0.587, 0.114},
    {-0.1686, -0.3311, 0.4997},
    {0.4998, -0.4185, -0.0813},
}};

// Cofactors over the determinant, in binary64 with no fused operations, so
// every platform gets the same inverse.
Matrix invert(const Matrix& m) {
    const auto cofactor = [&m](int row, int column) {
        const int r1 = (row + 1) % 3, r2 = (row + 2) % 3;
        const int c1 = (column + 1) % 3, c2 = (column + 2) % 3;
        return m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
    };
    const double determinant = m[0][0] * cofactor(0, 0) + m[0][1] * cofactor(0, 1) + m[0][2] * cofactor(0, 2);
    Matrix inverse{};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) inverse[row][column] = cofactor(column, row) / determinant;
    }
    return inverse;
}

// No channel of any entry lies within 0.0035 of a half, so plain rounding
// gives the same byte whatever the last bits of the sum.
std::int32_t clamp_and_round_channel(double value) {
    if (value > 255.0) value = 255.0;
    if (value < 0.0) value = 0.0;
    return static_cast<std::int32_t>(std::floor(value + 0.5));
}

}  // namespace

Yuv colour_to_yuv(std::int32_t red, std::int32_t green, std::int32_t blue) {
    // Evaluated in software rather than in long double, so that the entries
    // do not depend on an x87 unit, its control word or the compiler.
    // The coefficients are the binary64 values nearest the decimals, widened;
    // converted once because the conversion costs as much as a product.
    static const Extended y_red = extended_from_double(0.299);
    static const Extended y_green = extended_from_double(0.587);
    static const Extended y_blue = extended_from_double(0.114);
    static const Extended u_red = extended_from_double(-0.1686);
    static const Extended u_green = extended_from_double(0.3311);
    static const Extended u_blue = extended_from_double(0.4997);
    static const Extended v_red = extended_from_double(0.4998);
    static const Extended v_green = extended_from_double(0.4185);
    static const Extended v_blue = extended_from_double(0.0813);
    static const Extended offset = extended_from_double(128.0);

    const Extended r = extended_from_float(static_cast<float>(red));
    const Extended g = extended_from_float(static_cast<float>(green));
    const Extended b = extended_from_float(static_cast<float>(blue));
    const auto times = extended_multiply;
    const Extended y = extended_add(extended_add(times(r, y_red), times(g, y_green)), times(b, y_blue));
    const Extended u =
        extended_add(extended_add(extended_subtract(times(r, u_red), times(g, u_green)), times(b, u_blue)), offset);
    const Extended v = extended_add(
        extended_subtract(extended_subtract(times(r, v_red), times(g, v_green)), times(b, v_blue)), offset);
    return {extended_to_float(y), extended_to_float(u), extended_to_float(v)};
}

std::int32_t pack_colour(std::int32_t red, std::int32_t green, std::int32_t blue) {
    const Yuv yuv = colour_to_yuv(red, green, blue);
    const std::int32_t y = clamp_and_round(yuv.y);
    const std::int32_t u = reduce_chroma(clamp_and_round(yuv.u));
    const std::int32_t v = reduce_chroma(clamp_and_round(yuv.v));
    return y * 256 + u * 16 + v;
}

Colour decode_entry(std::int32_t entry) {
    static const Matrix inverse = invert(yuv_matrix);
    const double y = (entry >> 8) & 0xFF;
    const double u = 16 * ((entry >> 4) & 0xF) - 128;
    const double v = 16 * (entry & 0xF) - 128;
    const auto channel = [&](int row) {
        return clamp_and_round_channel(inverse[row][0] * y + inverse[row][1] * u + inverse[row][2] * v);
    };
    return {channel(0), channel(1), channel(2)};
}
