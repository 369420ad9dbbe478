#!/usr/bin/env python3
"""Exact colours that packed entries stand for.

Independent of the C++ sources: the inverse of the three formulas' matrix is
worked out in exact rational arithmetic, and each entry's channels are rounded
only at the end. Every channel of every entry lies at least MARGIN away from a
half, which is what lets binary64 code on any CPU round to the same bytes.

    python3 tests/e2e/decode_reference.py check
        checks the margin over all 65,536 entries and a few worked figures

    python3 tests/e2e/decode_reference.py table
        prints one line per entry, 0x0000 to 0xFFFF: "RRGGBB" in hexadecimal

Standard library only.
"""

import sys
from fractions import Fraction

# Rows Y, U, V of the formulas, signs included.
MATRIX = [
    [Fraction("0.299"), Fraction("0.587"), Fraction("0.114")],
    [Fraction("-0.1686"), Fraction("-0.3311"), Fraction("0.4997")],
    [Fraction("0.4998"), Fraction("-0.4185"), Fraction("-0.0813")],
]
MARGIN = Fraction("0.0035")


def inverse(m):
    def cofactor(row, column):
        r1, r2 = (row + 1) % 3, (row + 2) % 3
        c1, c2 = (column + 1) % 3, (column + 2) % 3
        return m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]

    determinant = sum(m[0][j] * cofactor(0, j) for j in range(3))
    return [[cofactor(column, row) / determinant for column in range(3)] for row in range(3)]


INVERSE = inverse(MATRIX)


def exact_channels(entry: int):
    """The three channels before clamping and rounding."""
    y = entry >> 8
    u = 16 * ((entry >> 4) & 15) - 128
    v = 16 * (entry & 15) - 128
    return [row[0] * y + row[1] * u + row[2] * v for row in INVERSE]


def clamp_and_round(x: Fraction) -> int:
    x = min(max(x, Fraction(0)), Fraction(255))
    n = x.numerator // x.denominator
    return n + 1 if x - n >= Fraction(1, 2) else n


def decode(entry: int):
    """(red, green, blue) that the entry stands for."""
    return tuple(clamp_and_round(x) for x in exact_channels(entry))


def distance_to_half(x: Fraction) -> Fraction:
    rest = x - (x.numerator // x.denominator)
    return abs(rest - Fraction(1, 2))


def check():
    worked = {0x4C5F: (233, 13, 0), 0x8088: (128, 128, 128), 0x0088: (0, 0, 0), 0xFF88: (255, 255, 255)}
    for entry, colour in worked.items():
        if decode(entry) != colour:
            sys.exit(f"decode(0x{entry:04X}) = {decode(entry)}, expected {colour}")
    closest = min(distance_to_half(x) for entry in range(0x10000) for x in exact_channels(entry)
                  if 0 <= x <= 255)
    if closest < MARGIN:
        sys.exit(f"a channel lies {float(closest)} from a half")
    print(f"65536 entries: closest channel to a half is {float(closest):.6f} away")


def main(argv):
    if argv[1:] == ["check"]:
        check()
    elif argv[1:] == ["table"]:
        out = sys.stdout
        for entry in range(0x10000):
            out.write("%02X%02X%02X\n" % decode(entry))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
