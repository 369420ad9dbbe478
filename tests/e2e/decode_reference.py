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

    python3 tests/e2e/decode_reference.py compare PROGRAM [--launcher WORDS]
        checks as above, then runs PROGRAM (through the launcher, its words
        joined by commas, when given) and compares its standard output with
        the table byte for byte

Standard library only.
"""

import argparse
import subprocess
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


def table() -> bytes:
    return b"".join(b"%02X%02X%02X\n" % decode(entry) for entry in range(0x10000))


def compare(argv):
    parser = argparse.ArgumentParser(prog="decode_reference.py compare")
    parser.add_argument("program", help="prints the table, e.g. build/tests/decode_table")
    parser.add_argument("--launcher", default="", help="a command that runs the program, its words joined by commas")
    options = parser.parse_args(argv)
    check()
    command = [word for word in options.launcher.split(",") if word] + [options.program]
    result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
    if result.returncode != 0 or result.stderr:
        sys.exit(f"{options.program}: exit status {result.returncode}, standard error {result.stderr[:400]!r}")
    expected = table()
    if result.stdout == expected:
        print("65536 entries: the program's table matches byte for byte")
        return
    # Name the first entries that differ, or the first byte where the layout does.
    got_lines, expected_lines = result.stdout.split(b"\n"), expected.split(b"\n")
    differing = [entry for entry in range(0x10000)
                 if entry >= len(got_lines) or got_lines[entry] != expected_lines[entry]]
    for entry in differing[:10]:
        got = got_lines[entry] if entry < len(got_lines) else b"(missing)"
        print(f"entry 0x{entry:04X}: program {got.decode('latin-1')!r}, exact {expected_lines[entry].decode()!r}")
    if not differing:
        at = next((i for i, (a, b) in enumerate(zip(result.stdout, expected)) if a != b),
                  min(len(result.stdout), len(expected)))
        print(f"the lines agree but the bytes differ from offset {at}: "
              f"program {len(result.stdout)} bytes, exact {len(expected)}")
    sys.stdout.flush()
    sys.exit(f"{len(differing)} entries differ" if differing else "the table's layout differs")


def main(argv):
    if argv[1:] == ["check"]:
        check()
    elif argv[1:] == ["table"]:
        sys.stdout.buffer.write(table())
    elif argv[1:2] == ["compare"]:
        compare(argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
