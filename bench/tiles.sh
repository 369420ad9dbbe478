#!/bin/sh
# Palettes for tiles against a plain tile-clustering baseline, on real tiled
# art that is not the tests' own, from Debian's frozen-bubble-data and
# pingus-data: screens of 256 x 224 cut from the centre of backgrounds, and
# sprite sheets cut to whole 8 x 8 tiles. For each image and P x C (16x16,
# and 4x16 for the sprite sheets):
#   ours    tonemill-preview --quantise PxC
#   floor   each opaque pixel at its nearest reachable colour
#   B3      the tiles grouped into P clusters by their mean colour (k-means),
#           each group's tiles quantised to C colours by pngquant 2.17
#           --nofs --speed 1, each palette fitted by tonemill-preview --fit
#           --pad, each tile on the palette that shows it best
#   single  tonemill-preview --quantise C: one palette for every tile
# The figure is the CIEDE2000 between each opaque source pixel and the colour
# the hardware shows for its index, per image the mean (bench/quantise_figures
# for ours and single, bench/tile_figures for the floor and B3). CPU time
# (user + system, TILES_REPEAT runs, default 3) of ours and of
# pngquant --speed 1 16 on the same image, run in turn. Prints one line per
# image and P x C, then the medians.
#   bench/tiles.sh BUILD [IMAGE...]
# BUILD holds tonemill-preview, quantise_figures and tile_figures
# (-DTONEMILL_BENCHMARKS=ON); IMAGEs replace the default twelve, each taken
# as a screen when it is at least 256 x 224 and as a sprite sheet otherwise.
# pngquant runs here only: it is never linked or shipped.
set -eu

build=$(cd "$1" && pwd)
shift
repeat=${TILES_REPEAT:-3}
. "$(dirname "$0")/common.sh"
require_programs "$build" tonemill-preview bench/quantise_figures bench/tile_figures
command -v pngquant >/dev/null || { echo "pngquant is missing" >&2; exit 2; }

fb=/usr/share/games/frozen-bubble/gfx
pi=/usr/share/games/pingus/data/images
if [ $# -eq 0 ]; then
    set -- "$fb/backgrnd.png" "$fb/back_one_player.png" "$fb/back_hiscores.png" "$pi/core/menu/layer2.png" \
        "$pi/textures/clouds3.png" "$pi/textures/mountain.png" "$pi/textures/easter_grass.png" \
        "$pi/textures/stones.png" "$pi/core/buttons/armageddon_anim.png" "$pi/liquids/slime.png" \
        "$pi/worldobjs/teleportertarget.png" "$pi/traps/fake_exit.png"
fi
for image in "$@"; do
    [ -f "$image" ] || { echo "missing $image (Debian's frozen-bubble-data and pingus-data)" >&2; exit 2; }
done

enter_scratch tonemill-tiles-bench
figures="$build/bench/tile_figures"

cpu() {  # cpu SECONDS-FILE COMMAND...: runs it $repeat times, writes the user + system time of one run
    file=$1
    shift
    /usr/bin/time -f '%U %S' -o time.txt sh -c 'n=$1; shift; i=0
        while [ $i -lt "$n" ]; do "$@" >/dev/null 2>&1 || true; i=$((i + 1)); done' sh "$repeat" "$@"
    awk -v n="$repeat" '{ print ($1 + $2) / n }' time.txt > "$file"
}

: > rows.txt
printf '%-34s %7s %5s %8s %8s %8s %8s %6s %7s %7s %s\n' image size PxC ours floor B3 single cut cpu pq lossless
i=0
for image in "$@"; do
    i=$((i + 1))
    name=$(basename "$(dirname "$image")")/$(basename "$image")
    # Screens are cut to 256 x 224; sprite sheets keep their whole size.
    size=$("$figures" crop "$image" "in$i.png" 100000 100000)
    kind=sheet
    if [ "${size% *}" -ge 256 ] && [ "${size#* }" -ge 224 ]; then
        size=$("$figures" crop "$image" "in$i.png" 256 224)
        kind=screen
    fi
    grids=16x16
    [ "$kind" = sheet ] && grids="16x16 4x16"
    floor=$("$figures" floor "in$i.png")
    "$build/tonemill-preview" --quantise 16 "in$i.png" >/dev/null 2>&1
    single=$("$build/bench/quantise_figures" "in$i.png" "in$i.quantised.png" | cut -d' ' -f1)
    cpu pq.txt pngquant --speed 1 -f -o "pqtime$i.png" 16 "in$i.png"
    for grid in $grids; do
        palettes=${grid%x*}
        colours=${grid#*x}
        "$build/tonemill-preview" --quantise "$grid" "in$i.png" > out.txt 2>&1
        lossless=no
        grep -q 'each at its nearest reachable colour' out.txt && lossless=yes
        ours=$("$build/bench/quantise_figures" "in$i.png" "in$i.quantised.png" | cut -d' ' -f1)
        cpu ours.txt "$build/tonemill-preview" --quantise "$grid" "in$i.png"
        # B3: cluster, quantise and fit each group, then the best palette per tile.
        rm -f group*
        groups=$("$figures" cluster "in$i.png" "$palettes" group)
        fitted=""
        k=0
        while [ $k -lt "$groups" ]; do
            pngquant --nofs --speed 1 -f -o "group-$k.pq.png" "$colours" "group-$k.png"
            "$build/tonemill-preview" -q --fit --pad "group-$k.pq.png" >/dev/null
            fitted="$fitted group-$k.pq.fitted.png"
            k=$((k + 1))
        done
        # shellcheck disable=SC2086
        b3=$("$figures" assign "in$i.png" $fitted)
        line="$name $size $grid $ours $floor $b3 $single $(cat ours.txt) $(cat pq.txt) $lossless $kind"
        echo "$line" >> rows.txt
        echo "$line" | awk '{ cut = ($7 - $6 > 1e-9) ? sprintf("%5.1f%%", 100 * ($7 - $5) / ($7 - $6)) : "     -"
                              printf "%-34s %7s %5s %8.3f %8.3f %8.3f %8.3f %6s %7.3f %7.3f %s\n",
                                     $1, $2 "x" $3, $4, $5, $6, $7, $8, cut, $9, $10, $11 }'
    done
    rm -f "in$i"* "single$i"* "pqtime$i"* group*
done

# Per P x C, the medians over the images: the share of B3's excess over the
# floor that ours cuts (images where B3 is above the floor), ours below one
# palette of C colours, and ours' CPU time over pngquant's, over all images
# and over the screens alone.
for grid in 16x16 4x16; do
    awk -v grid="$grid" '
        function median(list, count,    i, j, t) {
            if (count == 0) return 0
            for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++) if (list[j] < list[i]) { t = list[i]; list[i] = list[j]; list[j] = t }
            return count % 2 ? list[(count + 1) / 2] : (list[count / 2] + list[count / 2 + 1]) / 2
        }
        $4 == grid {
            n++
            if ($7 - $6 > 1e-9) cut[++cuts] = ($7 - $5) / ($7 - $6)
            if ($8 > 0) below[++belows] = 1 - $5 / $8
            if ($5 <= $8 + 1e-9) no_worse++
            ratio[n] = $10 > 0 ? $9 / $10 : 1
            if ($12 == "screen") screen[++screens] = ratio[n]
            if ($11 == "yes") lossless = lossless " " $1
        }
        END {
            if (n == 0) exit
            printf "%s: %d images; B3\047s excess cut %.1f %% (median of %d); %.1f %% below one palette (median), no worse on %d of %d; CPU time %.2fx pngquant (median)%s; lossless:%s\n",
                grid, n, 100 * median(cut, cuts), cuts, 100 * median(below, belows), no_worse, n, median(ratio, n),
                screens ? sprintf(", %.2fx on the %d screens", median(screen, screens), screens) : "",
                lossless == "" ? " none" : lossless
        }' rows.txt
done
