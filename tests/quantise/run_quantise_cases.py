#!/usr/bin/env python3
"""Runs `tonemill-preview --quantise` end to end: the quantised PNG read back by
Pillow, its PLTE against STEM.quantised.pal, the palette converted by tonemill,
transparency and --colour0, a palette of 448 colours, and every bad input with
nothing written.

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


@case
def bad_input_writes_nothing(tool, tonemill, scratch):
    """Each bad input is refused with its status and a message naming the
    file or option, and an earlier output stays as it was."""
    shutil.copy(SPRITE, scratch / "hero.png")
    png = SPRITE.read_bytes()
    (scratch / "broken.png").write_bytes(png[:len(png) // 2])
    (scratch / "sky.yuv").write_bytes(b"const u16 sky_pal[] = { 0x88 };\r\n")
    (scratch / "hero.quantised.pal").write_bytes(b"earlier")
    table = [
        (["--quantise", "1", "hero.png"], 2, "--quantise"),
        (["--quantise", "257", "hero.png"], 2, "--quantise"),
        (["--quantise", "16.0", "hero.png"], 2, "--quantise"),
        (["--quantise", "x", "hero.png"], 2, "--quantise"),
        (["--quantise", "16", "--colour0", "12345", "hero.png"], 2, "--colour0"),
        (["--quantise", "16", "--colour0", "#gg0000", "hero.png"], 2, "--colour0"),
        (["--quantise", "16", "--fit", "hero.png"], 2, "--fit"),
        (["--dither", "hero.png"], 2, "--quantise"),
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
