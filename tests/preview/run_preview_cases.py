#!/usr/bin/env python3
"""Runs the built tonemill-preview end to end on real palettes, an array file,
the sprite fixture and a palette with a known merge, then on every kind of
faulty input.

Expected values never come from the program: entries from tests/e2e/reference.py
(tonemill's packing in exact arithmetic, and its palette reading rules), encoded
colours from tests/e2e/decode_reference.py (the inverse matrix in exact
rationals). Output images are read back with the small PNG reader below.

    python3 tests/preview/run_preview_cases.py --tool build/tonemill-preview [--launcher wine] [--only NAME]
"""
import errno
import os
import re
import shutil
import sys
import tempfile
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(HERE))

import decode_reference  # noqa: E402
import make_sprite  # noqa: E402
import reference  # noqa: E402
from harness import run_suite  # noqa: E402

PALETTES = [ROOT / "examples" / "dusk.pal", ROOT / "examples" / "harbour.pal"] + [
    ROOT / "tests" / "e2e" / "cases" / f"wild-{name}" / "in" / f"{name}.pal"
    for name in ("arne16-grafx2", "bulbasaur-normal", "db16-graphicsgale")]
PRIMER = ROOT / "tests" / "e2e" / "cases" / "wild-primer" / "in" / "primer.pal"
SPRITE = HERE / "fixtures" / "sprite.png"

COUNT_MESSAGE = "colours; tonemill takes 16 or 256; --pad fills it up"
LEFT_AS_THEY_WERE = "; its outputs are left as they were"
UNKNOWN_MESSAGE = "not a JASC-PAL palette, an array file or a PNG image"
CELL = 32

CASES = []


def case(function):
    CASES.append((function.__name__, None, function))
    return function


def case_on(platform):
    """A case for one platform only ("posix" or "windows")."""
    def register(function):
        CASES.append((function.__name__, platform, function))
        return function
    return register


def with_reasons(tool, message):
    """The message with each {ENAME} as the system's words on POSIX; on Windows,
    where the words come from the system's message table, the message up to the
    first reason."""
    if tool.windows:
        return message.split("{")[0]
    return re.sub(r"\{(E[A-Z]+)\}", lambda m: os.strerror(getattr(errno, m.group(1))), message)


# ----------------------------------------------------------------- reference

def palette_colours(data: bytes):
    """The colours tonemill reads from a palette it accepts: missing lines are black."""
    lines = reference.text_lines(data)
    count = reference.count_of(lines[2])
    assert count in (16, 256)
    return [reference.split_colour_line(lines[3 + i]) if 3 + i < len(lines) else (0, 0, 0) for i in range(count)]


def clamp(colour):
    return tuple(min(max(c, 0), 255) for c in colour)


def encoded(colour):
    return decode_reference.decode(reference.pack_colour(*colour))


def jasc(colours) -> bytes:
    return b"JASC-PAL\r\n0100\r\n%d\r\n" % len(colours) + b"".join(b"%d %d %d\r\n" % c for c in colours)


def merges(colours):
    """{entry: [indices]} for every entry that two or more different colours pack to."""
    groups = {}
    for index, colour in enumerate(colours):
        groups.setdefault(reference.pack_colour(*colour), []).append(index)
    return {entry: indices for entry, indices in groups.items() if len({colours[i] for i in indices}) > 1}


def merge_line(entry, indices):
    return "colours " + ", ".join(map(str, indices)) + " become 0x%04X" % entry


# ---------------------------------------------------------------- PNG reader

def read_png(data: bytes):
    """(width, height, rows of (r, g, b, a)) of an 8-bit RGB or RGBA, non-interlaced PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    at, idat, header = 8, b"", None
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        assert zlib.crc32(kind + body) == int.from_bytes(data[at + 8 + length:at + 12 + length], "big"), "bad CRC"
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height = int.from_bytes(header[0:4], "big"), int.from_bytes(header[4:8], "big")
    depth, colour_type, interlace = header[8], header[9], header[12]
    assert depth == 8 and colour_type in (2, 6) and interlace == 0, f"unexpected PNG form {header.hex()}"
    channels = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(stride):
            a = row[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                row[x] = (row[x] + a) & 255
            elif kind == 2:
                row[x] = (row[x] + b) & 255
            elif kind == 3:
                row[x] = (row[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(row[x:x + channels]) + ((255,) if channels == 3 else ()) for x in range(0, stride, channels)])
        previous = row
    return width, height, rows


# ------------------------------------------------------------------ checking

def run(tool, args, cwd, **options):
    result = tool.run(args, cwd, **options)
    result.out = (result.stdout or b"").decode("utf-8", "replace")
    result.err = result.stderr.decode("utf-8", "replace").replace("\r\n", "\n")
    return result


def names_in(directory: Path):
    return sorted(str(p.relative_to(directory)).replace(os.sep, "/") for p in directory.rglob("*") if p.is_file())


def check_status(result, status, problems, stdout_empty=False):
    if result.returncode != status:
        problems.append(f"status {result.returncode}, expected {status}; stderr: {result.err!r}")
    if status == 0 and result.err:
        problems.append(f"standard error not empty: {result.err!r}")
    if stdout_empty and result.out:
        problems.append(f"standard output not empty: {result.out!r}")


TABLE_ROW = re.compile(r"^ *(\d+) +(-?\d+) +(-?\d+) +(-?\d+) +0x([0-9A-F]{4}) +(\d+) +(\d+) +(\d+) +(\d+\.\d\d)$")


def check_palette_outputs(directory: Path, stem: str, colours, problems, cell=CELL, from_array=False):
    """The encoded palette's bytes and the swatch sheet's cell centres and marks."""
    entries = [reference.pack_colour(*c) for c in colours] if not from_array else list(colours)
    encoded_colours = [decode_reference.decode(e) for e in entries]
    upper = encoded_colours if from_array else [clamp(c) for c in colours]
    marked = set() if from_array else {i for group in merges(colours).values() for i in group}

    encoded_path = directory / f"{stem}.encoded.pal"
    if not encoded_path.is_file() or encoded_path.read_bytes() != jasc(encoded_colours):
        problems.append(f"{encoded_path.name} differs from the expected encoded palette")
    sheet = directory / f"{stem}.preview.png"
    if not sheet.is_file():
        problems.append(f"no {sheet.name}")
        return
    width, height, pixels = read_png(sheet.read_bytes())
    rows = (len(entries) + 15) // 16
    if (width, height) != (16 * cell, rows * cell):
        problems.append(f"{sheet.name} is {width} x {height}, expected {16 * cell} x {rows * cell}")
        return
    frame = cell // 8
    for i in range(rows * 16):
        left, top = (i % 16) * cell, (i // 16) * cell
        middle = left + cell // 2
        got_upper, got_lower = pixels[top + cell // 4][middle], pixels[top + 3 * cell // 4][middle]
        if i >= len(entries):
            if got_upper[3] != 0 or got_lower[3] != 0:
                problems.append(f"cell {i} past the end is not transparent")
            continue
        if got_upper != upper[i] + (255,) or got_lower != encoded_colours[i] + (255,):
            problems.append(f"cell {i}: {got_upper[:3]} over {got_lower[:3]}, expected {upper[i]} over "
                            f"{encoded_colours[i]}")
        # The frame: black and white only, both present, on a marked cell;
        # the plain colour to the edge otherwise.
        band = {pixels[top + y][left + x][:3] for y in range(cell) for x in range(frame)}
        if i in marked and band != {(0, 0, 0), (255, 255, 255)}:
            problems.append(f"cell {i} merged but its edge shows {sorted(band)}")
        if i not in marked and pixels[top][left][:3] != upper[i]:
            problems.append(f"cell {i} not merged but its corner is {pixels[top][left][:3]}")


def check_palette_report(out: str, name: str, colours, problems, quiet=False):
    """The table's rows, the summary's counts and the merge lines."""
    lines = out.splitlines()
    entries = [reference.pack_colour(*c) for c in colours]
    groups = merges(colours)
    expected_merges = [merge_line(e, groups[e]) for e in sorted(groups, key=lambda e: groups[e][0])]
    summary = f"{name}: {len(colours)} colours, {len(set(entries))} distinct entries, dE00 mean "
    table = [] if quiet else lines[1:1 + len(colours)]
    if not quiet and (not lines or not lines[0].startswith("index  colour")):
        problems.append("no table header")
    for i, line in enumerate(table):
        match = TABLE_ROW.match(line)
        expected = (i,) + colours[i] + (entries[i],) + decode_reference.decode(entries[i])
        got = match and tuple(int(g) for g in match.groups()[:4]) + (int(match.group(5), 16),) + tuple(
            int(g) for g in match.groups()[5:8])
        if got != expected:
            problems.append(f"table row {line!r}, expected {expected}")
        elif clamp(colours[i]) == decode_reference.decode(entries[i]) and match.group(9) != "0.00":
            problems.append(f"table row {line!r}: the same colour differs")
    rest = lines[len(table) + (0 if quiet else 1):]
    if not rest or not rest[0].startswith(summary):
        problems.append(f"summary {rest[:1]}, expected it to start {summary!r}")
    if rest[1:] != expected_merges:
        problems.append(f"merge lines {rest[1:]}, expected {expected_merges}")


# --------------------------------------------------------------------- cases

@case
def real_palettes(tool, scratch):
    problems = []
    for palette in PALETTES:
        shutil.copyfile(palette, scratch / palette.name)
        result = run(tool, [palette.name], scratch)
        check_status(result, 0, problems)
        colours = palette_colours(palette.read_bytes())
        check_palette_report(result.out, palette.name, colours, problems)
        check_palette_outputs(scratch, palette.stem, colours, problems)
    expected = sorted([p.name for p in PALETTES] + [f"{p.stem}.encoded.pal" for p in PALETTES] +
                      [f"{p.stem}.preview.png" for p in PALETTES])
    if names_in(scratch) != expected:
        problems.append(f"files {names_in(scratch)}, expected {expected}")
    return problems


@case
def known_merge(tool, scratch):
    # 255 0 0 and 248 3 0 both pack to 0x4C5F; 10 10 10 twice is no merge;
    # 0 0 0 and 1 0 0 both pack to 0x0088.
    colours = [(20, 20, 20), (10, 10, 10), (10, 10, 10), (255, 0, 0), (0, 0, 0), (50, 60, 70), (1, 0, 0),
               (248, 3, 0)] + [(16 * i, 255 - 16 * i, 100) for i in range(8)]
    assert reference.pack_colour(255, 0, 0) == reference.pack_colour(248, 3, 0) == 0x4C5F
    assert reference.pack_colour(0, 0, 0) == reference.pack_colour(1, 0, 0) == 0x0088
    (scratch / "merge.pal").write_bytes(jasc(colours))
    problems = []
    result = run(tool, ["merge.pal"], scratch)
    check_status(result, 0, problems)
    check_palette_report(result.out, "merge.pal", colours, problems)
    check_palette_outputs(scratch, "merge", colours, problems)
    if "colours 3, 7 become 0x4C5F" not in result.out.splitlines():
        problems.append("no line for colours 3 and 7")

    # --check refuses the palette, -q leaves the table out, --cell sizes the sheet.
    result = run(tool, ["--check", "-q", "--cell", "8", "merge.pal"], scratch)
    check_status(result, 3, problems)
    check_palette_report(result.out, "merge.pal", colours, problems, quiet=True)
    check_palette_outputs(scratch, "merge", colours, problems, cell=8)
    # A palette without merges passes the check.
    shutil.copyfile(PALETTES[0], scratch / "dusk.pal")
    result = run(tool, ["--check", "-q", "dusk.pal"], scratch)
    check_status(result, 0, problems)
    return problems


@case
def array_files(tool, scratch):
    problems = []
    # tonemill's own array file of the dusk palette gives the dusk palette's
    # encoded colours.
    shutil.copyfile(ROOT / "examples" / "dusk.yuv", scratch / "dusk.yuv")
    result = run(tool, ["dusk.yuv"], scratch)
    check_status(result, 0, problems)
    entries = [reference.pack_colour(*c) for c in palette_colours((ROOT / "examples" / "dusk.pal").read_bytes())]
    check_palette_outputs(scratch, "dusk", entries, problems, from_array=True)
    if not result.out.endswith("dusk.yuv: 16 entries, 16 distinct\n"):
        problems.append(f"array summary: {result.out.splitlines()[-1:]}")

    # Twenty entries, decimal and hexadecimal, odd blanks and line ends: a
    # second row of swatches, four cells of it filled.
    entries = [0x88, 0x4C5F, 65535, 0, 0x1234, 4660] + [0x1000 * i + 0x9A for i in range(14)]
    text = "const u16 odd_pal[] =\r\n{ " + ",\n\t".join(
        ("0x%x" % e if i % 2 else "%d" % e) for i, e in enumerate(entries)) + " ,\r\n};\r\n"
    (scratch / "odd.h").write_bytes(text.encode())
    result = run(tool, ["-o", "made/here", "odd.h"], scratch)
    check_status(result, 0, problems)
    check_palette_outputs(scratch / "made" / "here", "odd", entries, problems, from_array=True)
    return problems


@case
def sprite_image(tool, scratch):
    problems = []
    shutil.copyfile(SPRITE, scratch / "sprite.png")
    if SPRITE.read_bytes() != make_sprite.sprite_png():
        problems.append("the sprite fixture differs from what make_sprite.py writes")
    result = run(tool, ["sprite.png"], scratch)
    check_status(result, 0, problems)
    grid = make_sprite.indices()
    colours = {make_sprite.PALETTE[i] for row in grid for i in row}
    after = {encoded(c) for c in colours}
    expected = f"sprite.png: 16 x 16 pixels, {len(colours)} distinct colours become {len(after)}, largest dE00 "
    if not result.out.startswith(expected):
        problems.append(f"summary {result.out!r}, expected it to start {expected!r}")
    width, height, pixels = read_png((scratch / "sprite.preview.png").read_bytes())
    for y, row in enumerate(grid):
        for x, index in enumerate(row):
            want = encoded(make_sprite.PALETTE[index]) + (make_sprite.ALPHA[index],)
            if (width, height) != (16, 16) or pixels[y][x] != want:
                problems.append(f"pixel {x},{y}: {pixels[y][x] if (width, height) == (16, 16) else '?'}, "
                                f"expected {want}")
    return problems


@case
def deep_grey_image(tool, scratch):
    # 16-bit grey with alpha; samples of the form 0xXYXY come down to 0xXY
    # whichever way 16 bits are cut to 8.
    samples = [(0x0000, 0xFFFF), (0x8080, 0xFFFF), (0xC3C3, 0x4040), (0xFFFF, 0x0000)]
    row = b"".join(g.to_bytes(2, "big") + a.to_bytes(2, "big") for g, a in samples)
    (scratch / "deep").write_bytes(make_sprite.png_file(4, 1, 16, 4, [row]))
    problems = []
    result = run(tool, ["deep"], scratch)
    check_status(result, 0, problems)
    _, _, pixels = read_png((scratch / "deep.preview.png").read_bytes())
    want = [encoded((g >> 8,) * 3) + (a >> 8,) for g, a in samples]
    if pixels[0] != want:
        problems.append(f"pixels {pixels[0]}, expected {want}")
    return problems


@case
def existing_outputs_are_replaced(tool, scratch):
    shutil.copyfile(PALETTES[0], scratch / "dusk.pal")
    (scratch / "dusk.encoded.pal").write_bytes(b"old")
    (scratch / "dusk.preview.png").write_bytes(b"old" * 10000)
    problems = []
    check_status(run(tool, ["-q", "dusk.pal"], scratch), 0, problems)
    check_palette_outputs(scratch, "dusk", palette_colours(PALETTES[0].read_bytes()), problems)
    if names_in(scratch) != ["dusk.encoded.pal", "dusk.pal", "dusk.preview.png"]:
        problems.append(f"files {names_in(scratch)}")
    return problems


def fifteen_colours():
    return b"JASC-PAL\r\n0100\r\n15\r\n" + b"1 2 3\r\n" * 15


ERROR_ROWS = [
    # name, input bytes (None: no file, "dir": a directory, "huge": a sparse file of 2**30 + 1 bytes),
    # arguments, status, message after "tonemill-preview: "
    ("missing file", None, ["missing.pal"], 1, "missing.pal: {ENOENT}"),
    ("a directory", "dir", ["sub"], 1, "sub: is a directory"),
    ("a file over 1 GiB", "huge", ["huge.yuv"], 1,
     "huge.yuv: the file has 1073741825 bytes, more than the 1073741824 the preview takes"),
    ("plain text", b"hello, world\r\n", ["notes.md"], 1, f"notes.md: {UNKNOWN_MESSAGE}"),
    ("plain text named as a Paint.NET palette", b"hello, world\r\n", ["notes.txt"], 1,
     'notes.txt: line 1: "hello, world" is neither a ; comment nor a colour of 8 hex digits (AARRGGBB)'),
    ("empty file", b"", ["empty"], 1, f"empty: {UNKNOWN_MESSAGE}"),
    ("empty .pal file", b"", ["empty.pal"], 1, "empty.pal: an empty file, not a palette"),
    ("fifteen colours", fifteen_colours(), ["fifteen.pal"], 1, f"fifteen.pal: 15 {COUNT_MESSAGE}"),
    ("eight colours from the wild", PRIMER.read_bytes(), ["primer.pal"], 1, f"primer.pal: 8 {COUNT_MESSAGE}"),
    ("three hundred colours", b"JASC-PAL\r\n0100\r\n300\r\n", ["many.pal"], 1,
     "many.pal: 300 colours; tonemill takes 16 or 256\n"),
    ("a count that --pad cannot fill", b"JASC-PAL\r\n0100\r\n-3\r\n", ["--pad", "minus.pal"], 1,
     "minus.pal: Only 16 or 256 color palettes are supported"),
    ("broken PNG", SPRITE.read_bytes()[:60], ["broken.png"], 1, "broken.png: broken PNG image: "),
    ("PNG with a bad checksum", SPRITE.read_bytes()[:29] + bytes([SPRITE.read_bytes()[29] ^ 0xFF]) +
     SPRITE.read_bytes()[30:], ["crc.png"], 1, "crc.png: broken PNG image: "),
    ("huge PNG header", make_sprite.png_file(100000, 100000, 8, 2, [b""]), ["huge.png"], 1,
     "huge.png: the image is wider or higher than the 32768 pixels the preview takes"),
    ("bad array line", b"const u16 x_pal[] = {\r\n0x88,\r\n0x1G88 };\r\n", ["bad.yuv"], 1,
     'bad.yuv: line 3: entry "0x1G88" is not a number in hexadecimal (0x...) or decimal'),
    ("array entry too large", b"const u16 x_pal[] = { 0x88,\n\n 70000 };", ["big.yuv"], 1,
     'big.yuv: line 3: entry "70000" is larger than 0xFFFF'),
    ("bad option", b"", ["--colour", "x.pal"], 2, "The following argument was not expected: --colour"),
    ("bad option with an escape", b"", ["--x\x1b[31mRED", "x.pal"], 2,
     "The following argument was not expected: --x\\033[31mRED\n"),
    ("no input", None, [], 2, "INPUT is required"),
    ("name too long", None, ["n" * 300 + ".pal"], 1, "n" * 300 + ".pal: {ENAMETOOLONG}"),
    ("cell too small", None, ["--cell", "4", "x.pal"], 2, "--cell: 4 is not a whole number from 8 to 512\n"),
    ("cell too large", None, ["--cell", "1024", "x.pal"], 2, "--cell: 1024 is not a whole number from 8 to 512\n"),
    ("cell in hexadecimal", None, ["--cell", "0x20", "x.pal"], 2, "--cell: 0x20 is not a whole number from 8 to 512\n"),
    ("cell not a number", None, ["--cell", "abc", "x.pal"], 2, "--cell: abc is not a whole number from 8 to 512\n"),
    ("cell negative", None, ["--cell", "-8", "x.pal"], 2, "--cell: -8 is not a whole number from 8 to 512\n"),
]


@case
def error_rows(tool, scratch):
    problems = []
    for name, data, args, status, message in ERROR_ROWS:
        with tempfile.TemporaryDirectory(dir=scratch) as row_directory:
            row = Path(row_directory)
            path = row / (args[-1] if args else "none")
            if data == "dir":
                path.mkdir()
            elif data == "huge":
                with open(path, "wb") as huge:
                    huge.truncate(2**30 + 1)
            elif data is not None:
                path.write_bytes(data)
            before = names_in(row)
            result = run(tool, args, row)
            row_problems = []
            check_status(result, status, row_problems, stdout_empty=status == 1)
            message = with_reasons(tool, message)
            first = result.err.splitlines(keepends=True)[0] if result.err else ""
            if not first.startswith("tonemill-preview: " + message):
                row_problems.append(f"stderr {result.err!r}, expected it to start 'tonemill-preview: {message}'")
            if names_in(row) != before:
                row_problems.append(f"files left: {sorted(set(names_in(row)) - set(before))}")
            problems += [f"{name}: {p}" for p in row_problems]
    return problems


@case
def other_inputs_go_on_after_a_failure(tool, scratch):
    shutil.copyfile(PALETTES[0], scratch / "dusk.pal")
    shutil.copyfile(SPRITE, scratch / "sprite.png")
    problems = []
    result = run(tool, ["-q", "missing.pal", "dusk.pal", "sprite.png"], scratch)
    check_status(result, 1, problems)
    if not result.err.startswith(with_reasons(tool, "tonemill-preview: missing.pal: {ENOENT}")):
        problems.append(f"stderr {result.err!r}")
    if [line.split(":")[0] for line in result.out.splitlines()] != ["dusk.pal", "sprite.png"]:
        problems.append(f"stdout {result.out!r}")
    if names_in(scratch) != ["dusk.encoded.pal", "dusk.pal", "dusk.preview.png", "sprite.png", "sprite.preview.png"]:
        problems.append(f"files {names_in(scratch)}")
    return problems


@case
def outputs_that_cannot_be_written(tool, scratch):
    shutil.copyfile(PALETTES[0], scratch / "dusk.pal")
    (scratch / "dusk.preview.png").mkdir()
    (scratch / "taken").write_bytes(b"a file")
    problems = []
    # A directory where the swatch sheet belongs: neither output is written.
    result = run(tool, ["dusk.pal"], scratch)
    check_status(result, 1, problems, stdout_empty=True)
    if not result.err.startswith("tonemill-preview: dusk.pal: cannot write dusk.preview.png"):
        problems.append(f"stderr {result.err!r}")
    # An output directory that cannot be made.
    result = run(tool, ["-o", "taken/out", "dusk.pal"], scratch)
    check_status(result, 1, problems, stdout_empty=True)
    if not result.err.startswith(with_reasons(tool, "tonemill-preview: taken/out: cannot make the directory: {ENOTDIR}")):
        problems.append(f"stderr {result.err!r}")
    if names_in(scratch) != ["dusk.pal", "taken"]:
        problems.append(f"files {names_in(scratch)}")
    return problems


def skipped(name, reason):
    """A case that cannot run here says why and passes."""
    print(f"note: {name} skipped: {reason}")
    return []


def old_outputs(directory: Path, stem="dusk"):
    """Outputs of an earlier run, each with bytes of its own; (name: bytes)."""
    old = {f"{stem}.encoded.pal": b"old palette", f"{stem}.preview.png": b"old sheet", f"{stem}.fitted.pal": b"old fit"}
    for name, data in old.items():
        (directory / name).write_bytes(data)
    return old


def check_left_as_they_were(directory: Path, files, problems):
    """Every file as it was, and nothing else: no temporary file, no new output."""
    for name, data in files.items():
        if (directory / name).read_bytes() != data:
            problems.append(f"{name} changed")
    if names_in(directory) != sorted(files):
        problems.append(f"files {names_in(directory)}, expected {sorted(files)}")


def as_nobody():
    os.setgroups([])
    os.setgid(65534)
    os.setuid(65534)


@case_on("posix")
def a_foreign_output_keeps_every_output(tool, scratch):
    # In a directory with the sticky bit, the swatch sheet belongs to another
    # user: the run may not move it, and the encoded palette, which it may
    # move, must not be replaced alone. The outputs are replaced in the order
    # encoded, sheet, fitted, so the encoded palette is already aside when the
    # sheet is refused.
    if os.geteuid() != 0:
        return skipped("a_foreign_output_keeps_every_output", "needs root to act as two users")
    if run(tool, ["--version"], scratch, preexec_fn=as_nobody).returncode != 0:
        return skipped("a_foreign_output_keeps_every_output", "the user nobody cannot run the tool from here")
    os.chmod(scratch, 0o755)
    shared = scratch / "shared"
    shared.mkdir()
    os.chmod(shared, 0o1777)
    shutil.copyfile(PALETTES[0], shared / "dusk.pal")
    files = {"dusk.pal": PALETTES[0].read_bytes(), **old_outputs(shared)}
    for name in files:
        if name != "dusk.preview.png":
            os.chown(shared / name, 65534, 65534)
    problems = []
    result = run(tool, ["-q", "--fit", "dusk.pal"], shared, preexec_fn=as_nobody)
    check_status(result, 1, problems, stdout_empty=True)
    expected = (f"tonemill-preview: dusk.pal: cannot write dusk.preview.png: {os.strerror(errno.EPERM)}"
                f"{LEFT_AS_THEY_WERE}\n")
    if result.err != expected:
        problems.append(f"stderr {result.err!r}, expected {expected!r}")
    check_left_as_they_were(shared, files, problems)
    return problems


@case_on("windows")
def a_read_only_output_keeps_every_output(tool, scratch):
    # Windows lets no file replace a read-only one (Wine shows a file without
    # write permission as read-only); the encoded palette, already aside when
    # the sheet is refused, comes back.
    shutil.copyfile(PALETTES[0], scratch / "dusk.pal")
    files = {"dusk.pal": PALETTES[0].read_bytes(), **old_outputs(scratch)}
    os.chmod(scratch / "dusk.preview.png", 0o444)
    problems = []
    result = run(tool, ["-q", "--fit", "dusk.pal"], scratch)
    os.chmod(scratch / "dusk.preview.png", 0o644)
    check_status(result, 1, problems, stdout_empty=True)
    if not (result.err.startswith("tonemill-preview: dusk.pal: cannot write dusk.preview.png: ") and
            result.err.endswith(LEFT_AS_THEY_WERE + "\n")):
        problems.append(f"stderr {result.err!r}")
    check_left_as_they_were(scratch, files, problems)
    return problems


@case
def a_disk_that_fills_between_two_outputs(tool, scratch):
    # A small file system of its own, filled to two pages: the encoded
    # palette fits, the swatch sheet (about 14 kB at --cell 512) does not.
    import subprocess
    full = scratch / "full"
    full.mkdir()
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tonemill-test", str(full)],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    if not mounted:
        return skipped("a_disk_that_fills_between_two_outputs", "may not mount a small file system here (needs root)")
    problems = []
    try:
        shutil.copyfile(PALETTES[0], full / "dusk.pal")
        files = {"dusk.pal": PALETTES[0].read_bytes(), **old_outputs(full)}
        space = os.statvfs(full)
        filler = space.f_bavail * space.f_frsize - 2 * space.f_frsize
        files["filler"] = bytes(filler)
        (full / "filler").write_bytes(files["filler"])
        result = run(tool, ["-q", "--fit", "--cell", "512", "dusk.pal"], full)
        check_status(result, 1, problems, stdout_empty=True)
        expected = with_reasons(tool, "tonemill-preview: dusk.pal: cannot write dusk.preview.png: {ENOSPC}")
        if not (result.err.startswith(expected) and result.err.endswith(LEFT_AS_THEY_WERE + "\n")):
            problems.append(f"stderr {result.err!r}, expected {expected!r} and what was left")
        check_left_as_they_were(full, files, problems)
    finally:
        subprocess.run(["umount", str(full)])
    return problems


@case_on("windows")
def names_that_differ_in_case_are_one_file_on_windows(tool, scratch):
    # hero.preview.png is not there yet, and Hero.png's sheet would be it.
    shutil.copyfile(SPRITE, scratch / "Hero.png")
    problems = []
    result = run(tool, ["-q", "Hero.png", "hero.preview.png"], scratch)
    check_status(result, 1, problems)
    expected = "tonemill-preview: Hero.png: its outputs would replace the input hero.preview.png\n"
    if not result.err.startswith(expected):
        problems.append(f"stderr {result.err!r}, expected it to start {expected!r}")
    if names_in(scratch) != ["Hero.png"]:
        problems.append(f"files {names_in(scratch)}")
    return problems


@case
def a_report_that_cannot_be_written(tool, scratch):
    # A full disk under standard output is an error; a reader that went away
    # is not, as with tonemill. The files are written either way.
    if not os.path.exists("/dev/full"):
        return skipped("a_report_that_cannot_be_written", "no /dev/full here")
    shutil.copyfile(PALETTES[0], scratch / "dusk.pal")
    problems = []
    with open("/dev/full", "wb") as full:
        result = run(tool, ["-q", "--fit", "dusk.pal"], scratch, stdout=full)
    check_status(result, 1, problems)
    expected = with_reasons(tool, "tonemill-preview: cannot write to standard output: {ENOSPC}\n")
    if not result.err.startswith(expected):
        problems.append(f"/dev/full: stderr {result.err!r}, expected {expected!r}")
    with open("/dev/full", "wb") as full:
        result = run(tool, ["--help"], scratch, stdout=full)
    check_status(result, 1, problems)
    if not result.err.startswith(expected):
        problems.append(f"--help to /dev/full: stderr {result.err!r}, expected {expected!r}")

    reader, writer = os.pipe()
    os.close(reader)
    try:
        result = run(tool, ["--fit", "dusk.pal"], scratch, stdout=writer)
    finally:
        os.close(writer)
    check_status(result, 0, problems)
    if names_in(scratch) != ["dusk.encoded.pal", "dusk.fitted.pal", "dusk.pal", "dusk.preview.png"]:
        problems.append(f"files {names_in(scratch)}")
    return problems


@case_on("posix")
def files_without_a_length(tool, scratch):
    # A pipe, a FIFO and a file of /proc open but have no length to read.
    import subprocess
    os.mkfifo(scratch / "fifo")
    problems = []
    piped = subprocess.run(tool.launcher + [tool.path, "/dev/stdin"], cwd=scratch, input=PALETTES[0].read_bytes(),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    if (piped.returncode, piped.stderr) != (1, b"tonemill-preview: /dev/stdin: not a regular file\n"):
        problems.append(f"/dev/stdin from a pipe: status {piped.returncode}, stderr {piped.stderr!r}")
    for name in ("fifo", "/proc/self/status"):
        result = run(tool, [name], scratch)
        check_status(result, 1, problems, stdout_empty=True)
        if result.err != f"tonemill-preview: {name}: not a regular file\n":
            problems.append(f"{name}: stderr {result.err!r}")
    return problems


@case_on("windows")
def devices_are_not_regular_files(tool, scratch):
    problems = []
    result = run(tool, ["NUL"], scratch)
    check_status(result, 1, problems, stdout_empty=True)
    if result.err != "tonemill-preview: NUL: not a regular file\n":
        problems.append(f"stderr {result.err!r}")
    return problems


def dusk_variant():
    """The dusk palette with its first colour changed: outputs that differ from dusk's."""
    colours = palette_colours(PALETTES[0].read_bytes())
    return [(1, 2, 3)] + colours[1:]


# name, files to make (path: bytes), arguments, the error lines, files whose
# bytes must stay, the output palettes expected (path: colours)
COLLISIONS = [
    ("one folder for two palettes of one name", {"s1/dusk.pal": "dusk", "s2/dusk.pal": "variant"},
     ["-o", "out", "s1/dusk.pal", "s2/dusk.pal"],
     ["s2/dusk.pal: its outputs would replace those of s1/dusk.pal"], [], {"out/dusk": "dusk"}),
    ("an image and a palette of one stem", {"sprite.png": "sprite", "sprite.pal": "dusk"},
     ["sprite.png", "sprite.pal"], ["sprite.pal: its outputs would replace those of sprite.png"], [], {}),
    ("a palette and its array file", {"dusk.pal": "dusk", "dusk.yuv": "array"}, ["dusk.pal", "dusk.yuv"],
     ["dusk.yuv: its outputs would replace those of dusk.pal"], [], {"dusk": "dusk"}),
    ("the user's own image named like an output", {"hero.png": "sprite", "hero.preview.png": "deep"},
     ["hero.png", "hero.preview.png"], ["hero.png: its outputs would replace the input hero.preview.png"],
     ["hero.preview.png"], {}),
    ("an input named like an output, not there yet", {"hero.png": "sprite"}, ["hero.png", "hero.preview.png"],
     ["hero.png: its outputs would replace the input hero.preview.png", "hero.preview.png: {ENOENT}"], [], {}),
    ("one palette by two spellings", {"s1/dusk.pal": "dusk"}, ["-o", "out", "s1/dusk.pal", "./s1/../s1/dusk.pal"],
     ["./s1/../s1/dusk.pal: its outputs would replace those of s1/dusk.pal"], [], {"out/dusk": "dusk"}),
    ("an output directory by two spellings", {"s1/dusk.pal": "dusk", "out/dusk.pal": "variant"},
     ["-o", "out", "s1/dusk.pal", "out/./dusk.pal"],
     ["out/./dusk.pal: its outputs would replace those of s1/dusk.pal"], [], {"out/dusk": "dusk"}),
]


@case
def outputs_that_collide(tool, scratch):
    sources = {"dusk": jasc(palette_colours(PALETTES[0].read_bytes())), "variant": jasc(dusk_variant()),
               "sprite": SPRITE.read_bytes(), "array": (ROOT / "examples" / "dusk.yuv").read_bytes(),
               "deep": make_sprite.png_file(1, 1, 8, 2, [b"\x01\x02\x03"])}
    colours = {"dusk": palette_colours(PALETTES[0].read_bytes()), "variant": dusk_variant()}
    problems = []
    for name, files, args, errors, kept, palettes in COLLISIONS:
        with tempfile.TemporaryDirectory(dir=scratch) as row_directory:
            row = Path(row_directory)
            for path, source in files.items():
                (row / path).parent.mkdir(parents=True, exist_ok=True)
                (row / path).write_bytes(sources[source])
            result = run(tool, ["-q"] + args, row)
            row_problems = []
            check_status(result, 1, row_problems)
            expected = "".join(f"tonemill-preview: {with_reasons(tool, line)}\n" for line in errors)
            if not (result.err == expected or tool.windows and result.err.startswith(expected.rstrip("\n"))):
                row_problems.append(f"stderr {result.err!r}, expected {expected!r}")
            for path in kept:
                if (row / path).read_bytes() != sources[files[path]]:
                    row_problems.append(f"{path} was replaced")
            for stem, source in palettes.items():
                sub_directory, _, base = stem.rpartition("/")
                check_palette_outputs(row / sub_directory, base, colours[source], row_problems)
            if "sprite.png" in files:
                _, _, pixels = read_png((row / "sprite.preview.png").read_bytes())
                if len(pixels) != 16:
                    row_problems.append("sprite.preview.png is not the image's preview")
            left = [n for n in names_in(row) if ".tonemill-" in n]
            if left:
                row_problems.append(f"files left: {left}")
            problems += [f"{name}: {p}" for p in row_problems]
    return problems


@case_on("posix")
def names_up_to_the_longest_are_written(tool, scratch):
    problems = []
    # The output's name is 255 bytes, the longest a name can be; one more and
    # the system's reason says so. Nothing else is left either way. (On
    # Windows the whole path is held to 259 bytes, which the unit test meets.)
    for stem_length, status in ((255 - 12, 0), (256 - 12, 1)):
        with tempfile.TemporaryDirectory(dir=scratch) as row_directory:
            row = Path(row_directory)
            palette = "s" * stem_length + ".pal"
            shutil.copyfile(PALETTES[0], row / palette)
            result = run(tool, ["-q", palette], row)
            check_status(result, status, problems)
            output = "s" * stem_length + ".encoded.pal"
            if status == 0:
                check_palette_outputs(row, "s" * stem_length, palette_colours(PALETTES[0].read_bytes()), problems)
            else:
                expected = with_reasons(tool, f"tonemill-preview: {palette}: cannot write {output}: {{ENAMETOOLONG}}")
                if not result.err.startswith(expected):
                    problems.append(f"stderr {result.err!r}, expected {expected!r}")
                if names_in(row) != [palette]:
                    problems.append(f"files {names_in(row)}")
    return problems


@case
def cell_sizes_in_decimal(tool, scratch):
    shutil.copyfile(PALETTES[0], scratch / "dusk.pal")
    problems = []
    for text, cell in (("017", 17), ("512", 512), ("8", 8)):
        check_status(run(tool, ["-q", "--cell", text, "dusk.pal"], scratch), 0, problems)
        width, height, _ = read_png((scratch / "dusk.preview.png").read_bytes())
        if (width, height) != (16 * cell, cell):
            problems.append(f"--cell {text}: {width} x {height}, expected {16 * cell} x {cell}")
    return problems


@case_on("posix")
def system_reasons(tool, scratch):
    import resource
    shutil.copyfile(PALETTES[0], scratch / "dusk.pal")
    shutil.copyfile(PALETTES[1], scratch / "harbour.pal")
    os.symlink("loop2", scratch / "loop1")
    os.symlink("loop1", scratch / "loop2")
    problems = []
    result = run(tool, ["loop1"], scratch)
    check_status(result, 1, problems)
    if result.err != f"tonemill-preview: loop1: {os.strerror(errno.ELOOP)}\n":
        problems.append(f"stderr {result.err!r}")
    # A directory that may not be searched; root searches any, so only others see it.
    if os.geteuid() != 0:
        (scratch / "locked").mkdir()
        shutil.copyfile(PALETTES[0], scratch / "locked" / "dusk.pal")
        os.chmod(scratch / "locked", 0)
        result = run(tool, ["locked/dusk.pal"], scratch)
        os.chmod(scratch / "locked", 0o755)
        shutil.rmtree(scratch / "locked")
        if result.err != f"tonemill-preview: locked/dusk.pal: {os.strerror(errno.EACCES)}\n":
            problems.append(f"stderr {result.err!r}")

    # Past the file-size limit the write fails, the process goes on and the
    # temporary file is removed.
    def no_file_bytes():
        resource.setrlimit(resource.RLIMIT_FSIZE, (0, resource.RLIM_INFINITY))
    result = run(tool, ["-q", "dusk.pal", "harbour.pal"], scratch, preexec_fn=no_file_bytes)
    check_status(result, 1, problems)
    expected = "".join(f"tonemill-preview: {name}.pal: cannot write {name}.encoded.pal: {os.strerror(errno.EFBIG)}"
                       f"{LEFT_AS_THEY_WERE}\n" for name in ("dusk", "harbour"))
    if result.err != expected:
        problems.append(f"stderr {result.err!r}, expected {expected!r}")
    if names_in(scratch) != ["dusk.pal", "harbour.pal"]:
        problems.append(f"files {names_in(scratch)}")
    return problems


@case_on("posix")
def names_shown_without_control_characters(tool, scratch):
    red = "e\x1b[31mred.pal"
    title = "t\x1b]0;x\x07.pal"
    shutil.copyfile(PALETTES[0], scratch / red)
    problems = []
    result = run(tool, ["-q", red, title], scratch)
    check_status(result, 1, problems)
    if not result.out.startswith("e\\033[31mred.pal: 16 colours"):
        problems.append(f"stdout {result.out!r}")
    if result.err != f"tonemill-preview: t\\033]0;x\\007.pal: {os.strerror(errno.ENOENT)}\n":
        problems.append(f"stderr {result.err!r}")
    # Every line of a fit names the palette the same way, a line end and a
    # byte that is not UTF-8 included.
    split = os.fsdecode(b"e\x1b[31mRED\nx\xff.pal")
    shutil.copyfile(PALETTES[0], scratch / split)
    result = run(tool, ["-q", "--fit", split], scratch)
    check_status(result, 0, problems)
    lines = result.out.splitlines()
    if len(lines) != 2 or not all(line.startswith("e\\033[31mRED\\012x\\377.pal: ") for line in lines):
        problems.append(f"stdout {result.out!r}")
    return problems


@case
def help_and_version(tool, scratch):
    problems = []
    result = run(tool, ["--help"], scratch)
    check_status(result, 0, problems)
    for option in ("-o", "-q", "--cell", "--check", "--fit", "--keep", "--version"):
        if option not in result.out:
            problems.append(f"--help does not name {option}")
    result = run(tool, ["--version"], scratch)
    check_status(result, 0, problems)
    # The version, one "name version (licence)" line per library built in
    # (scripts/test-package.sh checks them against the notices), the licence.
    lines = result.out.replace("\r\n", "\n").split("\n")
    if (not re.match(r"tonemill-preview \d+\.\d+\.\d+$", lines[0]) or lines[-1] != ""
            or not re.match(r"zlib \S+ \(Zlib\)$", lines[1])
            or not all(re.match(r".+ \S+ \([^()]+\)$", line) for line in lines[1:-2])
            or not lines[-2].startswith("tonemill is under the MIT licence")):
        problems.append(f"--version printed {result.out!r}")
    return problems


# ------------------------------------------------------------------- fitting

FIT_LINE = re.compile(r"^ *(\d+) +(-?\d+) +(-?\d+) +(-?\d+) +(\d+) +(\d+) +(\d+) +0x([0-9A-F]{4}) +(\d+\.\d\d) -> +(\d+\.\d\d)$")
FIT_SUMMARY = re.compile(r"^(.*): fitted (\d+) colours, dE00 mean (\d+\.\d\d) -> (\d+\.\d\d), largest (\d+\.\d\d) -> "
                         r"(\d+\.\d\d), (\d+) merged, (\d+) changed, (\d+) shown exactly$")


def read_jasc(data: bytes):
    """The colours of a palette the preview wrote: CR LF, version 0100, one "R G B" line each."""
    lines = data.split(b"\r\n")
    assert lines[:2] == [b"JASC-PAL", b"0100"] and lines[-1] == b"", "not the preview's JASC-PAL form"
    count = int(lines[2])
    assert len(lines) == 4 + count, "count and lines differ"
    return [tuple(int(x) for x in line.split(b" ")) for line in lines[3:3 + count]]


def check_fit(out: str, name: str, colours, fitted_path: Path, problems, kept=(), quiet=False):
    """STEM.fitted.pal and the fit's lines against the rules, with tonemill's
    packing in exact arithmetic: the fitted palette packs to distinct entries
    for distinct colours, copies share, kept colours keep their numbers, and
    the changed lines, counts and "shown exactly" agree with it."""
    if not fitted_path.is_file():
        problems.append(f"no {fitted_path.name}")
        return None
    try:
        fitted = read_jasc(fitted_path.read_bytes())
    except (AssertionError, ValueError) as error:
        problems.append(f"{fitted_path.name}: {error}")
        return None
    if len(fitted) != len(colours):
        problems.append(f"{fitted_path.name} has {len(fitted)} colours, expected {len(colours)}")
        return None
    entries = [reference.pack_colour(*c) for c in fitted]
    wanted = [clamp(c) for c in colours]
    entry_of = {}
    for i, (colour, entry) in enumerate(zip(wanted, entries)):
        if i in kept and fitted[i] != colours[i]:
            problems.append(f"kept colour {i} became {fitted[i]}")
        if i not in kept and clamp(fitted[i]) != fitted[i]:
            problems.append(f"fitted colour {i} {fitted[i]} lies outside 0..255")
        if entry_of.setdefault(colour, entry) != entry:
            problems.append(f"copies of {colour} have entries 0x{entry_of[colour]:04X} and 0x{entry:04X}")
    holders = {}
    for colour, entry in entry_of.items():
        holders.setdefault(entry, []).append(colour)
    merged = sorted(i for i, c in enumerate(wanted) if len(holders[entry_of[c]]) > 1)
    if any(i not in kept and wanted.index(wanted[i]) not in kept for i in merged):
        problems.append(f"colours {merged} share entries")

    lines = out.splitlines()
    changed = [i for i in range(len(colours)) if fitted[i] != colours[i]]
    summaries = [m for m in map(FIT_SUMMARY.match, lines) if m]
    if len(summaries) != 1:
        problems.append(f"{len(summaries)} fit summaries in {lines}")
        return None
    summary = summaries[0]
    exact = sum(decode_reference.decode(e) == f for e, f in zip(entries, fitted))
    counts = (summary.group(1), int(summary.group(2)), int(summary.group(7)), int(summary.group(8)),
              int(summary.group(9)))
    if counts != (name, len(colours), len(merged), len(changed), exact):
        problems.append(f"fit summary {summary.group(0)!r}: expected {name}, {len(colours)} colours, "
                        f"{len(merged)} merged, {len(changed)} changed, {exact} shown exactly")
    rows = [m for m in map(FIT_LINE.match, lines) if m]
    expected_rows = [] if quiet else [(i,) + colours[i] + fitted[i] + (entries[i],) for i in changed]
    got_rows = [tuple(int(g) for g in m.groups()[:7]) + (int(m.group(8), 16),) for m in rows]
    if got_rows != expected_rows:
        problems.append(f"fit lines {got_rows}, expected {expected_rows}")
    return summary


def greys():
    # Grey k packs to luma k with both chroma fields 8, which shows grey k.
    return [(17 * k,) * 3 for k in range(16)]


@case
def fitted_palettes(tool, scratch):
    problems = []
    for palette in PALETTES:
        shutil.copyfile(palette, scratch / palette.name)
        result = run(tool, ["--fit", palette.name], scratch)
        check_status(result, 0, problems)
        colours = palette_colours(palette.read_bytes())
        summary = check_fit(result.out, palette.name, colours, scratch / f"{palette.stem}.fitted.pal", problems)
        # The preview's own table and files are unchanged by --fit.
        check_palette_outputs(scratch, palette.stem, colours, problems)
        preview = [line for line in result.out.splitlines() if line.startswith(f"{palette.name}: {len(colours)} colours")]
        if summary and (len(preview) != 1 or f"dE00 mean {summary.group(3)}," not in preview[0]):
            problems.append(f"{palette.name}: the fit's mean before is not the preview's: {preview}")

    # Every colour shows exactly: the fitted palette is the palette itself.
    (scratch / "greys.pal").write_bytes(jasc(greys()))
    result = run(tool, ["--fit", "-q", "greys.pal"], scratch)
    check_status(result, 0, problems)
    check_fit(result.out, "greys.pal", greys(), scratch / "greys.fitted.pal", problems, quiet=True)
    if (scratch / "greys.fitted.pal").read_bytes() != jasc(greys()):
        problems.append("greys.fitted.pal differs from greys.pal")
    if not result.out.endswith(", 0 merged, 0 changed, 16 shown exactly\n") or "-> 0.00," not in result.out:
        problems.append(f"greys: {result.out!r}")
    return problems


@case
def fit_with_kept_colours(tool, scratch):
    # As in known_merge: 255 0 0 and 248 3 0 (colours 3 and 7) pack to 0x4C5F,
    # 0 0 0 and 1 0 0 (colours 4 and 6) to 0x0088.
    colours = [(20, 20, 20), (10, 10, 10), (10, 10, 10), (255, 0, 0), (0, 0, 0), (50, 60, 70), (1, 0, 0),
               (248, 3, 0)] + [(16 * i, 255 - 16 * i, 100) for i in range(8)]
    (scratch / "merge.pal").write_bytes(jasc(colours))
    problems = []
    # The fit parts them: --check passes.
    result = run(tool, ["--fit", "--check", "merge.pal"], scratch)
    check_status(result, 0, problems)
    check_fit(result.out, "merge.pal", colours, scratch / "merge.fitted.pal", problems)
    # Colour 0 kept as the transparent one, 4 and 6 kept together: they stay
    # merged, and --check says so.
    result = run(tool, ["--fit", "--keep", "0,4,6", "--check", "-o", "out", "merge.pal"], scratch)
    check_status(result, 3, problems)
    summary = check_fit(result.out, "merge.pal", colours, scratch / "out" / "merge.fitted.pal", problems,
                        kept={0, 4, 6})
    if summary and summary.group(7) != "2":
        problems.append(f"kept merge not counted: {summary.group(0)!r}")
    if "colours 4, 6 become 0x0088" not in result.out.splitlines()[-1:]:
        problems.append(f"no merge line for the kept colours after the fit summary: {result.out.splitlines()[-2:]}")
    # A range keeps 3 to 7: 3 and 7 stay on 0x4C5F.
    result = run(tool, ["--fit", "--keep", "3-7", "-q", "-o", "range", "merge.pal"], scratch)
    check_status(result, 0, problems)
    check_fit(result.out, "merge.pal", colours, scratch / "range" / "merge.fitted.pal", problems,
              kept={3, 4, 5, 6, 7}, quiet=True)
    return problems


FIT_ERROR_ROWS = [
    # name, input file (a path to copy, or bytes), arguments, message after "tonemill-preview: "
    ("--jasc on an array file", ROOT / "examples" / "dusk.yuv", ["--jasc", "dusk.yuv"],
     "dusk.yuv: --jasc takes a palette, not an array file"),
    ("--fit on an array file", ROOT / "examples" / "dusk.yuv", ["--fit", "dusk.yuv"],
     "dusk.yuv: --fit takes a palette, not an array file"),
    ("--keep past the count", PALETTES[0], ["--fit", "--keep", "3,16", "dusk.pal"],
     "dusk.pal: --keep names colour 16, past the palette's last colour, 15"),
    ("--keep malformed", PALETTES[0], ["--fit", "--keep", "1,,2", "dusk.pal"],
     "--keep: 1,,2 is not a list of colour indices such as 0,16,32 or 0-3"),
    ("--keep a negative index", PALETTES[0], ["--fit", "--keep=-1", "dusk.pal"],
     "--keep: -1 is not a list of colour indices such as 0,16,32 or 0-3"),
    ("--keep without --fit", PALETTES[0], ["--keep", "0", "dusk.pal"], "--keep requires --fit"),
    ("--keep past any palette", PALETTES[0], ["--fit", "--keep", "0,1234567", "dusk.pal"],
     "--keep: colour 1234567 is past the last colour of any palette, 255"),
    # Once took half a gigabyte and seconds for 100 copies, and aborted past
    # the memory limit for 400.
    ("--keep with many ranges past any palette", PALETTES[0], ["--fit", "--keep", ",".join(["0-999999"] * 400), "dusk.pal"],
     "--keep: colour 999999 is past the last colour of any palette, 255"),
]


@case
def fit_usage_errors(tool, scratch):
    problems = []
    for name, source, args, message in FIT_ERROR_ROWS:
        with tempfile.TemporaryDirectory(dir=scratch) as row_directory:
            row = Path(row_directory)
            shutil.copyfile(source, row / args[-1])
            before = names_in(row)
            result = run(tool, args, row)
            row_problems = []
            check_status(result, 2, row_problems, stdout_empty=True)
            first = result.err.splitlines()[0] if result.err else ""
            if not first.startswith("tonemill-preview: " + message):
                row_problems.append(f"stderr {result.err!r}, expected it to start 'tonemill-preview: {message}'")
            if names_in(row) != before:
                row_problems.append(f"files left: {sorted(set(names_in(row)) - set(before))}")
            problems += [f"{name}: {p}" for p in row_problems]
    return problems


@case
def fitted_palette_follows_the_output_rules(tool, scratch):
    problems = []
    shutil.copyfile(PALETTES[0], scratch / "dusk.pal")
    # An existing STEM.fitted.pal is replaced; one given as an input is not.
    (scratch / "dusk.fitted.pal").write_bytes(b"old")
    result = run(tool, ["--fit", "-q", "dusk.pal"], scratch)
    check_status(result, 0, problems)
    check_fit(result.out, "dusk.pal", palette_colours(PALETTES[0].read_bytes()), scratch / "dusk.fitted.pal",
              problems, quiet=True)
    mine = jasc(greys())
    (scratch / "dusk.fitted.pal").write_bytes(mine)
    result = run(tool, ["--fit", "-q", "dusk.pal", "dusk.fitted.pal"], scratch)
    check_status(result, 1, problems)
    expected = "tonemill-preview: dusk.pal: its outputs would replace the input dusk.fitted.pal\n"
    if not result.err.startswith(expected):
        problems.append(f"stderr {result.err!r}, expected it to start {expected!r}")
    if (scratch / "dusk.fitted.pal").read_bytes() != mine:
        problems.append("the input dusk.fitted.pal was replaced")
    return problems


def main():
    return run_suite(__doc__, "the built tonemill-preview or tonemill-preview.exe",
                     CASES, "tonemill-preview-e2e-")


if __name__ == "__main__":
    sys.exit(main())
