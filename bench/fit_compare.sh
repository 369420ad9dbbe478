#!/bin/sh
# Checks that two builds of tonemill-preview fit palettes the same, byte for
# byte: the exit status, the whole report on standard output and every file
# written (STEM.fitted.pal among them), with no colour kept, --keep 0 and
# --keep 0,3,5-7. For a change to the fit's speed that must not change its
# results. The palettes: examples/*.pal, every input of tests/e2e/cases/*/in,
# the crowded palettes of bench/fit.sh --write DIR BLOCKS, RANDOM palettes
# of 1 to 256 colours with components from -40 to 300, five palettes at the
# edges of what the fit takes as crowded, and any given.
#
#   bench/fit_compare.sh OLD_BUILD NEW_BUILD [BLOCKS] [RANDOM] [PALETTE...]
#
# Prints each difference and a count of runs; exits with 1 on any difference.
set -eu
. "$(dirname "$0")/common.sh"
source_dir=$(cd "$(dirname "$0")/.." && pwd)

old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
blocks=${3:-64}
random=${4:-40}
if [ $# -gt 4 ]; then shift 4; else set --; fi
require_programs "$old" tonemill-preview
require_programs "$new" tonemill-preview
enter_scratch tonemill-fit-compare
mkdir in
for palette in "$source_dir"/examples/*.pal "$source_dir"/tests/e2e/cases/*/in/* \
    "$source_dir"/tests/e2e/cases/*/in/*/* "$@"; do
    [ -f "$palette" ] || continue
    case $palette in
        "$source_dir"/tests/e2e/cases/*) name=$(echo "${palette#"$source_dir"/tests/e2e/cases/}" | tr '/ ' '--') ;;
        *) name=$(basename "$palette") ;;
    esac
    cp "$palette" "in/$name"
done
sh "$source_dir/bench/fit.sh" --write in "$blocks"
# Random palettes from a fixed seed, CR LF line ends.
awk -v count="$random" 'BEGIN {
    srand(17)
    for (p = 0; p < count; ++p) {
        file = sprintf("in/random-%02d.pal", p)
        size = 1 + int(rand() * 256)
        printf "JASC-PAL\r\n0100\r\n%d\r\n", size > file
        for (i = 0; i < size; ++i) {
            printf "%d %d %d\r\n", int(rand() * 341) - 40, int(rand() * 341) - 40, int(rand() * 341) - 40 > file
        }
        close(file)
    }
}'

# Palettes at the edges of what a fit takes as crowded: 64 and 63 distinct
# colours (each written four times), two clusters far apart, a cluster with
# colours spread around it, and a cluster across the cube's corner with
# components outside 0..255.
awk 'BEGIN {
    srand(23)
    for (p = 0; p < 5; ++p) {
        file = sprintf("in/edge-%d.pal", p)
        printf "JASC-PAL\r\n0100\r\n256\r\n" > file
        for (i = 0; i < 256; ++i) {
            k = p < 2 ? i % (64 - p) : i
            if (p < 2) { r = 100 + k % 4; g = 150 + int(k / 4) % 4; b = 60 + int(k / 16) }
            else if (p == 2) { c = k % 128; base = k < 128 ? 30 : 210; r = base + c % 7; g = base - 20 + int(c / 7) % 7; b = 200 - base / 2 + int(c / 49) }
            else if (p == 3 && k >= 200) { r = int(rand() * 256); g = int(rand() * 256); b = int(rand() * 256) }
            else if (p == 3) { r = 120 + k % 7; g = 120 + int(k / 7) % 7; b = 120 + int(k / 49) }
            else { r = -3 + k % 7; g = 252 + int(k / 7) % 7; b = -2 + int(k / 49) }
            printf "%d %d %d\r\n", r, g, b > file
        }
        close(file)
    }
}'

runs=0
differences=0
for palette in in/*; do
    for keep in none 0 0,3,5-7; do
        set -- --fit
        [ "$keep" = none ] || set -- --fit --keep "$keep"
        for side in old new; do
            rm -rf "$side" && mkdir "$side"
            build=$old
            [ "$side" = new ] && build=$new
            status=0
            (cd "$side" && "$build/tonemill-preview" "$@" -o out "../$palette" > report 2> errors) || status=$?
            echo "$status" > "$side/status"
        done
        runs=$((runs + 1))
        if ! diff -r old new > /dev/null; then
            differences=$((differences + 1))
            echo "differs: $palette --keep $keep"
            diff -r old new | head -n 5
        fi
    done
done
echo "$runs runs, $differences with a difference"
[ "$differences" -eq 0 ]
