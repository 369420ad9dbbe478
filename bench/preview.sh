#!/bin/sh
# Times whole runs of tonemill-preview against the PNG work that any program
# making the same file with the same library cannot avoid, both started the
# same way by bench/spawn_timer (interleaved rounds, standard output on
# /dev/null):
#   - a 256-colour palette against png_baseline swatch: a static program that
#     starts, encodes a 512 x 512 swatch sheet and writes it;
#   - a 4096 x 4096 image in 256 colours against png_baseline roundtrip:
#     decoding that PNG and encoding it again;
#   - --fit against the same run without it, for the 16-colour example
#     palette and the 256-colour one.
#   - a 4096 x 4096 image whose 16,777,216 pixels all differ, noise to the
#     compressor, against the same roundtrip; then the peak resident memory
#     of one run of each (/usr/bin/time).
#
#   bench/preview.sh [BUILD_DIR] [ROUNDS] [STARTS_PER_ROUND] [IMAGE_ROUNDS]
#
# BUILD_DIR needs the benchmarks and the preview, linked as the release is:
# see docs/performance.md. The runs happen in a fresh directory under
# ${TMPDIR:-/tmp}.
set -eu
. "$(dirname "$0")/common.sh"
build=$(cd "${1:-build-perf}" && pwd)
rounds=${2:-20}
starts=${3:-10}
image_rounds=${4:-7}
require_programs "$build" tonemill-preview bench/png_baseline bench/spawn_timer
examples=$(cd "$(dirname "$0")/../examples" && pwd)
enter_scratch tonemill-preview
write_palette_256 > palette.pal
cp "$examples/dusk.pal" dusk.pal
"$build/bench/png_baseline" image 4096 sheet.png
"$build/bench/png_baseline" distinct 4096 distinct.png
"$build/tonemill-preview" -q palette.pal sheet.png distinct.png

echo "256-colour palette: baseline, then the preview"
"$build/bench/spawn_timer" "$rounds" "$starts" null \
    -- "$build/bench/png_baseline" swatch swatch.png \
    -- "$build/tonemill-preview" palette.pal
echo
echo "4096 x 4096 image in 256 colours: baseline, then the preview"
"$build/bench/spawn_timer" "$image_rounds" 1 null \
    -- "$build/bench/png_baseline" roundtrip sheet.png roundtrip.png \
    -- "$build/tonemill-preview" sheet.png
echo
echo "16-colour palette: the preview, then the preview with --fit"
"$build/bench/spawn_timer" "$rounds" "$starts" null \
    -- "$build/tonemill-preview" dusk.pal \
    -- "$build/tonemill-preview" --fit dusk.pal
echo
echo "256-colour palette: the preview, then the preview with --fit"
"$build/bench/spawn_timer" "$rounds" "$starts" null \
    -- "$build/tonemill-preview" palette.pal \
    -- "$build/tonemill-preview" --fit palette.pal
echo "4096 x 4096 image, every pixel a different colour: baseline, then the preview"
"$build/bench/spawn_timer" "$image_rounds" 1 null \
    -- "$build/bench/png_baseline" roundtrip distinct.png roundtrip.png \
    -- "$build/tonemill-preview" distinct.png
echo
echo "peak resident memory, same image: baseline, then the preview (decoded image: 65,536 KB)"
/usr/bin/time -f "%M KB" "$build/bench/png_baseline" roundtrip distinct.png roundtrip.png
/usr/bin/time -f "%M KB" "$build/tonemill-preview" distinct.png > /dev/null
