#!/bin/sh
# Builds the libraries that tonemill-preview links as static archives for one
# target, from Debian's source packages, into build-deps/<target>/:
#   include/  zlib.h zconf.h spng.h lcms2.h, and CLI11's headers in CLI/
#   lib/      libz.a libspng.a liblcms2.a
# Debian ships no static archives of libspng and Little CMS, and nothing for
# MinGW-w64. A cross build finds all it needs in this one prefix and never
# looks in /usr/include.
# The wasm target builds them with Debian's emscripten for the page
# (scripts/build-web.sh): emscripten's own ports of zlib and libpng would be
# built into its cache, which Debian installs read-only.
# Usage: scripts/build-deps.sh native|mingw|aarch64|wasm
# The sources are fetched once into build-deps/src/ (a deb-src entry for
# Debian bookworm is added to apt's sources when there is none); a second run
# for a target that is already built does nothing. Needs root or sudo and apt.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)

target=${1:-}
case $target in
    native) compiler="" host="" cc=gcc toolchain="" ;;
    mingw)
        compiler=g++-mingw-w64-x86-64-posix host=x86_64-w64-mingw32 cc=x86_64-w64-mingw32-gcc-posix
        toolchain=$top/cmake/mingw-w64-x86_64.cmake ;;
    aarch64)
        compiler=g++-aarch64-linux-gnu host=aarch64-linux-gnu cc=aarch64-linux-gnu-gcc
        toolchain=$top/cmake/aarch64-linux-gnu.cmake ;;
    wasm)
        compiler="emscripten node-acorn" host="" cc=emcc
        toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
        # emcc's JavaScript optimiser, run from -O2 up, needs Debian's acorn.
        export NODE_PATH=/usr/share/nodejs ;;
    *) echo "usage: scripts/build-deps.sh native|mingw|aarch64|wasm" >&2; exit 2 ;;
esac
sources="zlib libspng lcms2"
cache=$top/build-deps/src
prefix=$top/build-deps/$target
work=$prefix/work
log=$prefix/build.log

# The stamp holds what the archives were built from: this script, the
# toolchain file and the source packages' versions. Any change rebuilds.
recipe() {
    cat "$top/scripts/build-deps.sh" ${toolchain:+"$toolchain"}
    for package in $sources; do cat "$cache/$package/version" 2>/dev/null || true; done
}
built() { [ -f "$prefix/stamp" ] && recipe | cmp -s - "$prefix/stamp"; }

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

mkdir -p "$cache"
# Two builds at once share the source cache: one at a time.
exec 9>"$cache/.lock"
flock 9
if built; then exit 0; fi

./scripts/install-deps.sh dpkg-dev libcli11-dev $compiler

# fetch <package>: unpacks Debian's source package, with Debian's patches
# applied, into build-deps/src/<package>/ once.
fetch() {
    package=$1
    [ -f "$cache/$package/version" ] && return
    if ! apt-cache showsrc "$package" 2>/dev/null | grep -q '^Package:'; then
        # apt knows no source packages yet: add Debian bookworm's next to the
        # binary ones (deb822 form, as apt's own sources are written).
        if [ ! -f /etc/apt/sources.list.d/tonemill-deb-src.sources ]; then
            printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' \
                'Suites: bookworm bookworm-updates' 'Components: main' \
                'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
                $sudo tee /etc/apt/sources.list.d/tonemill-deb-src.sources >/dev/null
        fi
        $sudo apt-get update -qq
    fi
    rm -rf "$cache/$package"
    mkdir -p "$cache/$package"
    # apt warns that it fetches as root without its sandbox user; that is
    # expected here, so the output is shown only when the fetch fails.
    (cd "$cache/$package" && apt-get source -qq "$package") >"$cache/$package.log" 2>&1 ||
        { cat "$cache/$package.log" >&2; echo "build-deps: could not fetch the source of $package" >&2; exit 1; }
    # The version fetched, from the name of its source control file.
    basename "$(ls "$cache/$package"/*.dsc)" .dsc >"$cache/$package/version"
}
source_dir() { find "$cache/$1" -mindepth 1 -maxdepth 1 -type d; }

for package in $sources; do fetch "$package"; done
if built; then exit 0; fi

# The same C flags for every target: no fused multiply-add on ARM, so colour
# arithmetic gives the same bits as on x86-64; position-independent code on
# Linux, so the archives also go into PIE programs and shared objects.
cflags="-ffp-contract=off"
case $target in mingw | wasm) ;; *) cflags="$cflags -fPIC" ;; esac

# cmake_build <source> <build> <target> [options]: configures with the target's
# toolchain and builds one target of the library's own CMake build.
cmake_build() {
    source=$1 build=$2 name=$3
    shift 3
    cmake -S "$source" -B "$build" -G Ninja -Wno-dev -Wno-deprecated -DCMAKE_BUILD_TYPE=Release \
        ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} -DCMAKE_C_FLAGS="$cflags" "$@"
    cmake --build "$build" -j2 --target "$name"
}

build() {
    rm -rf "$work" "$prefix/include" "$prefix/lib" "$prefix/stamp"
    mkdir -p "$work" "$prefix/include" "$prefix/lib"

    # zlib's own configure, which cross-compiles by the target's name (CHOST);
    # its CMake build names a Windows resource file that Debian's source leaves out.
    zlib=$(source_dir zlib)
    mkdir -p "$work/zlib"
    # emscripten's archiver must index the wasm objects, so it comes by name.
    archiver=""
    [ "$target" = wasm ] && archiver="AR=emar RANLIB=emranlib"
    (cd "$work/zlib" && CHOST=$host CC=$cc CFLAGS="-O2 $cflags" "$zlib/configure" --static &&
        make -j2 $archiver libz.a)
    cp "$work/zlib/libz.a" "$prefix/lib/"
    cp "$zlib/zlib.h" "$work/zlib/zconf.h" "$prefix/include/"

    # libspng 0.7.3 cannot configure with its shared library turned off (its
    # static part names the shared target), so only the static target is built.
    # No SIMD code, as Debian builds it.
    spng=$(source_dir libspng)
    cmake_build "$spng" "$work/spng" spng_static -DSPNG_SHARED=ON -DSPNG_STATIC=ON -DBUILD_EXAMPLES=OFF \
        -DENABLE_OPT=OFF -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"
    cp "$work/spng/libspng_static.a" "$prefix/lib/libspng.a"
    # Only the static library is here: its header says so itself, as the
    # library's own CMake tells its users, or a Windows build would look for
    # the functions in a DLL.
    {
        printf '%s\n' '/* build-deps: static libspng */' '#ifndef SPNG_STATIC' '#define SPNG_STATIC' '#endif'
        cat "$spng/spng/spng.h"
    } >"$prefix/include/spng.h"

    # Debian patches lcms2's configure.ac, which would make its autotools
    # build regenerate itself: the library is its src/*.c, compiled here.
    lcms2=$(source_dir lcms2)
    mkdir -p "$work/lcms2-list"
    cat >"$work/lcms2-list/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(lcms2 C)
file(GLOB sources ${LCMS2_SOURCE}/src/*.c)
add_library(lcms2 STATIC ${sources})
target_include_directories(lcms2 PRIVATE ${LCMS2_SOURCE}/include)
EOF
    cmake_build "$work/lcms2-list" "$work/lcms2" lcms2 -DLCMS2_SOURCE="$lcms2"
    cp "$work/lcms2/liblcms2.a" "$prefix/lib/"
    cp "$lcms2/include/lcms2.h" "$prefix/include/"

    # CLI11 is header-only: Debian's headers, copied.
    cp -R /usr/include/CLI "$prefix/include/CLI"
}

mkdir -p "$prefix"
start=$(date +%s)
# In a subshell of its own, so that the first failing step stops the build
# (a shell ignores set -e in a function called as a condition).
set +e
(set -e; build) >"$log" 2>&1
status=$?
set -e
if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "build-deps: building the $target libraries failed; the whole output is in $log" >&2
    exit 1
fi
rm -rf "$work"
recipe >"$prefix/stamp"
echo "build-deps: $target libraries built in build-deps/$target/ in $(($(date +%s) - start)) s"
