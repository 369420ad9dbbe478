#!/bin/sh
# What flushing the outputs to the disk costs: tonemill-preview -q over
# 5,000 16-colour palettes in one run, 10,000 outputs,
#   - new: into an empty directory (new names: only the directory is
#     flushed, once per input);
#   - replacing: again over the outputs of the run before (each new file
#     flushed before it replaces the old one, then the directory).
# Each goes once with every fsync as the program makes it and once with
# every fsync skipped (strace --seccomp-bpf -e inject=fsync:retval=0), both
# under strace so that they differ in nothing else, back to back in turns,
# ROUNDS times. Prints the median wall time of each and the median of the
# rounds' ratios, flushed / skipped. The files are on the file system of
# ${TMPDIR:-/tmp}.
#
#   bench/flush.sh [BUILD_DIR] [ROUNDS]
set -eu
. "$(dirname "$0")/common.sh"
build=$(cd "${1:-build-perf}" && pwd)
rounds=${2:-5}
require_programs "$build" tonemill-preview
command -v strace > /dev/null || { echo "needs strace (Debian: strace)" >&2; exit 2; }
preview="$build/tonemill-preview"
enter_scratch tonemill-flush

# Palette i: 16 colours of its own.
mkdir in
awk 'BEGIN {
    for (i = 0; i < 5000; i++) {
        name = sprintf("in/p%04d.pal", i)
        printf "JASC-PAL\r\n0100\r\n16\r\n" > name
        for (c = 0; c < 16; c++) printf "%d %d %d\r\n", (i + c * 16) % 256, (i * 7 + c) % 256, (c * 16 + i % 16) % 256 > name
        close(name)
    }
}'

# run_ms flushed|skipped DIRECTORY: one run's wall time in milliseconds,
# outputs into DIRECTORY.
run_ms() {
    inject=""
    [ "$1" = skipped ] && inject="-e inject=fsync:retval=0"
    start=$(date +%s%N)
    # shellcheck disable=SC2086
    strace -f --seccomp-bpf -qq -o /dev/null -e trace=fsync $inject "$preview" -q -o "$2" in/*.pal > /dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: > times
round=1
while [ "$round" -le "$rounds" ]; do
    # The order turns each round, so that neither always runs first.
    order="flushed skipped"
    [ $((round % 2)) -eq 0 ] && order="skipped flushed"
    for kind in $order; do
        echo "new $kind $round $(run_ms "$kind" "new-$kind-$round")" >> times
    done
    for kind in $order; do
        echo "replacing $kind $round $(run_ms "$kind" "new-$kind-1")" >> times
    done
    round=$((round + 1))
done

echo "5,000 palettes, 10,000 outputs, one run; medians of $rounds rounds"
echo "outputs    flushed  skipped  flushed / skipped"
for outputs in new replacing; do
    flushed=$(awk -v o="$outputs" '$1 == o && $2 == "flushed" { print $4 }' times | median)
    skipped=$(awk -v o="$outputs" '$1 == o && $2 == "skipped" { print $4 }' times | median)
    ratio=$(awk -v o="$outputs" '$1 == o { t[$3, $2] = $4; n[$3] = 1 }
        END { for (r in n) printf "%.3f\n", t[r, "flushed"] / t[r, "skipped"] }' times | median)
    printf '%-10s %6s ms %6s ms  %s\n' "$outputs" "$flushed" "$skipped" "$ratio"
done
