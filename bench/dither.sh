#!/bin/sh
# Whether --dither helps where it should: on gradients and photo-like art,
# each made into 16 colours with and without --dither, the error after a
# slight blur of both images (a Gaussian of sigma 1 in linear light, as the eye
# blends a dither: bench/quantise_figures --blur), and the plain per-pixel
# error beside it. The images: frozen-bubble-data's rendered backgrounds and
# pingus-data's painted ones, cut to 256 x 224, Tango's 32 x 32 icons of soft
# gradients, and two smooth gradients made here. Prints one line per image and
# how many the dither lowered.
#   sh bench/dither.sh BUILD
# BUILD holds tonemill-preview and bench/quantise_figures
# (-DTONEMILL_BENCHMARKS=ON). Installs the art packages when missing (apt).
set -eu

build=$(cd "$1" && pwd)
. "$(dirname "$0")/common.sh"
require_programs "$build" tonemill-preview bench/quantise_figures
require_packages pingus-data frozen-bubble-data tango-icon-theme

enter_scratch tonemill-dither-bench
# Debian's Python, which has python3-pil: the crops and the made gradients.
/usr/bin/python3 - <<'EOF'
from PIL import Image

crops = {
    'fb-one-player': '/usr/share/games/frozen-bubble/gfx/back_one_player.png',
    'fb-hiscores': '/usr/share/games/frozen-bubble/gfx/back_hiscores.png',
    'fb-paused': '/usr/share/games/frozen-bubble/gfx/back_paused.png',
    'pingus-mountain': '/usr/share/games/pingus/data/images/textures/mountain.png',
    'pingus-nightjungle': '/usr/share/games/pingus/data/images/textures/nightjungle.jpg',
    'pingus-blueflame': '/usr/share/games/pingus/data/images/textures/blueflame.jpg',
}
for name, path in crops.items():
    image = Image.open(path).convert('RGB')
    width, height = min(256, image.width), min(224, image.height)
    left, top = (image.width - width) // 2, (image.height - height) // 2
    image.crop((left, top, left + width, top + height)).save(f'{name}.png')
for name in ['weather-few-clouds', 'weather-clear-night', 'start-here', 'applications-internet']:
    for folder in ['status', 'places', 'categories', 'apps']:
        try:
            Image.open(f'/usr/share/icons/Tango/32x32/{folder}/{name}.png').convert('RGBA').save(f'icon-{name}.png')
            break
        except FileNotFoundError:
            pass
sky = Image.new('RGB', (128, 96))
sky.putdata([(40 + x // 2, 80 + y, 200 - y // 2) for y in range(96) for x in range(128)])
sky.save('made-sky.png')
ramp = Image.new('RGB', (256, 32))
ramp.putdata([(x, x, x) for y in range(32) for x in range(256)])
ramp.save('made-grey-ramp.png')
EOF

printf '%-28s %14s %14s %14s %14s\n' image 'blurred, plain' 'blurred, dither' 'pixel, plain' 'pixel, dither'
lowered=0
total=0
for image in *.png; do
    stem=${image%.png}
    mkdir -p plain dithered
    cp "$image" plain/ && cp "$image" dithered/
    "$build/tonemill-preview" -q --quantise 16 "plain/$image" >/dev/null
    "$build/tonemill-preview" -q --quantise 16 --dither "dithered/$image" >/dev/null
    plain_blur=$("$build/bench/quantise_figures" "$image" "plain/$stem.quantised.png" --blur | cut -d' ' -f1)
    dither_blur=$("$build/bench/quantise_figures" "$image" "dithered/$stem.quantised.png" --blur | cut -d' ' -f1)
    plain_mean=$("$build/bench/quantise_figures" "$image" "plain/$stem.quantised.png" | cut -d' ' -f1)
    dither_mean=$("$build/bench/quantise_figures" "$image" "dithered/$stem.quantised.png" | cut -d' ' -f1)
    printf '%-28s %14s %14s %14s %14s\n' "$stem" "$plain_blur" "$dither_blur" "$plain_mean" "$dither_mean"
    total=$((total + 1))
    if awk -v a="$dither_blur" -v b="$plain_blur" 'BEGIN { exit !(a < b) }'; then lowered=$((lowered + 1)); fi
done
echo "--dither lowered the blurred error on $lowered of $total images"
