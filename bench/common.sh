# Sourced by bench/startup.sh and bench/preview.sh: what both need before they
# time anything, and the palette they both time.

# require_programs BUILD PROGRAM...: stops unless each program is built.
require_programs() {
    build_dir=$1
    shift
    for program in "$@"; do
        [ -x "$build_dir/$program" ] ||
            { echo "missing $build_dir/$program: build with -DTONEMILL_BENCHMARKS=ON" >&2; exit 2; }
    done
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
