"""What every end-to-end case shares: running the tool, the messages, the grey
palette whose entries need no arithmetic, and byte-for-byte comparison of
standard output and of the files a run leaves behind."""
import argparse
import os
import shutil
import stat
import subprocess
import tempfile
import time
from pathlib import Path

TIME_LIMIT = 60

NO_INPUT = b"No input file specified\r\n"
HEADER_REJECTED = b"Only JASC-PAL is supported\r\n"
COUNT_REJECTED = b"Only 16 or 256 color palettes are supported\r\n"
SUCCESS = b"TONEMILL conversion was successful\r\n"
SAME_FILE = b"Array file would overwrite the palette file\r\n"
NOT_WRITTEN = b"Array file could not be written\r\n"

# Sixteen grey levels: a grey x x x packs to x * 256 + 0x88 (luma x, both
# chroma values 128, reduced to 8), which needs no further arithmetic.
GREYS = list(range(15)) + [255]
GREY_PALETTE = b"JASC-PAL\r\n0100\r\n16\r\n" + b"".join(b"%d %d %d\r\n" % (x, x, x) for x in GREYS)
GREY_ECHO = b"".join(b"%d %d %d -> 0x%X\r\n" % (x, x, x, x * 256 + 0x88) for x in GREYS)


def grey_array(base_name: bytes) -> bytes:
    entries = b", ".join(b"0x%X" % (x * 256 + 0x88) for x in GREYS)
    return b"const u16 " + base_name + b"_pal[] = { " + entries + b" };\r\n"


class Tool:
    def __init__(self, path, launcher):
        self.path = str(Path(path).resolve())
        self.launcher = launcher
        self.windows = self.path.lower().endswith(".exe")

    def run(self, args, cwd, stdout=subprocess.PIPE, preexec_fn=None, env=None):
        command = self.launcher + [self.path] + args
        started = time.monotonic()
        result = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=stdout,
                                stderr=subprocess.PIPE, timeout=TIME_LIMIT, preexec_fn=preexec_fn,
                                env=env)
        # Every failure of the tools says why. A failure that says nothing at
        # all under a launcher is the launcher's: Wine, whose own messages are
        # silenced, at rare times fails to start a program and exits 1. One
        # more run tells the two apart, since the tools give the same answer
        # every time.
        if self.launcher and result.returncode != 0 and stdout == subprocess.PIPE \
                and not result.stdout and not result.stderr:
            print(f"note: {Path(self.path).name} {args!r} failed silently under the launcher; run once more",
                  flush=True)
            result = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=stdout,
                                    stderr=subprocess.PIPE, timeout=TIME_LIMIT, preexec_fn=preexec_fn,
                                    env=env)
        result.seconds = time.monotonic() - started
        return result


def files_in(directory: Path) -> dict:
    found = {}
    for root, dirs, names in os.walk(directory):
        for name in names + [d for d in dirs if os.path.islink(os.path.join(root, d))]:
            full = Path(root) / name
            relative = str(full.relative_to(directory))
            if full.is_symlink():
                found[relative] = ("link", os.readlink(full))
            elif full.is_file():
                found[relative] = full.read_bytes()
            else:
                found[relative] = ("special", stat.S_IFMT(full.lstat().st_mode))
    return found


def check_run(result, stdout):
    problems = []
    if result.returncode != 0:
        problems.append(f"exit status {result.returncode}")
    if result.stderr:
        problems.append(f"standard error: {result.stderr[:200]!r}")
    if stdout is not None and result.stdout != stdout:
        problems.append(f"standard output\n    expected {stdout[:400]!r}\n    actual   {result.stdout[:400]!r}")
    return problems


def check_files(directory, expected):
    actual = files_in(directory)
    problems = []
    for name in sorted(set(actual) | set(expected)):
        if name not in actual:
            problems.append(f"missing file {name!r}")
        elif name not in expected:
            problems.append(f"unexpected file {name!r}")
        elif actual[name] != expected[name]:
            problems.append(f"file {name!r}\n    expected {expected[name][:300]!r}\n    actual   {actual[name][:300]!r}")
    return problems


# Cases made at run time. Each takes the tool and a fresh scratch directory and
# gives a list of problems; `only` names the platform a case needs.
RUN_TIME_CASES = []


def case(only=None):
    def register(function):
        RUN_TIME_CASES.append((function.__name__, only, function))
        return function
    return register


def expect(tool, scratch, args, expected_stdout, files, **run_options):
    result = tool.run(args, scratch, **run_options)
    return check_run(result, expected_stdout) + check_files(scratch, files)




def run_suite(description, tool_help, cases, scratch_prefix):
    """Parses --tool, --launcher and --only, runs each (name, only, run) case
    in a fresh scratch directory, prints what failed and gives the exit status."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--tool", required=True, help=tool_help)
    parser.add_argument("--launcher", default="", help="a command that runs the tool, its words joined by commas")
    parser.add_argument("--only", help="run just the case of this name")
    options = parser.parse_args()
    tool = Tool(options.tool, [word for word in options.launcher.split(",") if word])
    platform = "windows" if tool.windows else "posix"

    failed, skipped, passed = [], [], 0
    for name, only, run in cases:
        if options.only and name != options.only:
            continue
        if only and only != platform:
            skipped.append(name)
            continue
        scratch = Path(tempfile.mkdtemp(prefix=scratch_prefix))
        try:
            problems = run(tool, scratch)
        except subprocess.TimeoutExpired:
            problems = [f"no end within {TIME_LIMIT} seconds"]
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
        if problems:
            failed.append(name)
            print(f"FAIL {name}")
            for problem in problems:
                print(f"  {problem}")
        else:
            passed += 1
    print(f"{passed} passed, {len(failed)} failed, {len(skipped)} skipped on {platform}")
    if skipped:
        print("skipped: " + ", ".join(skipped))
    return 1 if failed else 0
