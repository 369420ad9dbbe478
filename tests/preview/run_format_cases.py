#!/usr/bin/env python3
"""Runs the built tonemill-preview on palettes in every format it reads, then
tonemill on what it wrote:

- for every fixture, `tonemill-preview --jasc --pad` writes STEM.jasc.pal
  with the colours read apart from the tool (tests/formats/check_formats.py's
  readers; tests/e2e/reference.py's for JASC-PAL), filled up with copies of
  the last colour, and `tonemill STEM.jasc.pal` packs it to the entries that
  the preview's table showed, each the one worked out in exact arithmetic;
- a padded palette's summary says from how many, and its copies are no
  merge, for the merge lines and for --check;
- an indexed PNG fitted with --fit gives STEM.fitted.png, which Pillow reads
  with the same indices and the colours of STEM.fitted.pal, every other chunk
  byte for byte the input's, and which pngcheck passes; --keep 0 keeps
  colour 0; its outputs are named apart from its image preview;
- a palette of another format fitted with --fit gives STEM.fitted.EXT
  (STEM.fitted.riff.pal for a RIFF palette), which the readers apart from
  the tool read as the first colours of STEM.fitted.pal, as many as the
  file had, every other byte as it was (a GIMP palette's colour lines after
  their numbers, a Paint.NET colour's alpha);
- a JASC-PAL palette short of colour lines gets a note on standard error
  and status 0;
- files that are no palette of their kind, and images without a palette,
  fail with status 1 and leave no output.

    /usr/bin/python3 tests/preview/run_format_cases.py --tool build/tonemill-preview --tonemill build/tonemill \
        [--launcher wine]

It needs Pillow (Debian's python3-pil) and pngcheck.
"""
import argparse
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "tests" / "formats"))
sys.path.insert(0, str(HERE))

import check_formats  # noqa: E402
import reference  # noqa: E402
from harness import Tool  # noqa: E402
from PIL import Image  # noqa: E402
from run_preview_cases import TABLE_ROW, jasc, merge_line, merges, palette_colours  # noqa: E402

FIXTURES = ROOT / "tests" / "formats" / "fixtures"
OUT_OF_RANGE = b"JASC-PAL\r\n0100\r\n16\r\n-5 300 0\r\n1.5 2.5 1e2\r\n" + b"7 8 9\r\n" * 13 + b"&HFF 0 -0\r\n"


def expected_colours(path: Path):
    """The colours of a fixture, read apart from the tool."""
    data = path.read_bytes()
    if path.suffix == ".png":
        return check_formats.read_png(data, path)
    if data.startswith(b"JASC-PAL"):
        return palette_colours(data)
    return check_formats.READERS[path.suffix][1](data)


def padded(colours):
    target = 16 if len(colours) <= 16 else 256
    return list(colours) + [colours[-1]] * (target - len(colours))


def fixtures():
    """Every palette that the tool reads, in a format of each kind, as (path, colours)."""
    paths = [p for p in sorted(FIXTURES.rglob("*")) if p.is_file() and "broken" not in p.parts
             and p.suffix in (".gpl", ".hex", ".txt", ".act", ".pal", ".png") and p.name != "truecolour.png"]
    paths += [ROOT / "examples" / "dusk.pal", ROOT / "examples" / "harbour.pal"]
    return [(p, expected_colours(p)) for p in paths]


def run(tool, args, cwd):
    result = tool.run(args, cwd)
    result.out = result.stdout.decode("utf-8", "replace")
    result.err = result.stderr.decode("utf-8", "replace").replace("\r\n", "\n")
    return result


def table_entries(out: str):
    return [int(m.group(5), 16) for m in map(TABLE_ROW.match, out.splitlines()) if m]


def array_entries(data: bytes):
    body = data.decode()[data.decode().index("{") + 1:data.decode().index("}")]
    return [int(word, 0) for word in body.replace(",", " ").split()]


def converted(tonemill, directory: Path, name: str, problems):
    """The entries of tonemill's array file for the palette, or None."""
    before = set(directory.iterdir())
    result = run(tonemill, [name], directory)
    made = sorted(set(directory.iterdir()) - before)
    if result.returncode != 0 or len(made) != 1:
        problems.append(f"tonemill {name}: status {result.returncode}, made {[p.name for p in made]}")
        return None
    return array_entries(made[0].read_bytes())


# --------------------------------------------------------------------- cases

def every_format_converts_to_the_entries_shown(tool, tonemill, scratch: Path):
    problems = []
    inputs = fixtures() + [(Path("range.pal"), palette_colours(OUT_OF_RANGE))]
    for number, (path, colours) in enumerate(inputs):
        where = scratch / str(number)
        where.mkdir()
        if path.name == "range.pal":
            (where / path.name).write_bytes(OUT_OF_RANGE)
        else:
            shutil.copyfile(path, where / path.name)
        result = run(tool, ["--jasc", "--pad", path.name], where)
        if result.returncode != 0:
            problems.append(f"{path.name}: status {result.returncode}: {result.err!r}")
            continue
        full = padded(colours)
        written = (where / f"{path.stem}.jasc.pal").read_bytes()
        if written != jasc(full):
            problems.append(f"{path.name}: {path.stem}.jasc.pal is not the colours read, padded, as JASC-PAL")
        shown = table_entries(result.out)
        entries = [reference.pack_colour(*c) for c in full]
        if shown != entries:
            problems.append(f"{path.name}: the table shows other entries than tonemill's packing")
        if converted(tonemill, where, f"{path.stem}.jasc.pal", problems) not in (None, shown):
            problems.append(f"{path.name}: tonemill converts {path.stem}.jasc.pal to other entries than shown")
        summary = f"{path.name}: {len(full)} colours, " + (
            f"padded from {len(colours)}, " if len(colours) != len(full) else "")
        if not any(line.startswith(summary) for line in result.out.splitlines()):
            problems.append(f"{path.name}: no summary starting {summary!r}")
    print(f"{len(inputs)} palettes converted")
    return problems


def padding_is_no_merge(tool, tonemill, scratch: Path):
    problems = []
    # Three colours of which two merge (0 0 0 and 1 0 0 both pack to 0x0088),
    # the last copied thirteen times; and seventeen greys copied up to 256.
    cases = [[(40, 80, 120), (0, 0, 0), (1, 0, 0)], [(x * 15, x * 15, x * 15) for x in range(17)]]
    for number, colours in enumerate(cases):
        name = f"few{number}.hex"
        (scratch / name).write_bytes(b"".join(b"%02x%02x%02x\n" % c for c in colours))
        full = padded(colours)
        groups = merges(full)
        expected = [merge_line(e, groups[e]) for e in sorted(groups, key=lambda e: groups[e][0])]
        result = run(tool, ["--pad", "--check", "-q", name], scratch)
        status = 3 if groups else 0
        if result.returncode != status:
            problems.append(f"{name}: --check status {result.returncode}, expected {status}")
        lines = result.out.splitlines()
        if lines[1:] != expected:
            problems.append(f"{name}: merge lines {lines[1:]}, expected {expected}")
        if not lines[0].startswith(f"{name}: {len(full)} colours, padded from {len(colours)}, "):
            problems.append(f"{name}: summary {lines[0]!r}")
        # A fit keeps the copies as copies of one colour, and merges none.
        result = run(tool, ["--pad", "--fit", "--check", "-q", name], scratch)
        if result.returncode != 0 or " 0 merged" not in result.out:
            problems.append(f"{name}: fitted with status {result.returncode}: {result.out!r}")
        # Without --pad, the count is named.
        result = run(tool, [name], scratch)
        message = f"tonemill-preview: {name}: {len(colours)} colours; tonemill takes 16 or 256; --pad fills it up\n"
        if result.returncode != 1 or result.err != message:
            problems.append(f"{name}: without --pad status {result.returncode}, {result.err!r}")
    return problems


def fitted_sprites(tool, tonemill, scratch: Path):
    problems = []
    for source in sorted(FIXTURES.glob("sprite-*.png")):
        for keep in ([], ["--keep", "0"]):
            where = scratch / (source.stem + "-keep" * bool(keep))
            where.mkdir()
            shutil.copyfile(source, where / source.name)
            result = run(tool, ["--fit", "--pad", "-q"] + keep + [source.name], where)
            stem = source.stem
            outputs = [f"{stem}.{kind}" for kind in ("encoded.pal", "fitted.pal", "fitted.png", "preview.png",
                                                      "swatches.png")]
            made = sorted(p.name for p in where.iterdir() if p.name != source.name)
            if result.returncode != 0 or made != outputs:
                problems.append(f"{source.name} {keep}: status {result.returncode}, made {made}: {result.err!r}")
                continue
            original, fitted = Image.open(source), Image.open(where / f"{stem}.fitted.png")
            fitted.load()
            count = len(original.getpalette()) // 3
            fitted_colours = palette_colours((where / f"{stem}.fitted.pal").read_bytes())
            got = [tuple(fitted.getpalette()[i:i + 3]) for i in range(0, 3 * count, 3)]
            if got != fitted_colours[:count]:
                problems.append(f"{source.name}: the PLTE Pillow reads is not {stem}.fitted.pal's colours")
            if list(fitted.getdata()) != list(original.getdata()):
                problems.append(f"{source.name}: Pillow reads other indices")
            if keep and got[0] != tuple(original.getpalette()[0:3]):
                problems.append(f"{source.name}: colour 0 was not kept")
            before = check_formats.chunks(source.read_bytes())
            after = check_formats.chunks((where / f"{stem}.fitted.png").read_bytes())
            if [k for k, _ in before] != [k for k, _ in after] or any(
                    old != new for (k, old), (_, new) in zip(before, after) if k != b"PLTE"):
                problems.append(f"{source.name}: a chunk besides PLTE changed")
            check = subprocess.run(["pngcheck", "-q", str(where / f"{stem}.fitted.png")], capture_output=True)
            if check.returncode != 0:
                problems.append(f"{source.name}: pngcheck: {check.stdout.decode()}")
            # The fitted palette converts to the entries the fit gave.
            entries = converted(tonemill, where, f"{stem}.fitted.pal", problems)
            if entries is not None and entries != [reference.pack_colour(*c) for c in fitted_colours]:
                problems.append(f"{source.name}: tonemill converts {stem}.fitted.pal to other entries")
    # Without --fit or --jasc an indexed PNG is an image only.
    shutil.copyfile(FIXTURES / "sprite-trns.png", scratch / "alone.png")
    result = run(tool, ["alone.png"], scratch)
    if result.returncode != 0 or not (scratch / "alone.preview.png").is_file() or (scratch / "alone.encoded.pal").exists():
        problems.append(f"an indexed PNG alone: status {result.returncode}, files {sorted(p.name for p in scratch.iterdir())}")
    return problems


ERRORS = [
    # file, arguments before it, the reason after "tonemill-preview: FILE: " (None: any)
    ("truecolour.png", ["--fit"], "an image without a palette (colour type 2); --fit needs a palette"),
    ("truecolour.png", ["--jasc"], "an image without a palette (colour type 2); --fit needs a palette"),
    ("sprite-12.png", ["--jasc"], "12 colours; tonemill takes 16 or 256; --pad fills it up"),
    ("broken/sky.gpl", [], 'line 7: "12 300 4" is not three numbers from 0 to 255'),
    ("broken/table.pal", [],
     "a binary palette without a header (768 bytes); if it is a Photoshop colour table, name it .act"),
] + [("broken/" + p.name, ["--jasc", "--pad"], None) for p in sorted((FIXTURES / "broken").iterdir())]


def errors_leave_nothing(tool, tonemill, scratch: Path):
    problems = []
    for number, (name, args, reason) in enumerate(ERRORS):
        where = scratch / str(number)
        where.mkdir()
        base = Path(name).name
        shutil.copyfile(FIXTURES / name, where / base)
        result = run(tool, args + [base], where)
        prefix = f"tonemill-preview: {base}: "
        if result.returncode != 1 or not result.err.startswith(prefix) or result.out:
            problems.append(f"{name} {args}: status {result.returncode}, {result.err!r}")
        elif reason is not None and result.err != prefix + reason + "\n":
            problems.append(f"{name} {args}: {result.err!r}, expected {reason!r}")
        if [p.name for p in where.iterdir()] != [base]:
            problems.append(f"{name} {args}: outputs left: {sorted(p.name for p in where.iterdir())}")
    return problems


def new_outputs_follow_the_rules(tool, tonemill, scratch: Path):
    problems = []
    shutil.copyfile(ROOT / "examples" / "dusk.pal", scratch / "dusk.pal")
    mine = b"mine"
    (scratch / "dusk.jasc.pal").write_bytes(mine)
    # STEM.jasc.pal given as an input is not replaced.
    result = run(tool, ["--jasc", "dusk.pal", "dusk.jasc.pal"], scratch)
    if result.returncode != 1 or "its outputs would replace the input dusk.jasc.pal" not in result.err:
        problems.append(f"a collision with STEM.jasc.pal: status {result.returncode}, {result.err!r}")
    if (scratch / "dusk.jasc.pal").read_bytes() != mine:
        problems.append("the input dusk.jasc.pal was replaced")
    # An output that cannot be written (a directory in its place) leaves
    # every output as it was.
    shutil.copyfile(FIXTURES / "sprite-trns.png", scratch / "sprite.png")
    (scratch / "sprite.fitted.png").mkdir()
    result = run(tool, ["--fit", "sprite.png"], scratch)
    left = sorted(p.name for p in scratch.iterdir() if p.name.startswith("sprite."))
    if result.returncode != 1 or left != ["sprite.fitted.png", "sprite.png"]:
        problems.append(f"an unwritable STEM.fitted.png: status {result.returncode}, files {left}")
    return problems


GPL_NUMBERS = re.compile(rb"^[ \t]*\d+[ \t]+\d+[ \t]+\d+")


def beside_the_colours(suffix: str, data: bytes):
    """What a palette file holds besides its colours' numbers, read apart from the tool."""
    if suffix == ".act":
        count = len(read_colours(suffix, data))
        return data[3 * count:]
    if suffix == ".pal":
        at = data.index(b"data") + 12
        count = len(read_colours(suffix, data))
        return data[:at] + bytes(b for i, b in enumerate(data[at:at + 4 * count]) if i % 4 == 3) + data[at + 4 * count:]
    kept = []
    for line in data.split(b"\n"):
        text = line.strip(b" \t\r\xef\xbb\xbf")
        if suffix == ".gpl":
            kept.append(GPL_NUMBERS.sub(b"", line))
        elif suffix == ".txt" and len(text) == 8 and not text.startswith(b";"):
            kept.append(line[:line.index(text) + 2])  # the alpha pair stays
        elif suffix == ".hex" and len(text) == 6:
            kept.append(b"")
        else:
            kept.append(line)
    return kept


def read_colours(suffix: str, data: bytes):
    return check_formats.READERS[suffix][1](data)


def fitted_palettes_keep_their_format(tool, tonemill, scratch: Path):
    problems = []
    checked = 0
    for number, (path, colours) in enumerate(fixtures()):
        if path.suffix not in (".gpl", ".hex", ".txt", ".act") and not path.read_bytes().startswith(b"RIFF"):
            continue
        where = scratch / str(number)
        where.mkdir()
        shutil.copyfile(path, where / path.name)
        result = run(tool, ["--fit", "--pad", "-q", path.name], where)
        own = where / (path.stem + (".fitted.riff.pal" if path.suffix == ".pal" else ".fitted" + path.suffix))
        if result.returncode != 0 or not own.is_file():
            problems.append(f"{path.name}: status {result.returncode}, no {own.name}: {result.err!r}")
            continue
        fitted = palette_colours((where / f"{path.stem}.fitted.pal").read_bytes())
        # The input's own colours, fitted; the padded ones are not in it.
        if read_colours(path.suffix, own.read_bytes()) != fitted[:len(colours)]:
            problems.append(f"{path.name}: {own.name} does not hold the first {len(colours)} fitted colours")
        if beside_the_colours(path.suffix, own.read_bytes()) != beside_the_colours(path.suffix, path.read_bytes()):
            problems.append(f"{path.name}: {own.name} changed more than the colours")
        checked += 1
    print(f"{checked} fitted palettes read back in their own format")
    return problems


def a_short_palette_gets_a_note(tool, tonemill, scratch: Path):
    # tonemill reads the missing colour lines as 0 0 0; the preview does too,
    # says so on standard error, and succeeds.
    (scratch / "short.pal").write_bytes(b"JASC-PAL\r\n0100\r\n16\r\n180 189 246\r\n1 2 3\r\n")
    result = run(tool, ["-q", "short.pal"], scratch)
    note = "tonemill-preview: short.pal: holds 2 colour lines; colours 2 to 15 are read as 0 0 0\n"
    if result.returncode != 0 or result.err != note or not result.out.startswith("short.pal: 16 colours, "):
        return [f"a short palette: status {result.returncode}, {result.err!r}, {result.out!r}"]
    return []


CASES = [every_format_converts_to_the_entries_shown, padding_is_no_merge, fitted_sprites, errors_leave_nothing,
         new_outputs_follow_the_rules, fitted_palettes_keep_their_format, a_short_palette_gets_a_note]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tool", required=True, help="the built tonemill-preview")
    parser.add_argument("--tonemill", required=True, help="the built tonemill")
    parser.add_argument("--launcher", default="", help="a command that runs the tools, its words joined by commas")
    options = parser.parse_args()
    if shutil.which("pngcheck") is None:
        sys.exit("pngcheck is missing: scripts/install-deps.sh installs it")
    launcher = [word for word in options.launcher.split(",") if word]
    tool, tonemill = Tool(options.tool, launcher), Tool(options.tonemill, launcher)
    failed = 0
    for case in CASES:
        scratch = Path(tempfile.mkdtemp(prefix="tonemill-formats-"))
        try:
            problems = case(tool, tonemill, scratch)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
        if problems:
            failed += 1
            print(f"FAIL {case.__name__}")
            for problem in problems:
                print(f"  {problem}")
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
