#!/bin/sh
# Times tonemill-preview --fit against the same run without it, palette by
# palette, both started by bench/spawn_timer (interleaved rounds, standard
# output on /dev/null), over the real palettes and families of crowded ones
# written here, and prints each family's median and worst CPU ratio and the
# worst overall. The crowded families are where a fit has the most to do:
# 256 distinct colours that all want the same few entries.
#   - real: examples/*.pal, the palettes in tests/e2e/cases/*/in that the
#     preview fits, and any palette given after the settings;
#   - plane: 16 x 16 colours one apart in two components around a centre
#     (red and blue around 128 128 192, and two more);
#   - blocks: the first 256 colours of a 7 x 7 x 6 block (red slowest) at
#     BLOCKS places drawn from a fixed seed;
#   - near: the 256 colours nearest a centre, a ball of radius 4, at a few
#     centres;
#   - dark: 256 near-blacks, in boxes and the darkest corner of the cube.
#
#   bench/fit.sh [BUILD_DIR] [ROUNDS] [STARTS_PER_ROUND] [BLOCKS] [PALETTE...]
#   bench/fit.sh --write DIRECTORY [BLOCKS]     only writes the crowded palettes
#
# BUILD_DIR needs the benchmarks and the preview: see docs/performance.md. The
# runs happen in a fresh directory under ${TMPDIR:-/tmp}.
set -eu
. "$(dirname "$0")/common.sh"
source_dir=$(cd "$(dirname "$0")/.." && pwd)

# palette_lines: a JASC-PAL palette (CR LF) of the "red green blue" lines on
# standard input, the first 256 of them.
palette_lines() {
    printf 'JASC-PAL\r\n0100\r\n256\r\n'
    head -n 256 | while read -r red green blue; do printf '%d %d %d\r\n' "$red" "$green" "$blue"; done
}

# plane RED GREEN BLUE FIRST SECOND: 16 x 16 colours around the centre, the
# components FIRST and SECOND (1 red, 2 green, 3 blue) from centre - 8 to
# centre + 7.
plane() {
    i=0
    while [ $i -lt 256 ]; do
        r=$1 g=$2 b=$3
        x=$((i / 16 - 8)) y=$((i % 16 - 8))
        case $4 in 1) r=$((r + x)) ;; 2) g=$((g + x)) ;; 3) b=$((b + x)) ;; esac
        case $5 in 1) r=$((r + y)) ;; 2) g=$((g + y)) ;; 3) b=$((b + y)) ;; esac
        echo "$r $g $b"
        i=$((i + 1))
    done
}

# block RED GREEN BLUE: the block's first 256 colours from that corner.
block() {
    for r in 0 1 2 3 4 5 6; do
        for g in 0 1 2 3 4 5 6; do
            for b in 0 1 2 3 4 5; do echo "$(($1 + r)) $(($2 + g)) $(($3 + b))"; done
        done
    done
}

# ball RED GREEN BLUE: colours by their distance from the centre, nearest
# first, ties in order of the offsets.
ball() {
    for r in -5 -4 -3 -2 -1 0 1 2 3 4 5; do
        for g in -5 -4 -3 -2 -1 0 1 2 3 4 5; do
            for b in -5 -4 -3 -2 -1 0 1 2 3 4 5; do
                echo "$((r * r + g * g + b * b)) $(($1 + r)) $(($2 + g)) $(($3 + b))"
            done
        done
    done | sort -s -n -k1,1 | cut -d ' ' -f 2-
}

# darkest: the 256 colours of least sum, by sum.
darkest() {
    for r in 0 1 2 3 4 5 6 7 8 9 10; do
        for g in 0 1 2 3 4 5 6 7 8 9 10; do
            for b in 0 1 2 3 4 5 6 7 8 9 10; do echo "$((r + g + b)) $r $g $b"; done
        done
    done | sort -s -n -k1,1 | cut -d ' ' -f 2-
}

# box RED GREEN BLUE: every colour below the given bounds from black.
box() {
    r=0
    while [ $r -lt "$1" ]; do
        g=0
        while [ $g -lt "$2" ]; do
            b=0
            while [ $b -lt "$3" ]; do echo "$r $g $b"; b=$((b + 1)); done
            g=$((g + 1))
        done
        r=$((r + 1))
    done
}

# write_crowded DIRECTORY BLOCKS: FAMILY-NAME.pal for each crowded palette.
write_crowded() {
    plane 128 128 192 1 3 | palette_lines > "$1/plane-128-128-192-rb.pal"
    plane 128 128 192 1 2 | palette_lines > "$1/plane-128-128-192-rg.pal"
    plane 64 160 96 2 3 | palette_lines > "$1/plane-64-160-96-gb.pal"
    seed=21
    n=0
    while [ $n -lt "$2" ]; do
        seed=$(((seed * 1103515245 + 12345) % 2147483648)); r=$((seed / 65536 % 250))
        seed=$(((seed * 1103515245 + 12345) % 2147483648)); g=$((seed / 65536 % 250))
        seed=$(((seed * 1103515245 + 12345) % 2147483648)); b=$((seed / 65536 % 251))
        block $r $g $b | palette_lines > "$1/blocks-$r-$g-$b.pal"
        n=$((n + 1))
    done
    for centre in "128 128 128" "200 40 40" "40 60 200" "230 230 120" "20 20 20" "250 250 250"; do
        # shellcheck disable=SC2086 # the centre is three words
        ball $centre | awk '$1 >= 0 && $1 <= 255 && $2 >= 0 && $2 <= 255 && $3 >= 0 && $3 <= 255' |
            palette_lines > "$1/near-$(echo "$centre" | tr ' ' '-').pal"
    done
    darkest | palette_lines > "$1/dark-corner.pal"
    box 8 8 4 | palette_lines > "$1/dark-8-8-4.pal"
    box 4 8 8 | palette_lines > "$1/dark-4-8-8.pal"
    box 8 4 8 | palette_lines > "$1/dark-8-4-8.pal"
}

if [ "${1:-}" = --write ]; then
    write_crowded "$2" "${3:-16}"
    exit 0
fi

build=$(cd "${1:-build-perf}" && pwd)
rounds=${2:-5}
starts=${3:-1}
blocks=${4:-16}
if [ $# -gt 4 ]; then shift 4; else set --; fi
require_programs "$build" tonemill-preview bench/spawn_timer
enter_scratch tonemill-fit
mkdir real crowded
for palette in "$source_dir"/examples/*.pal "$source_dir"/tests/e2e/cases/*/in/*.pal "$@"; do
    # Only palettes the preview fits; the names need only be told apart.
    case $palette in
        "$source_dir"/tests/e2e/cases/*) name=$(basename "$(dirname "$(dirname "$palette")")")-$(basename "$palette") ;;
        *) name=$(basename "$palette") ;;
    esac
    cp "$palette" "real/$name"
    "$build/tonemill-preview" -q --fit -o . "real/$name" > /dev/null 2>&1 || rm "real/$name"
done
write_crowded crowded "$blocks"

# One line a palette: family, CPU ratio, wall ratio, name.
for palette in real/*.pal crowded/*.pal; do
    name=$(basename "$palette" .pal)
    family=$(dirname "$palette")
    [ "$family" = crowded ] && family=${name%%-*}
    "$build/bench/spawn_timer" "$rounds" "$starts" null \
        -- "$build/tonemill-preview" -o . "$palette" \
        -- "$build/tonemill-preview" -o . --fit "$palette" |
        sed -n "s/.*median ratio \([0-9.]*\) wall, \([0-9.]*\) CPU.*/$family \2 \1 $name/p"
done > ratios.txt

echo "--fit / the same run without it, median over $rounds rounds of $starts starts (CPU, wall)"
sort -k1,1 -k2,2g ratios.txt | awk '{ printf "  %-8s %6.2f %6.2f  %s\n", $1, $2, $3, $4 }'
echo
echo "family   palettes  median CPU  worst CPU  (wall)  worst palette"
sort -k1,1 -k2,2g ratios.txt | awk '
    function report() {
        if (count == 0) return
        printf "%-8s %8d %11.2f %10.2f %7.2f  %s\n", family, count, ratio[int((count + 1) / 2)], ratio[count], wall, worst
    }
    $1 != family { report(); family = $1; count = 0 }
    { ratio[++count] = $2; wall = $3; worst = $4 }
    END { report() }'
sort -k2,2g ratios.txt | tail -n 1 | awk '{ printf "worst overall: %.2f CPU, %.2f wall (%s, %s)\n", $2, $3, $1, $4 }'
