#!/bin/sh
# Builds the page's module, build-web/tonemill-module.js (the bindings of
# src/web/ over the core and the preview library, compiled to WebAssembly with
# Debian's emscripten, the WebAssembly inlined), and then, when the page's
# sources are there, the page itself, build-web/tonemill.html, with
# web/assemble.mjs. Installs what is missing first.
#   scripts/build-web.sh        # build
#   scripts/build-web.sh test   # build, then compare the module with the
#                               # native programs in build/ (built before)
set -eu
cd "$(dirname "$0")/.."
mode=${1:-build}
case $mode in
    build | test) ;;
    *) echo "usage: scripts/build-web.sh [test]" >&2; exit 2 ;;
esac

./scripts/install-deps.sh emscripten node-acorn
./scripts/build-deps.sh wasm
# emcc's JavaScript optimiser, run from -O2 up, needs Debian's acorn.
export NODE_PATH=/usr/share/nodejs

cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake \
    -DTONEMILL_TESTS=OFF >/dev/null
cmake --build build-web --target tonemill_web

module=build-web/tonemill-module.js
# The sizes: the module, and the WebAssembly inside it ("\0asm" starts it,
# "AGFzbQ" in base64), raw and gzipped.
grep -o 'base64,AGFzbQ[A-Za-z0-9+/=]*' "$module" | cut -d, -f2 | base64 -d >build-web/tonemill.wasm
for file in "$module" build-web/tonemill.wasm; do
    echo "build-web: $file $(wc -c <"$file") bytes, $(gzip -9 -c "$file" | wc -c) gzipped"
done

if [ -f web/assemble.mjs ]; then
    # The page bundles fflate, and esbuild bundles its modules, at the
    # versions web/package-lock.json pins.
    if [ ! -f web/node_modules/fflate/umd/index.js ] || [ ! -f web/node_modules/esbuild/package.json ]; then
        command -v npm >/dev/null 2>&1 || ./scripts/install-deps.sh nodejs npm
        (cd web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
    fi
    node web/assemble.mjs "$module" build-web/tonemill.html
    echo "build-web: build-web/tonemill.html $(wc -c <build-web/tonemill.html) bytes," \
        "$(gzip -9 -c build-web/tonemill.html | wc -c) gzipped"
fi

if [ "$mode" = test ]; then
    for program in build/tonemill build/tonemill-preview; do
        [ -x "$program" ] || { echo "build-web: $program is missing: build the native programs first" >&2; exit 1; }
    done
    node tests/web/compare_module.mjs --module "$module" --tonemill build/tonemill --preview build/tonemill-preview
fi
