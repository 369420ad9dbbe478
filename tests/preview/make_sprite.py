#!/usr/bin/env python3
"""The sprite fixture: a 16 x 16 indexed PNG (4 bits a pixel, index 0
transparent through tRNS), written with zlib and struct only.

    python3 tests/preview/make_sprite.py     # writes tests/preview/fixtures/sprite.png

The end-to-end test imports PALETTE, ALPHA and GRID from here to know every
pixel of the fixture, and png_file() to make further images at run time.
"""
import struct
import zlib
from pathlib import Path

# Index: colour. 1 and 2 pack to the same entry (0x4C5F), so the preview shows
# one colour for both.
PALETTE = [
    (0, 0, 0),        # 0: transparent background
    (255, 0, 0),      # 1
    (248, 3, 0),      # 2
    (40, 70, 110),    # 3
    (255, 240, 200),  # 4
    (128, 128, 128),  # 5
    (0, 200, 60),     # 6
]
ALPHA = [0] + [255] * (len(PALETTE) - 1)

GRID = """
................
.....111111.....
....11111111....
...1112222111...
...1144224411...
...1144224411...
...1112222111...
....33333333....
...3355555533...
..335555555533..
..335566665533..
..335566665533..
...3355555533...
....33333333....
.....3....3.....
....33....33....
""".split()


def chunk(kind: bytes, data: bytes) -> bytes:
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_file(width, height, bit_depth, colour_type, rows, plte=b"", trns=b""):
    """A PNG of the rows (sample bytes without filter bytes; filter 0 each)."""
    raw = b"".join(b"\0" + row for row in rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0))
    if plte:
        png += chunk(b"PLTE", plte)
    if trns:
        png += chunk(b"tRNS", trns)
    return png + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def indices():
    """The palette index of every pixel, row by row."""
    return [[0 if c == "." else int(c) for c in line] for line in GRID]


def sprite_png() -> bytes:
    rows = []
    for line in indices():
        rows.append(bytes((line[x] << 4) | line[x + 1] for x in range(0, 16, 2)))
    plte = b"".join(bytes(colour) for colour in PALETTE)
    return png_file(16, 16, 4, 3, rows, plte, bytes(ALPHA))


if __name__ == "__main__":
    target = Path(__file__).resolve().parent / "fixtures" / "sprite.png"
    target.write_bytes(sprite_png())
    print(f"wrote {target}")
