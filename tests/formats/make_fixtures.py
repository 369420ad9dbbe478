#!/usr/bin/env python3
"""Writes the hand-made fixtures in fixtures/ from each format's public
description, and the PNG images through Pillow, so that the PNGs come from an
encoder other than the tool's. Run it from anywhere; it rewrites the files.

    /usr/bin/python3 tests/formats/make_fixtures.py
"""
import io
import os
import struct
import zlib

from PIL import Image, PngImagePlugin

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")

# Sixteen colours made up for the fixtures: dark to light, a few hues.
COLOURS = [
    (0, 0, 0), (34, 32, 52), (69, 40, 60), (102, 57, 49), (143, 86, 59), (223, 113, 38), (217, 160, 102),
    (238, 195, 154), (251, 242, 54), (153, 229, 80), (106, 190, 48), (55, 148, 110), (75, 105, 47),
    (82, 75, 36), (50, 60, 57), (255, 255, 255),
]


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def hex_palette():
    # One RRGGBB a line, LF, lower case, as offered for download; one line in
    # upper case, since either case is a hex digit.
    lines = ["%02x%02x%02x" % c for c in COLOURS]
    lines[5] = lines[5].upper()
    return ("\n".join(lines) + "\n").encode("ascii")


def paint_net_palette():
    # Paint.NET writes UTF-8 with a byte-order mark and CR LF: ";" comments,
    # then AARRGGBB. One colour has an alpha other than FF, which is not part
    # of the colour.
    lines = [";paint.net Palette File", ";Palette Name: fixture", ";Colors: 16"]
    for i, (r, g, b) in enumerate(COLOURS):
        lines.append("%02X%02X%02X%02X" % (0x80 if i == 3 else 0xFF, r, g, b))
    return b"\xef\xbb\xbf" + ("\r\n".join(lines) + "\r\n").encode("ascii")


def act_table(count=None):
    # 256 RGB triples; the colours past the palette's are zero. With a count,
    # two big-endian 16-bit numbers follow: the count and the transparent
    # index (here 0).
    table = b"".join(bytes(c) for c in COLOURS) + bytes(3 * (256 - len(COLOURS)))
    if count is not None:
        table += struct.pack(">HH", count, 0)
    return table


def riff_palette(colours, version=0x0300):
    # "RIFF", size, "PAL ", then the "data" chunk: version, count, and per
    # colour R G B flags, all little-endian.
    data = struct.pack("<HH", version, len(colours)) + b"".join(bytes(c) + b"\0" for c in colours)
    body = b"PAL " + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def aseprite_gpl():
    # A GIMP palette with alpha as Aseprite writes one: "Channels: RGBA" and
    # four numbers a line; CR LF here, as a Windows editor leaves it.
    lines = ["GIMP Palette", "Name: fixture with alpha", "Columns: 4", "Channels: RGBA", "#"]
    for i, (r, g, b) in enumerate(COLOURS):
        lines.append("%3d %3d %3d %3d\tColour %d" % (r, g, b, 0 if i == 0 else 255, i))
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def sprite(size, colours):
    # An indexed sprite: a diagonal pattern over every index, index 0
    # transparent, with a text chunk and a physical size so that ancillary
    # chunks travel through the fit.
    image = Image.new("P", (size, size))
    image.putpalette([v for c in colours for v in c])
    image.putdata([(x + 2 * y) % len(colours) for y in range(size) for x in range(size)])
    info = PngImagePlugin.PngInfo()
    info.add_text("Comment", "tonemill fixture")
    out = io.BytesIO()
    # Pillow picks the bit depth from the number of colours and writes PLTE
    # with as many entries as the palette has.
    image.save(out, "PNG", transparency=0, pnginfo=info, dpi=(72, 72))
    return out.getvalue()


def truecolour():
    image = Image.new("RGB", (4, 4), (10, 20, 30))
    out = io.BytesIO()
    image.save(out, "PNG")
    return out.getvalue()


def main():
    write("fixture.hex", hex_palette())
    write("fixture.txt", paint_net_palette())
    write("fixture.act", act_table())
    write("fixture-counted.act", act_table(16))
    write("fixture-riff.pal", riff_palette(COLOURS))
    write("fixture-rgba.gpl", aseprite_gpl())
    write("sprite-trns.png", sprite(16, COLOURS))
    write("sprite-12.png", sprite(12, COLOURS[:12]))
    write("sprite-32.png", sprite(8, COLOURS + [(c[2], c[0], c[1]) for c in COLOURS]))
    write("truecolour.png", truecolour())

    # Broken files, one or more of each kind; tests name the reason each gets.
    write("broken/sky.gpl", b"GIMP Palette\nName: sky\n#\n 0 0 0\tblack\n255 255 255\n\n12 300 4\n")
    write("broken/fixture.hex", b"000000\nffffff\n#123456\n")
    write("broken/fixture.txt", b";paint.net Palette File\r\nFF000000\r\nFFFFFF\r\n")
    write("broken/fixture.act", act_table()[:700])
    write("broken/fixture-counted.act", act_table()[:768] + struct.pack(">HH", 300, 0xFFFF))
    write("broken/version.pal", riff_palette(COLOURS, version=0x0100))
    write("broken/table.pal", act_table())
    png = bytearray(sprite(16, COLOURS))
    idat = png.find(b"IDAT")
    png[idat + 6] ^= 0x01  # a byte of the image data changed, its CRC not
    write("broken/crc.png", bytes(png))
    png = sprite(16, COLOURS)
    write("broken/cut.png", png[: len(png) - 6])


if __name__ == "__main__":
    main()
