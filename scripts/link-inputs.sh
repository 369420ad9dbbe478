#!/bin/sh
# The link of a shipped program, run so that the linker tells which input
# files went into it: GNU ld writes its map beside the program as
# <program>.link-map (the archive members it took), wasm-ld lists them with
# --trace into <program>.link-trace. scripts/notices.py checks every library
# named there against the notices shipped with the program.
# CMake runs it as the programs' linker launcher: link-inputs.sh <link command...>
set -eu
output=""
previous=""
for argument in "$@"; do
    [ "$previous" = -o ] && output=$argument
    previous=$argument
done
[ -n "$output" ] || exec "$@"
case $(basename "$1") in
    em++* | emcc*)
        rm -f "$output.link-trace"
        "$@" -Wl,--trace >"$output.link-trace.part"
        mv "$output.link-trace.part" "$output.link-trace" ;;
    *)
        rm -f "$output.link-map"
        exec "$@" "-Wl,-Map=$output.link-map" ;;
esac
