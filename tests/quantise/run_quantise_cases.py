#!/usr/bin/env python3
"""Runs `tonemill-preview --quantise` end to end: the quantised PNG read back by
Pillow, its PLTE against STEM.quantised.pal, the palette converted by tonemill,
transparency and --colour0, a palette of 448 colours, tiled art in palettes of
16 (--quantise PxC), and every bad input with nothing written.

Expected values never come from the program: entries from tests/e2e/reference.py
(tonemill's packing in exact arithmetic) and encoded colours from
tests/e2e/decode_reference.py (the inverse matrix in exact rationals).

    python3 tests/quantise/run_quantise_cases.py --tool build/tonemill-preview --tonemill build/tonemill
"""
import argparse
import random
import re
import shutil
import sys
import tempfile
from pathlib import Path

from PIL import Image

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

import decode_reference  # noqa: E402
import reference  # noqa: E402
from harness import Tool  # noqa: E402

SPRITE = ROOT / "tests" / "formats" / "fixtures" / "sprite-trns.png"
WARM = ROOT / "tests" / "formats" / "fixtures" / "gimp" / "Warm_Colors.gpl"

CASES = []


def case(function):
    CASES.append(function)
    return function


def read_pal(path: Path):
    lines = path.read_bytes().split(b"\r\n")
    assert lines[0] == b"JASC-PAL" and lines[1] == b"0100", lines[:2]
    count = int(lines[2])
    assert lines[3 + count] == b"" and len(lines) == 4 + count, "not CR LF throughout"
    return [tuple(int(x) for x in line.split()) for line in lines[3:3 + count]]


def shown_colour(entry):
    """What a palette writes for an entry: the colour that packs to it."""
    return decode_reference.decode(entry)


def palette_problems(colours, chosen, reserved):
    """Every colour packs to an entry; the chosen ones (past the reserved one)
    to distinct entries; entries past the chosen repeat the last."""
    problems = []
    entries = [reference.pack_colour(*c) for c in colours]
    first = 1 if reserved else 0
    if len(set(entries[first:chosen])) != chosen - first:
        problems.append(f"chosen colours share entries: {entries[:chosen]}")
    if any(c != colours[chosen - 1] for c in colours[chosen:]):
        problems.append("entries past the chosen do not repeat the last chosen colour")
    for colour, entry in zip(colours[:chosen], entries[:chosen]):
        # Where the encoded colour itself packs back to its entry it is the
        # colour written.
        decoded = shown_colour(entry)
        if reference.pack_colour(*decoded) == entry and decoded != colour:
            problems.append(f"{colour} is written for {entry:#x}, whose encoded colour {decoded} packs to it")
    if not reserved:
        lumas = [e >> 8 for e in entries[:chosen]]
        if lumas != sorted(lumas):
            problems.append(f"colours not in order of luma: {lumas}")
    return problems


def tonemill_problems(tonemill, scratch, pal: Path, colours):
    """tonemill converts the palette, each colour to the entry it packs to."""
    result = tonemill.run([pal.name], scratch)
    if not result.stdout.endswith(b"TONEMILL conversion was successful\r\n"):
        return [f"tonemill refused {pal.name}: {result.stdout[-80:]!r}"]
    echoed = re.findall(rb"-> 0x([0-9A-F]+)\r\n", result.stdout)
    expected = [reference.pack_colour(*c) for c in colours]
    return [] if [int(e, 16) for e in echoed] == expected else ["tonemill's entries differ from the packing"]


def png_problems(png: Path, pal_colours, source: Image.Image):
    """The indexed PNG as another decoder reads it: the same size, PLTE the
    .pal's colours, transparent pixels at index 0 and opaque ones elsewhere
    where index 0 is reserved."""
    problems = []
    image = Image.open(png)
    if image.mode != "P" or image.size != source.size:
        return [f"{png.name} is {image.mode} {image.size}"]
    plte = image.getpalette()[:3 * len(pal_colours)]
    if [tuple(plte[i:i + 3]) for i in range(0, len(plte), 3)] != pal_colours:
        problems.append("PLTE differs from the .pal")
    alphas = [a for (_, _, _, a) in source.convert("RGBA").getdata()]
    indices = list(image.getdata())
    transparent = any(a < 128 for a in alphas)
    trns = image.info.get("transparency")
    if transparent:
        if trns not in (0, b"\x00"):
            problems.append(f"tRNS is {trns!r}, not index 0 transparent")
        if any((a < 128) != (i == 0) for a, i in zip(alphas, indices)):
            problems.append("index 0 is not exactly the transparent pixels")
    elif trns is not None:
        problems.append("tRNS without transparent pixels")
    return problems


def quantise(tool, scratch, name, args):
    result = tool.run(["-q", "--quantise"] + args + [name], scratch)
    if result.returncode != 0:
        return None, [f"{args} {name}: status {result.returncode}: {result.stderr!r}"]
    return result, []


def gradient_image(path: Path, size=48, transparent=False):
    random.seed(7)
    image = Image.new("RGBA", (size, size))
    for y in range(size):
        for x in range(size):
            alpha = 0 if transparent and (x + y) % 7 == 0 else 255
            image.putpixel((x, y), (x * 255 // size, y * 255 // size, random.randrange(256), alpha))
    image.save(path)
    return image


@case
def sprite_at_its_floor(tool, tonemill, scratch):
    """The sprite's 15 opaque colours in 16 with index 0 for its transparency:
    every pixel at its nearest, which the summary says; PNG and .pal agree."""
    shutil.copy(SPRITE, scratch / "hero.png")
    result, problems = quantise(tool, scratch, "hero.png", ["16"])
    if problems:
        return problems
    if b"each at its nearest reachable colour" not in result.stdout:
        problems.append("the sprite was not quantised losslessly")
    colours = read_pal(scratch / "hero.quantised.pal")
    problems += [f"colour 0 is {colours[0]}, not black"] if colours[0] != (0, 0, 0) else []
    problems += palette_problems(colours, 16, True)
    problems += png_problems(scratch / "hero.quantised.png", colours, Image.open(SPRITE))
    return problems + tonemill_problems(tonemill, scratch, scratch / "hero.quantised.pal", colours)


@case
def gradient_reduced(tool, tonemill, scratch):
    """A noisy gradient of about 2300 colours, to 16 and to 256, plain and
    dithered, with and without transparency: a .pal of 16 or 256 that tonemill
    converts to distinct entries and a PNG whose PLTE is it. Twice the same
    bytes."""
    problems = []
    for transparent in (False, True):
        source = gradient_image(scratch / "grad.png", transparent=transparent)
        for n, extra in ((16, []), (256, []), (16, ["--dither"]), (200, ["--dither"])):
            _, failed = quantise(tool, scratch, "grad.png", [str(n)] + extra)
            if failed:
                return failed
            colours = read_pal(scratch / "grad.quantised.pal")
            where = f"{n} {extra} transparent={transparent}: "
            if len(colours) != (16 if n <= 16 else 256):
                problems.append(where + f"{len(colours)} colours")
            problems += [where + p for p in palette_problems(colours, n, transparent)]
            problems += [where + p for p in png_problems(scratch / "grad.quantised.png", colours, source)]
            first = (scratch / "grad.quantised.png").read_bytes()
            quantise(tool, scratch, "grad.png", [str(n)] + extra)
            if (scratch / "grad.quantised.png").read_bytes() != first:
                problems.append(where + "a second run gave other bytes")
    return problems + tonemill_problems(tonemill, scratch, scratch / "grad.quantised.pal",
                                        read_pal(scratch / "grad.quantised.pal"))


@case
def colour0_reserved(tool, tonemill, scratch):
    """--colour0 takes index 0 as the hardware shows that colour, with or
    without '#', on an opaque image too, and no opaque pixel takes it."""
    problems = []
    source = gradient_image(scratch / "grad.png")
    for given in ("ff00ff", "#FF00FF"):
        _, failed = quantise(tool, scratch, "grad.png", ["8", "--colour0", given])
        if failed:
            return failed
        colours = read_pal(scratch / "grad.quantised.pal")
        if reference.pack_colour(*colours[0]) != reference.pack_colour(255, 0, 255):
            problems.append(f"{given}: colour 0 is {colours[0]}")
        problems += palette_problems(colours, 8, True)
        problems += png_problems(scratch / "grad.quantised.png", colours, source)
        if 0 in list(Image.open(scratch / "grad.quantised.png").getdata()):
            problems.append(f"{given}: an opaque pixel takes index 0")
    return problems


@case
def large_palette_reduced(tool, tonemill, scratch):
    """A GIMP palette of 448 colours, which tonemill refuses, to 16 and 256;
    one of 7 (Warm_Colors) to 16 keeps its 7 nearest. Only the .pal is
    written."""
    problems = []
    random.seed(448)
    lines = ["GIMP Palette", "Name: Many", "#"]
    lines += ["%3d %3d %3d\tc%d" % (random.randrange(256), random.randrange(256), random.randrange(256), i)
              for i in range(448)]
    (scratch / "many.gpl").write_bytes(("\n".join(lines) + "\n").encode())
    for n in (16, 256):
        _, failed = quantise(tool, scratch, "many.gpl", [str(n)])
        if failed:
            return failed
        colours = read_pal(scratch / "many.quantised.pal")
        problems += [f"448 to {n}: " + p for p in palette_problems(colours, n, False)]
        problems += tonemill_problems(tonemill, scratch, scratch / "many.quantised.pal", colours)
    shutil.copy(WARM, scratch / "warm.gpl")
    result, failed = quantise(tool, scratch, "warm.gpl", ["16"])
    if failed:
        return failed
    colours = read_pal(scratch / "warm.quantised.pal")
    chosen = len(set(colours))
    if chosen > 7 or b"each at its nearest reachable colour" not in result.stdout:
        problems.append(f"Warm_Colors: {chosen} colours chosen, {result.stdout!r}")
    problems += palette_problems(colours, chosen, False)
    written = sorted(p.name for p in scratch.iterdir())
    if any(name.endswith(".quantised.png") for name in written):
        problems.append(f"a PNG was written for a palette: {written}")
    return problems


def tiled_problems(png: Path, pal_colours, source: Image.Image, tile, reserved, colours_per_palette):
    """A tiled result as another decoder reads it: PLTE the .pal's 256 colours;
    every pixel of a tile in one palette's block, 16p to 16p+C-1; with a
    reserved colour 0, one colour at 16p in every block, taken by exactly the
    transparent pixels, and tRNS making each 16p transparent when there are
    any."""
    problems = []
    image = Image.open(png)
    if image.mode != "P" or image.size != source.size:
        return [f"{png.name} is {image.mode} {image.size}"]
    plte = image.getpalette()[:3 * 256]
    if [tuple(plte[i:i + 3]) for i in range(0, len(plte), 3)] != pal_colours:
        problems.append("PLTE differs from the .pal")
    width, height = source.size
    indices = list(image.getdata())
    alphas = [a for (_, _, _, a) in source.convert("RGBA").getdata()]
    transparent = any(a < 128 for a in alphas)
    for top in range(0, height, tile[1]):
        for left in range(0, width, tile[0]):
            at = [(top + y) * width + left + x for y in range(tile[1]) for x in range(tile[0])]
            blocks = {indices[i] // 16 for i in at}
            if len(blocks) != 1 or any(indices[i] % 16 >= colours_per_palette for i in at):
                problems.append(f"tile at {left},{top} indexes {sorted({indices[i] for i in at})}")
                continue
            if reserved and any((alphas[i] < 128) != (indices[i] % 16 == 0) for i in at):
                problems.append(f"tile at {left},{top}: index 16p is not exactly its transparent pixels")
    if reserved and len({pal_colours[16 * p] for p in range(16)}) != 1:
        problems.append(f"colour 0 differs between blocks: {[pal_colours[16 * p] for p in range(16)]}")
    trns = image.info.get("transparency")
    if transparent:
        wanted = bytes(0 if i % 16 == 0 else 255 for i in range(241))
        if trns != wanted:
            problems.append(f"tRNS is {trns!r}, not each 16p transparent")
    elif trns is not None:
        problems.append("tRNS without transparent pixels")
    return problems


def summary_mean(stdout: bytes) -> float:
    """The mean on the report's last line, the quantised image's summary."""
    return float(re.search(rb"dE00 mean ([0-9.]+)", stdout.splitlines()[-1]).group(1))


@case
def tiles_packed_losslessly(tool, tonemill, scratch):
    """Four tiles whose snapped colour sets are {7,8}, {1,6,8}, {4,5,6} and
    {5,6,8} (first-fit-decreasing needs three palettes of four for them, two
    hold them: {1,6,7,8} and {4,5,6,8}), one with transparent pixels: in two
    palettes of five with colour 0 every pixel is shown exactly as its own
    colour (each is an entry's encoded colour); one palette cannot be
    lossless."""
    entries = [reference.pack_colour(*c) for c in ((250, 10, 10), (240, 200, 30), (30, 160, 40), (90, 20, 140),
                                                   (20, 30, 220), (200, 200, 200), (60, 60, 60), (120, 240, 250))]
    colours = [shown_colour(e) for e in entries]
    sets = [(7, 8), (1, 6, 8), (4, 5, 6), (5, 6, 8)]
    source = Image.new("RGBA", (32, 8))
    for t, members in enumerate(sets):
        for y in range(8):
            for x in range(8):
                clear = t == 1 and (x + y) % 5 == 0
                colour = colours[members[(x * 3 + y) % len(members)] - 1]
                source.putpixel((t * 8 + x, y), (0, 0, 0, 0) if clear else colour + (255,))
    source.save(scratch / "tiles.png")
    result, problems = quantise(tool, scratch, "tiles.png", ["2x5"])
    if problems:
        return problems
    if b"4 tiles' colour sets in 2 palettes of 5" not in result.stdout or \
            b"each at its nearest reachable colour" not in result.stdout:
        problems.append(f"not packed losslessly in two: {result.stdout!r}")
    pal = read_pal(scratch / "tiles.quantised.pal")
    problems += tiled_problems(scratch / "tiles.quantised.png", pal, source, (8, 8), True, 5)
    for p in range(2):
        problems += [f"palette {p}: " + q for q in palette_problems(pal[16 * p:16 * p + 16], 5, True)]
    indices = list(Image.open(scratch / "tiles.quantised.png").getdata())
    for i, (r, g, b, a) in enumerate(source.getdata()):
        if a >= 128 and shown_colour(reference.pack_colour(*pal[indices[i]])) != (r, g, b):
            problems.append(f"pixel {i} {(r, g, b)} is shown as {pal[indices[i]]}")
            break
    problems += tonemill_problems(tonemill, scratch, scratch / "tiles.quantised.pal", pal)
    result, failed = quantise(tool, scratch, "tiles.png", ["1x5"])
    if failed or b"quantised to 1 palette of 5 for 4 tiles" not in result.stdout:
        problems.append(f"one palette of five: {failed} {result.stdout if result else b''!r}")
    return problems


@case
def tiles_quantised(tool, tonemill, scratch):
    """The noisy gradient, with transparency, in four palettes of 16, plain and
    dithered, in 8x8 and 16x8 tiles, and opaque with --colour0: every tile in
    one block, colour 0 shared and reserved, twice the same bytes, and never a
    worse mean than one palette of 16."""
    problems = []
    for transparent in (True, False):
        source = gradient_image(scratch / "grad.png", transparent=transparent)
        single, failed = quantise(tool, scratch, "grad.png", ["16"])
        if failed:
            return failed
        for tile, extra in (((8, 8), []), ((8, 8), ["--dither"]), ((16, 8), ["--tile", "16x8"]),
                            ((8, 8), ["--colour0", "ff00ff"])):
            where = f"{extra} transparent={transparent}: "
            result, failed = quantise(tool, scratch, "grad.png", ["4x16"] + extra)
            if failed:
                return failed
            pal = read_pal(scratch / "grad.quantised.pal")
            reserved = transparent or "--colour0" in extra
            problems += [where + p for p in tiled_problems(scratch / "grad.quantised.png", pal, source, tile,
                                                           reserved, 16)]
            if "--colour0" in extra and reference.pack_colour(*pal[0]) != reference.pack_colour(255, 0, 255):
                problems.append(where + f"colour 0 is {pal[0]}")
            if not extra and summary_mean(result.stdout) > summary_mean(single.stdout):
                problems.append(where + f"worse than one palette: {result.stdout!r} {single.stdout!r}")
            first = (scratch / "grad.quantised.png").read_bytes()
            quantise(tool, scratch, "grad.png", ["4x16"] + extra)
            if (scratch / "grad.quantised.png").read_bytes() != first:
                problems.append(where + "a second run gave other bytes")
    return problems + tonemill_problems(tonemill, scratch, scratch / "grad.quantised.pal",
                                        read_pal(scratch / "grad.quantised.pal"))


@case
def bad_input_writes_nothing(tool, tonemill, scratch):
    """Each bad input is refused with its status and a message naming the
    file or option, and an earlier output stays as it was."""
    shutil.copy(SPRITE, scratch / "hero.png")
    png = SPRITE.read_bytes()
    (scratch / "broken.png").write_bytes(png[:len(png) // 2])
    (scratch / "sky.yuv").write_bytes(b"const u16 sky_pal[] = { 0x88 };\r\n")
    (scratch / "hero.quantised.pal").write_bytes(b"earlier")
    shutil.copy(WARM, scratch / "warm.gpl")
    Image.new("RGBA", (20, 16)).save(scratch / "odd.png")
    table = [
        (["--quantise", "1", "hero.png"], 2, "--quantise"),
        (["--quantise", "257", "hero.png"], 2, "--quantise"),
        (["--quantise", "16.0", "hero.png"], 2, "--quantise"),
        (["--quantise", "x", "hero.png"], 2, "--quantise"),
        (["--quantise", "16", "--colour0", "12345", "hero.png"], 2, "--colour0"),
        (["--quantise", "16", "--colour0", "#gg0000", "hero.png"], 2, "--colour0"),
        (["--quantise", "16", "--fit", "hero.png"], 2, "--fit"),
        (["--dither", "hero.png"], 2, "--quantise"),
        (["--quantise", "17x16", "hero.png"], 2, "--quantise"),
        (["--quantise", "16x17", "hero.png"], 2, "--quantise"),
        (["--quantise", "0x4", "hero.png"], 2, "--quantise"),
        (["--quantise", "4x1", "hero.png"], 2, "--quantise"),
        (["--quantise", "4x", "hero.png"], 2, "--quantise"),
        (["--quantise", "4x4x4", "hero.png"], 2, "--quantise"),
        (["--quantise", "4x16", "--tile", "8", "hero.png"], 2, "--tile"),
        (["--quantise", "4x16", "--tile", "0x8", "hero.png"], 2, "--tile"),
        (["--quantise", "4x16", "--tile", "8x-8", "hero.png"], 2, "--tile"),
        (["--quantise", "16", "--tile", "8x8", "hero.png"], 2, "--tile"),
        (["--tile", "8x8", "hero.png"], 2, "--quantise"),
        (["--quantise", "4x16", "warm.gpl"], 2, "warm.gpl: --quantise PxC takes an image"),
        (["--quantise", "4x16", "odd.png"], 1, "odd.png: 20 x 16 pixels is not a whole number of 8 x 8 tiles"),
        (["--quantise", "4x16", "--tile", "5x4", "hero.png"], 1, "hero.png: "),
        (["--quantise", "16", "sky.yuv"], 2, "sky.yuv: --quantise takes an image or a palette"),
        (["--quantise", "16", "broken.png"], 1, "broken.png: broken PNG image"),
        (["--quantise", "16", "missing.png"], 1, "missing.png:"),
    ]
    problems = []
    before = sorted(p.name for p in scratch.iterdir())
    for args, status, message in table:
        result = tool.run(args, scratch)
        if result.returncode != status or message.encode() not in result.stderr:
            problems.append(f"{args}: status {result.returncode}, {result.stderr!r}")
        if sorted(p.name for p in scratch.iterdir()) != before:
            problems.append(f"{args} wrote {sorted(p.name for p in scratch.iterdir())}")
    if (scratch / "hero.quantised.pal").read_bytes() != b"earlier":
        problems.append("an earlier output changed")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True, help="tonemill-preview")
    parser.add_argument("--tonemill", required=True, help="tonemill")
    parser.add_argument("--launcher", default="", help="a command that runs the tools, its words joined by commas")
    options = parser.parse_args()
    launcher = [word for word in options.launcher.split(",") if word]
    tool, tonemill = Tool(options.tool, launcher), Tool(options.tonemill, launcher)
    failed = 0
    for run in CASES:
        scratch = Path(tempfile.mkdtemp(prefix="tonemill-quantise-"))
        try:
            problems = run(tool, tonemill, scratch)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
        print(("FAIL " if problems else "ok   ") + run.__name__)
        for problem in problems:
            print("  " + problem)
        failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
