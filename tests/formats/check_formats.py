#!/usr/bin/env python3
"""Checks the palette readers and the PNG palette's replacement against
readings made apart from the tool:

- every fixture in fixtures/ read by formats_tool and by the small readers
  below, written from each format's public description, gives the same
  colours; every broken fixture gives a reason;
- the palette of each indexed PNG fixture replaced by new colours decodes in
  Pillow to the same indices and the new palette, with the same transparency;
  every chunk but PLTE is byte for byte the input's, PLTE's CRC is right, and
  pngcheck finds no fault.

    /usr/bin/python3 tests/formats/check_formats.py --tool build/tests/formats_tool [--launcher wine]

It needs Pillow (Debian's python3-pil) and pngcheck.
"""
import argparse
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

from PIL import Image

FIXTURES = Path(__file__).resolve().parent / "fixtures"


# ------------------------------------------------------------ the formats

def text_lines(data):
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    return [line.rstrip(b"\r") for line in data.split(b"\n")]


def read_gpl(data):
    lines = text_lines(data)
    assert lines[0].rstrip() == b"GIMP Palette"
    numbers = 3
    colours = []
    for line in lines[1:]:
        words = line.split()
        if not words or words[0].startswith(b"#") or words[0] in (b"Name:", b"Columns:"):
            continue
        if words[0] == b"Channels:":
            numbers = 4 if words[1] == b"RGBA" else 3
            continue
        values = [int(w) for w in words[:numbers]]
        assert all(0 <= v <= 255 for v in values)
        colours.append(tuple(values[:3]))
    return colours


def read_hex(data):
    return [tuple(bytes.fromhex(line.strip().decode())) for line in text_lines(data) if line.strip()]


def read_paint_net(data):
    return [tuple(bytes.fromhex(line.strip().decode())[1:]) for line in text_lines(data)
            if line.strip() and not line.strip().startswith(b";")]


def read_act(data):
    count = 256 if len(data) == 768 else struct.unpack(">H", data[768:770])[0]
    return [tuple(data[3 * i:3 * i + 3]) for i in range(count)]


def read_riff(data):
    assert data[:4] == b"RIFF" and data[8:12] == b"PAL "
    at = 12
    while at < len(data):
        name, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if name == b"data":
            version, count = struct.unpack("<HH", data[at + 8:at + 12])
            assert version == 0x0300
            return [tuple(data[at + 12 + 4 * i:at + 15 + 4 * i]) for i in range(count)]
        at += 8 + size + (size & 1)
    raise AssertionError("no data chunk")


def read_png(data, path):
    image = Image.open(path)
    assert image.mode == "P"
    palette = image.getpalette()
    return [tuple(palette[i:i + 3]) for i in range(0, len(palette), 3)]


def chunks(data):
    """(type, the chunk's bytes) in file order."""
    found = []
    at = 8
    while at < len(data):
        length = struct.unpack(">I", data[at:at + 4])[0]
        found.append((data[at + 4:at + 8], data[at:at + 12 + length]))
        at += 12 + length
    return found


# ------------------------------------------------------------ the checks

class Tool:
    def __init__(self, path, launcher):
        self.command = launcher + [str(Path(path).resolve())]

    def run(self, args, cwd):
        return subprocess.run(self.command + args, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=120)


def tool_colours(tool, names):
    """The tool's reading of each file: (format, colours) or ("error", reason)."""
    result = tool.run(["read"] + names, FIXTURES)
    assert result.returncode == 0, result.stderr
    readings = {}
    for line in result.stdout.decode().replace("\r\n", "\n").splitlines():
        fields = line.split("\t")
        if fields[1] == "error":
            readings[fields[0]] = ("error", fields[2])
        else:
            colours = [tuple(int(v) for v in c.split(",")) for c in fields[3].split()]
            assert len(colours) == int(fields[2])
            readings[fields[0]] = (fields[1], colours)
    return readings


READERS = {
    ".gpl": ("GIMP palette", read_gpl),
    ".hex": ("hex palette", read_hex),
    ".txt": ("Paint.NET palette", read_paint_net),
    ".act": ("Photoshop colour table", read_act),
    ".pal": ("RIFF palette", read_riff),
    ".png": ("indexed PNG image", None),
}


def check_readings(tool, problems):
    good = sorted(str(p.relative_to(FIXTURES)) for p in FIXTURES.rglob("*")
                  if p.suffix in READERS and "broken" not in p.parts and p.name != "truecolour.png")
    broken = sorted(str(p.relative_to(FIXTURES)) for p in (FIXTURES / "broken").iterdir())
    broken.append("truecolour.png")
    readings = tool_colours(tool, [n.replace("\\", "/") for n in good + broken])
    for name in good:
        path = FIXTURES / name
        data = path.read_bytes()
        format_name, reader = READERS[path.suffix]
        expected = read_png(data, path) if reader is None else reader(data)
        got = readings.get(name.replace("\\", "/"))
        if got != (format_name, expected):
            problems.append(f"{name}: the tool reads {got}, expected {format_name} {expected}")
    for name in broken:
        got = readings.get(name.replace("\\", "/"))
        if got is None or got[0] != "error" or not got[1]:
            problems.append(f"{name}: read as {got}, expected a reason")
    return len(good) + len(broken)


def check_refits(tool, problems):
    checked = 0
    with tempfile.TemporaryDirectory() as scratch:
        for source in sorted(FIXTURES.glob("*.png")):
            data = source.read_bytes()
            # The tool is given names in its working directory, which a
            # launcher such as Wine takes as they are.
            shutil.copy(source, scratch)
            original = Image.open(source)
            if original.mode != "P":
                result = tool.run(["refit", source.name, "out.png", "1", "2", "3"], scratch)
                if result.returncode != 1 or b"without a palette" not in result.stderr:
                    problems.append(f"{source.name}: refit of an image without a palette gave {result}")
                continue
            count = len(original.getpalette()) // 3
            generator = random.Random(source.name)
            colours = [tuple(generator.randrange(256) for _ in range(3)) for _ in range(count)]
            target = Path(scratch) / ("fitted-" + source.name)
            result = tool.run(["refit", source.name, target.name] + [str(v) for c in colours for v in c], scratch)
            if result.returncode != 0:
                problems.append(f"{source.name}: refit failed: {result.stderr!r}")
                continue
            fitted = target.read_bytes()
            try:
                image = Image.open(target)
                image.load()
            except Exception as error:  # Pillow's own reason, for a file it cannot read
                problems.append(f"{source.name}: Pillow cannot read the result: {error}")
                continue
            palette = image.getpalette()
            if [tuple(palette[i:i + 3]) for i in range(0, len(palette), 3)] != colours:
                problems.append(f"{source.name}: Pillow reads another palette than the new colours")
            if list(image.getdata()) != list(original.getdata()):
                problems.append(f"{source.name}: Pillow reads other indices")
            if image.info.get("transparency") != original.info.get("transparency"):
                problems.append(f"{source.name}: the transparency changed")
            before, after = chunks(data), chunks(fitted)
            if [t for t, _ in before] != [t for t, _ in after]:
                problems.append(f"{source.name}: the chunks changed: {[t for t, _ in after]}")
            for (kind, old), (_, new) in zip(before, after):
                if kind != b"PLTE" and old != new:
                    problems.append(f"{source.name}: chunk {kind.decode()} changed")
                if kind == b"PLTE":
                    body = b"PLTE" + bytes(v for c in colours for v in c)
                    if new != struct.pack(">I", len(body) - 4) + body + struct.pack(">I", zlib.crc32(body)):
                        problems.append(f"{source.name}: PLTE is not the new colours with their CRC")
            check = subprocess.run(["pngcheck", "-q", str(target)], capture_output=True)
            if check.returncode != 0:
                problems.append(f"{source.name}: pngcheck: {check.stdout.decode()}")
            checked += 1
    return checked


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--launcher", default="", help="a command that runs the tool, its words joined by commas")
    arguments = parser.parse_args()
    if shutil.which("pngcheck") is None:
        sys.exit("pngcheck is missing: scripts/install-deps.sh installs it")
    tool = Tool(arguments.tool, [word for word in arguments.launcher.split(",") if word])
    problems = []
    files = check_readings(tool, problems)
    images = check_refits(tool, problems)
    for problem in problems:
        print("FAIL", problem)
    print(f"{files} fixtures read, {images} palettes replaced: {len(problems)} problems")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
