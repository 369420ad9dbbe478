#!/bin/sh
# The quantiser against today's way on real art that is not the tests' own:
# sprites, tiles and backgrounds from Debian's pingus-data and frozen-bubble-data,
# icons from tango-icon-theme. For each image and N (16, 256):
#   ours  tonemill-preview --quantise N
#   B1    pngquant 2.17 --nofs --speed 1 to N colours, then tonemill-preview
#         --fit --pad with the indices kept (STEM.fitted.png)
#   B1'   B1's fitted palette with each pixel remapped to its nearest colour
# The figure is the CIEDE2000 between each opaque source pixel and the colour
# the hardware shows for its index, per image its mean and 95th percentile
# (bench/quantise_figures.cpp); CPU time (user + system) of ours and of
# pngquant, run in turn. Prints one line per image and N, then the medians.
#   bench/quantise.sh BUILD [IMAGES]
# BUILD holds tonemill-preview and quantise_figures (-DTONEMILL_BENCHMARKS=ON);
# IMAGES (default 24) how many images are taken, spread evenly over the
# sorted list; QUANTISE_COUNTS (default "16 256") the palette sizes, one
# alone for a quicker run. Installs pngquant and the data packages when
# missing (apt).
# pngquant runs here only: it is never linked or shipped.
set -eu

build=$(cd "$1" && pwd)
count=${2:-24}
counts=${QUANTISE_COUNTS:-16 256}
. "$(dirname "$0")/common.sh"
require_programs "$build" tonemill-preview bench/quantise_figures

require_packages pngquant pingus-data frozen-bubble-data tango-icon-theme

enter_scratch tonemill-quantise-bench
find /usr/share/games/pingus /usr/share/games/frozen-bubble \
     /usr/share/icons/Tango/32x32 -name '*.png' -size +8k 2>/dev/null | LC_ALL=C sort > all.txt
total=$(wc -l < all.txt)
awk -v n="$count" -v total="$total" 'NR == 1 { step = total / n } int((NR - 1) % step) == 0 && taken < n { print; taken++ }' \
    all.txt > images.txt

cpu() {  # cpu SECONDS-FILE COMMAND...: runs it, adds its user + system time to the file
    file=$1
    shift
    /usr/bin/time -f '%U %S' -o time.txt "$@" >out.txt 2>&1 || true
    awk '{ print $1 + $2 }' time.txt >> "$file"
}

printf '%-44s %4s %8s %8s %8s %8s %8s %7s %7s\n' image N ours B1 "B1'" ours95 "B1'95" cpu pq
for n in $counts; do
    : > "rows-$n.txt"
    i=0
    while read -r image; do
        i=$((i + 1))
        cp "$image" "in$i.png"
        rm -f ours.txt pq.txt
        cpu ours.txt "$build/tonemill-preview" -q --quantise "$n" "in$i.png"
        lossless=$(grep -c 'each at its nearest reachable colour' out.txt || true)
        cpu pq.txt pngquant --nofs --speed 1 -f -o "pq$i.png" "$n" "in$i.png"
        [ -f "pq$i.png" ] && [ -f "in$i.quantised.png" ] || continue
        "$build/tonemill-preview" -q --fit --pad "pq$i.png" >/dev/null 2>&1 || continue
        ours=$("$build/bench/quantise_figures" "in$i.png" "in$i.quantised.png")
        b1=$("$build/bench/quantise_figures" "in$i.png" "pq$i.fitted.png")
        b1r=$("$build/bench/quantise_figures" "in$i.png" "pq$i.fitted.png" --remap)
        line=$(printf '%s %s %s %s %s %s' "$(basename "$(dirname "$image")")/$(basename "$image")" "$n" \
            "$ours" "$b1" "$b1r" "$(cat ours.txt) $(cat pq.txt) $lossless")
        echo "$line" >> "rows-$n.txt"
        echo "$line" | awk '{ printf "%-44s %4s %8.3f %8.3f %8.3f %8.3f %8.3f %7.3f %7.3f\n",
                                      $1, $2, $3, $5, $7, $4, $8, $9, $10 }'
        rm -f "in$i"* "pq$i"*
    done < images.txt
done

# Medians of ours against B1 and B1' and of the time ratio, over the images
# where B1' is not already lossless: where ours is (its summary says so) and
# B1' is as good, B1' is at the floor too.
for n in $counts; do
    awk -v n="$n" '
        function median(list, count,    i, j, t) {
            for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++) if (list[j] < list[i]) { t = list[i]; list[i] = list[j]; list[j] = t }
            return count % 2 ? list[(count + 1) / 2] : (list[count / 2] + list[count / 2 + 1]) / 2
        }
        !($11 > 0 && $7 <= $3 + 1e-9) {
            k++
            below_b1[k] = 1 - $3 / $5
            below_b1r[k] = 1 - $3 / $7
            if ($4 <= $8 + 1e-9) p95_ok++
            ratio[k] = $10 > 0 ? $9 / $10 : 1
        }
        END {
            printf "N=%s: %d images; mean error below B1 %.1f %%, below B1\047 %.1f %% (medians); 95th percentile no worse than B1\047 on %d of %d; CPU time %.2fx pngquant (median)\n",
                n, k, 100 * median(below_b1, k), 100 * median(below_b1r, k), p95_ok, k, median(ratio, k)
        }' "rows-$n.txt"
done
