#!/bin/sh
# Builds the page, build-web/tonemill.html (scripts/build-web.sh), and runs its
# browser tests (web/tests/) in Debian's Chromium, headless: every download
# byte for byte what the native programs write, editing, fitting, every fault,
# a hundred files at once, the keyboard, the worker and Cancel, axe-core in
# light and dark, and no request but the page itself;
# then the download test again in Debian's Firefox ESR through puppeteer-core
# (web/firefox/downloads.mjs).
# The native programs are build/tonemill and build/tonemill-preview (built
# here when missing), or those named by TONEMILL and TONEMILL_PREVIEW.
# Playwright and puppeteer-core come from npm at the versions
# web/package-lock.json pins; neither downloads a browser of its own.
# Exits non-zero on any failure.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)

./scripts/install-deps.sh chromium firefox-esr
command -v npm >/dev/null 2>&1 || ./scripts/install-deps.sh nodejs npm

./scripts/build-web.sh

if [ -z "${TONEMILL:-}" ] || [ -z "${TONEMILL_PREVIEW:-}" ]; then
    if [ ! -x build/tonemill ] || [ ! -x build/tonemill-preview ]; then
        ./scripts/build-deps.sh native
        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$top/build-deps/native"
        cmake --build build --target tonemill tonemill-preview
    fi
fi
TONEMILL=${TONEMILL:-$top/build/tonemill}
TONEMILL_PREVIEW=${TONEMILL_PREVIEW:-$top/build/tonemill-preview}
export TONEMILL TONEMILL_PREVIEW

cd web
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npx --no-install playwright test
node firefox/downloads.mjs
