#!/usr/bin/env python3
"""Compiles what the tool writes, as its users do.

Each array file is included in a small C program after
`typedef unsigned short u16;`, built by every compiler below with
-Wall -Wextra -pedantic -Werror and run; the entries the program prints must be
those the tool echoed. The array's name is read from the array file itself, so
the compilers see whatever name the tool wrote.

The palettes: the examples, the palettes as paint programs save them
(cases/wild-*/in/), and the example palette copied under awkward file names
into sub/ and converted from its parent, as `tonemill sub/NAME.pal`. A palette
the tool rejects (primer.pal has 8 colours) is left out, and named.

    python3 tests/e2e/compile_arrays.py --tool build/tonemill [more.pal ...]

Needs gcc, g++ and clang on PATH. Standard library only.
"""
import argparse
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from harness import SUCCESS, TIME_LIMIT, Tool, files_in

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent

FLAGS = ["-Wall", "-Wextra", "-pedantic", "-Werror"]
COMPILERS = [
    ("gcc -std=c89", ["gcc", "-std=c89"]),
    ("gcc -std=c99", ["gcc", "-std=c99"]),
    ("clang -std=c11", ["clang", "-std=c11"]),
    ("g++ -std=c++17", ["g++", "-x", "c++", "-std=c++17"]),
]

# C89 has no extended characters in identifiers: GCC in that mode stops at the
# first UTF-8 byte of café_pal ("stray '\303' in program") whatever the flags.
# UTF-8 letters stay in array names for the compilers of today; this pair may
# refuse, every other must compile.
MAY_REFUSE = {("gcc -std=c89", "café_pal")}

# The file's name under sub/, the argument the tool gets, the array name it
# must write. A backslash and a colon are ordinary bytes of a file name here.
AWKWARD_NAMES = [
    ("sky.pal", "sub/sky.pal", "sky_pal"),
    ("sky.pal", "sub/./sky.pal", "sky_pal"),
    ("pals.old/sky.pal", "sub/pals.old/sky.pal", "sky_pal"),
    ("C:sky.pal", "sub/C:sky.pal", "sky_pal"),
    ("C:\\pals\\sky.pal", "sub/C:\\pals\\sky.pal", "sky_pal"),
    ("my sky.pal", "sub/my sky.pal", "my_sky_pal"),
    (" sky.pal ", '"sub/ sky.pal "', "_sky_pal"),
    ("db16-graphicsgale.pal", "sub/db16-graphicsgale.pal", "db16_graphicsgale_pal"),
    ('sk"y.pal', 'sub/sk"y.pal', "sk_y_pal"),
    ("-h.pal", "sub/-h.pal", "_h_pal"),
    ("-h", "sub/-h", "_h_pal"),
    ("1up.pal", "sub/1up.pal", "_1up_pal"),
    ("café.pal", "sub/café.pal", "café_pal"),
]

PROGRAM = b"""#include <stdio.h>

typedef unsigned short u16;
#include "array.yuv"

int main(void)
{
    size_t i;
    for (i = 0; i < sizeof NAME / sizeof NAME[0]; ++i)
        printf("0x%X\\n", (unsigned)NAME[i]);
    return 0;
}
"""

ECHO_LINE = re.compile(rb"^.* -> 0x([0-9A-F]+)$")
DECLARATION = re.compile(rb"^const u16 ([^\[]*)\[\] = \{")


class Failure(Exception):
    """Something about the palette's run that leaves nothing to compile."""


def convert(tool, scratch: Path, argument: str):
    """Runs the tool in scratch: its closing line, and after a success the
    echoed entries and the array file's bytes."""
    before = set(files_in(scratch))
    result = tool.run([argument], scratch)
    if result.returncode != 0:
        raise Failure(f"the tool exited with status {result.returncode}")
    lines = result.stdout.split(b"\r\n")
    closing = lines[-2] + b"\r\n" if len(lines) >= 2 and lines[-1] == b"" else result.stdout
    if closing != SUCCESS:
        return closing.decode("latin-1").strip(), None, None
    entries = []
    for line in lines[:-2]:
        match = ECHO_LINE.match(line)
        if not match:
            raise Failure(f"not an echo line: {line!r}")
        entries.append(int(match.group(1), 16))
    made = [name for name in files_in(scratch) if name not in before]
    if len(made) != 1:
        raise Failure(f"expected one new file, the array file; found {made}")
    return SUCCESS.decode().strip(), entries, (scratch / made[0]).read_bytes()


def compile_and_run(array: bytes, entries, scratch: Path):
    """Problems, and the compilers that refused a name they may refuse."""
    match = DECLARATION.match(array)
    if not match:
        raise Failure(f"the array file does not start with a declaration: {array[:80]!r}")
    name = match.group(1)
    build = scratch / "build"
    build.mkdir()
    (build / "array.yuv").write_bytes(array)
    (build / "main.c").write_bytes(PROGRAM.replace(b"NAME", name))
    problems, refused = [], []
    for label, command in COMPILERS:
        compiled = subprocess.run(command + FLAGS + ["main.c", "-o", "program"], cwd=build,
                                  capture_output=True, timeout=TIME_LIMIT)
        if compiled.returncode != 0 or compiled.stderr:
            if (label, name.decode("utf-8", "replace")) in MAY_REFUSE:
                refused.append(label)
                continue
            diagnostics = "\n".join(compiled.stderr.decode("utf-8", "replace").splitlines()[:12])
            problems.append(f"{label} refuses it:\n{diagnostics}")
            continue
        ran = subprocess.run([str(build / "program")], cwd=build, capture_output=True, timeout=TIME_LIMIT)
        printed = [int(word, 16) for word in ran.stdout.split()]
        if ran.returncode != 0 or printed != entries:
            problems.append(f"{label}: the program printed {len(printed)} entries (status {ran.returncode}), "
                            f"not the {len(entries)} echoed: {ran.stdout[:200]!r}")
    return name.decode("utf-8", "replace"), problems, refused


def check_palette(tool, label, place, argument, expected_name=None):
    """Places the palette in a fresh scratch directory, converts and compiles
    it; prints one line and returns True when everything held."""
    scratch = Path(tempfile.mkdtemp(prefix="tonemill-compile-"))
    try:
        try:
            place(scratch)
        except OSError as error:
            print(f"skip {label}: this file system refuses the name ({error.strerror})")
            return True
        closing, entries, array = convert(tool, scratch, argument)
        if array is None:
            # Every palette of the awkward names is the example, which the tool takes.
            if expected_name is not None:
                raise Failure(f"rejected: {closing}")
            print(f"left out {label}: {closing}")
            return True
        name, problems, refused = compile_and_run(array, entries, scratch)
        if expected_name is not None and name != expected_name:
            problems.insert(0, f"array named {name!r}, expected {expected_name!r}")
        if problems:
            print(f"FAIL {label} ({name})")
            for problem in problems:
                print("  " + problem.replace("\n", "\n    ").rstrip())
            return False
        note = f"; refused by {', '.join(refused)}, which may" if refused else ""
        print(f"ok   {label}: {name}, {len(entries)} entries{note}")
        return True
    except Failure as failure:
        print(f"FAIL {label}: {failure}")
        return False
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def copy_to(relative: str, palette: Path):
    def place(scratch: Path):
        target = scratch / relative
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(palette.read_bytes())
    return place


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tool", required=True, help="the built tonemill")
    parser.add_argument("palettes", nargs="*", type=Path, help="further palettes to check")
    options = parser.parse_args()
    tool = Tool(options.tool, [])
    missing = [command[0] for _, command in COMPILERS if not shutil.which(command[0])]
    if missing:
        sys.exit(f"not on PATH: {', '.join(missing)}")

    palettes = sorted(REPO.glob("examples/*.pal")) + sorted(HERE.glob("cases/wild-*/in/*.pal"))
    passed = [check_palette(tool, str(p.relative_to(REPO)), copy_to(p.name, p), p.name) for p in palettes]
    passed += [check_palette(tool, str(p), copy_to(p.name, p), p.name) for p in options.palettes]
    example = REPO / "examples" / "dusk.pal"
    for relative, argument, name in AWKWARD_NAMES:
        passed.append(check_palette(tool, f"tonemill {argument}", copy_to("sub/" + relative, example), argument,
                                    name))
    print(f"{passed.count(True)} passed, {passed.count(False)} failed")
    return 0 if all(passed) else 1


if __name__ == "__main__":
    sys.exit(main())
