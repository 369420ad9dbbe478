#!/usr/bin/env python3
"""Counts how many of GIMP's and Inkscape's own palettes the GIMP palette
reader reads, and how many have 16 or 256 colours (and how many --pad would
bring there). The palettes come from Debian's packages, fetched with
`apt-get download` and unpacked with `dpkg-deb -x` into a scratch directory,
nothing installed; or from directories given with --palettes.

    python3 tests/formats/count_palettes.py --tool build/tests/formats_tool \
        [--fit-figures build/tests/fit_figures [--pad]] [--palettes DIR...]

With --fit-figures, the palettes of 16 or 256 colours are also written as
JASC-PAL into the scratch directory and given to fit_figures, which prints
the fit's CIEDE2000 figures over them; with --pad as well, every palette of
1 to 256 colours, filled up with copies of its last colour as --pad does.
"""
import argparse
import subprocess
import sys
import tempfile
from pathlib import Path

PACKAGES = {
    "gimp-data": "usr/share/gimp/2.0/palettes",
    "inkscape": "usr/share/inkscape/palettes",
}


def unpack(scratch):
    """The palette directory of each package, unpacked in scratch."""
    directories = {}
    for package, inside in PACKAGES.items():
        subprocess.run(["apt-get", "download", package], cwd=scratch, check=True, capture_output=True)
        deb = next(Path(scratch).glob(package + "_*.deb"))
        root = Path(scratch) / package
        subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True)
        version = subprocess.run(["dpkg-deb", "-f", str(deb), "Version"], check=True, capture_output=True,
                                 text=True).stdout.strip()
        directories[f"{package} {version}"] = root / inside
    return directories


def read_all(tool, files):
    result = subprocess.run([tool, "read"] + [str(f) for f in files], check=True, capture_output=True, text=True)
    readings = {}
    for line in result.stdout.splitlines():
        fields = line.split("\t")
        if fields[1] == "error":
            readings[fields[0]] = (None, fields[2])
        else:
            readings[fields[0]] = ([tuple(map(int, c.split(","))) for c in fields[3].split()], None)
    return readings


def jasc(colours):
    return ("JASC-PAL\r\n0100\r\n%d\r\n" % len(colours) + "".join("%d %d %d\r\n" % c for c in colours)).encode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--fit-figures")
    parser.add_argument("--pad", action="store_true")
    parser.add_argument("--palettes", nargs="*")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        directories = ({d: Path(d) for d in arguments.palettes} if arguments.palettes else unpack(scratch))
        taken = []
        totals = [0, 0, 0, 0]
        for name, directory in directories.items():
            files = sorted(directory.glob("*.gpl"))
            readings = read_all(arguments.tool, files)
            read = [f for f in files if readings[str(f)][0] is not None]
            exact = [f for f in read if len(readings[str(f)][0]) in (16, 256)]
            padded = [f for f in read if 1 <= len(readings[str(f)][0]) <= 256]
            print(f"{name}: {len(files)} palettes, {len(read)} read, {len(exact)} of 16 or 256 colours, "
                  f"{len(padded)} with --pad")
            for f in files:
                colours, error = readings[str(f)]
                if error:
                    print(f"    {f.name}: {error}")
            for part, count in zip(range(4), (len(files), len(read), len(exact), len(padded))):
                totals[part] += count
            for f in padded if arguments.pad else exact:
                colours = readings[str(f)][0]
                colours = colours + colours[-1:] * ((16 if len(colours) <= 16 else 256) - len(colours))
                target = Path(scratch) / "jasc" / (name.split()[0] + "-" + f.stem + ".pal")
                target.parent.mkdir(exist_ok=True)
                target.write_bytes(jasc(colours))
                taken.append(str(target))
        print(f"all: {totals[0]} palettes, {totals[1]} read, {totals[2]} of 16 or 256 colours, "
              f"{totals[3]} with --pad")
        if arguments.fit_figures and taken:
            sys.stdout.flush()
            subprocess.run([arguments.fit_figures] + taken, check=True)


if __name__ == "__main__":
    main()
