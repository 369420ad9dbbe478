#!/bin/sh
# Times the built tool converting a 256-colour palette against the floor, a
# statically linked C program that does nothing, both started the same way by
# bench/spawn_timer: interleaved rounds, standard output on /dev/null and then
# on a pipe. Prints the medians and the median ratio of tool to floor, and of
# floor_io to floor: floor_io makes only the system calls that a run cannot do
# without (the array file, one console write per line), so it shows how much
# of the gap is the file system and the console rather than the tool.
#
#   bench/startup.sh [BUILD_DIR] [ROUNDS] [STARTS_PER_ROUND]
#
# BUILD_DIR needs the benchmarks: cmake -S . -B build-perf -G Ninja
# -DCMAKE_BUILD_TYPE=Release -DTONEMILL_BENCHMARKS=ON && cmake --build build-perf
# The runs happen in a fresh directory under ${TMPDIR:-/tmp}.
#
# TONEMILL_PACKAGED=/usr/bin/tonemill (or the tonemill of an unpacked .deb)
# times that one too, and floor_io_shared, floor_io linked against the shared
# C library as the Debian package's tonemill is: the ratios to the floor then
# show what the shared C library costs each of them.
set -eu
. "$(dirname "$0")/common.sh"
build=$(cd "${1:-build-perf}" && pwd)
rounds=${2:-30}
starts=${3:-20}
require_programs "$build" tonemill bench/floor bench/floor_io bench/spawn_timer
packaged=""
if [ -n "${TONEMILL_PACKAGED:-}" ]; then
    packaged=$(cd "$(dirname "$TONEMILL_PACKAGED")" && pwd)/$(basename "$TONEMILL_PACKAGED")
fi
enter_scratch tonemill-startup
write_palette_256 > palette.pal
"$build/tonemill" palette.pal | tail -n 1

if [ -n "$packaged" ]; then
    require_programs "$build" bench/floor_io_shared
    # Under a name of its own in the timer's table.
    ln -s "$packaged" tonemill-packaged
    packaged=$work/tonemill-packaged
    "$packaged" palette.pal | tail -n 1
fi

for output in null pipe; do
    echo
    "$build/bench/spawn_timer" "$rounds" "$starts" "$output" \
        -- "$build/bench/floor" palette.pal \
        -- "$build/tonemill" palette.pal \
        -- "$build/bench/floor_io" palette.pal \
        ${packaged:+-- "$build/bench/floor_io_shared" palette.pal -- "$packaged" palette.pal}
done
