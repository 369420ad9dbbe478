# Sourced by the benchmarks: what they need before they time anything (their
# programs, Debian's packages, a scratch folder), and the palette some time.

# require_programs BUILD PROGRAM...: stops unless each program is built.
require_programs() {
    build_dir=$1
    shift
    for program in "$@"; do
        [ -x "$build_dir/$program" ] ||
            { echo "missing $build_dir/$program: build with -DTONEMILL_BENCHMARKS=ON" >&2; exit 2; }
    done
}

# require_packages PACKAGE...: installs with apt those of Debian's packages
# that are missing (the art and the baseline quantiser the benchmarks run).
require_packages() {
    missing=""
    for package in "$@"; do
        dpkg -s "$package" >/dev/null 2>&1 || missing="$missing $package"
    done
    if [ -n "$missing" ]; then
        sudo=""
        [ "$(id -u)" -eq 0 ] || sudo=sudo
        $sudo apt-get install -y --no-install-recommends $missing >/dev/null
    fi
}

# enter_scratch NAME: moves into a fresh directory under ${TMPDIR:-/tmp},
# removed again when the script ends.
enter_scratch() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    trap 'exit 1' INT TERM HUP PIPE
    cd "$work"
}

# write_palette_256 writes a 256-colour JASC-PAL palette with CR LF line ends,
# the size a real one has, on standard output.
write_palette_256() {
    printf 'JASC-PAL\r\n0100\r\n256\r\n'
    i=0
    while [ $i -lt 256 ]; do
        printf '%d %d %d\r\n' $i $(((i * 37) % 256)) $((255 - i))
        i=$((i + 1))
    done
}
