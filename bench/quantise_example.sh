#!/bin/sh
# The README's picture of a palette made from a real sprite: a frame of
# frozen-bubble-data's penguin (80 x 60, over 1,200 colours, transparent
# around it), made into 16 colours by tonemill-preview --quantise 16 and by
# pngquant 2.17 --nofs --speed 1 16 then tonemill-preview --fit --pad (B1 of
# docs/performance.md). Writes docs/quantised-sprite.png: the original, ours
# and B1 side by side, each pixel four times over, ours and B1 as the
# hardware shows them (their previews); prints both runs' figures
# (bench/quantise_figures: mean and 95th percentile CIEDE2000 per opaque pixel).
#   sh bench/quantise_example.sh BUILD
# BUILD holds tonemill-preview and bench/quantise_figures
# (-DTONEMILL_BENCHMARKS=ON). Installs pngquant and frozen-bubble-data when
# missing (apt); pngquant runs here only, and is never linked or shipped.
set -eu

build=$(cd "$1" && pwd)
docs=$(cd "$(dirname "$0")/../docs" && pwd)
. "$(dirname "$0")/common.sh"
require_programs "$build" tonemill-preview bench/quantise_figures
require_packages pngquant frozen-bubble-data

enter_scratch tonemill-quantise-example
cp /usr/share/games/frozen-bubble/gfx/pinguins/win_p1_0026.png penguin.png
"$build/tonemill-preview" -q --quantise 16 penguin.png
pngquant --nofs --speed 1 -f -o general.png 16 penguin.png
"$build/tonemill-preview" -q --fit --pad general.png >/dev/null
# The previews show each palette colour as the hardware shows its entry.
"$build/tonemill-preview" -q penguin.quantised.png >/dev/null
"$build/tonemill-preview" -q general.fitted.png >/dev/null
echo "ours (tonemill-preview --quantise 16):  mean, 95th percentile $("$build/bench/quantise_figures" penguin.png penguin.quantised.png)"
echo "B1 (pngquant 16, then --fit --pad):     mean, 95th percentile $("$build/bench/quantise_figures" penguin.png general.fitted.png)"

# Debian's Python, which has python3-pil.
/usr/bin/python3 - penguin.png penguin.quantised.preview.png general.fitted.preview.png "$docs/quantised-sprite.png" <<'EOF'
import sys
from PIL import Image

scale, gap = 4, 8
images = [Image.open(path).convert('RGBA') for path in sys.argv[1:4]]
width, height = images[0].size
# A checkerboard under the transparent pixels, as paint programs show them.
sheet = Image.new('RGBA', (3 * width * scale + 2 * gap, height * scale), (255, 255, 255, 255))
for number, image in enumerate(images):
    left = number * (width * scale + gap)
    board = Image.new('RGBA', (width * scale, height * scale))
    for y in range(0, height * scale, 8):
        for x in range(0, width * scale, 8):
            shade = 204 if (x // 8 + y // 8) % 2 else 240
            board.paste((shade, shade, shade, 255), (x, y, x + 8, y + 8))
    board.alpha_composite(image.resize((width * scale, height * scale), Image.NEAREST))
    sheet.paste(board, (left, 0))
sheet.convert('RGB').save(sys.argv[4], optimize=True)
EOF
echo "wrote $docs/quantised-sprite.png"
