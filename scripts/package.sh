#!/bin/sh
# Builds the packages into build-packages/:
#   tonemill_<version>_amd64.deb   Debian package (bin/tonemill, bin/tonemill-preview, the man page,
#                                  the page share/tonemill/tonemill.html)
#   tonemill-<version>-win64.zip   tonemill.exe, tonemill-preview.exe, tonemill.html, README.md and the examples
# Usage: scripts/package.sh [deb] [zip]    (no argument: both)
# The Debian package for this machine is built as Debian builds its own: both
# programs link the system's shared C library, and tonemill-preview Debian's
# shared Little CMS, libspng and zlib (liblcms2-dev, libspng-dev, zlib1g-dev),
# so that a security fix to any of them reaches it; dpkg-shlibdeps names the
# packages they need. The zip is cross-built with Debian's cross compiler,
# which is installed first when it is missing, and links statically the
# libraries scripts/build-deps.sh builds for it: a Windows user expects one
# folder that runs as it is. There is no Debian package for 64-bit ARM: its
# programs would link glibc statically, which a Debian package must not do;
# scripts/test-aarch64.sh tests the ARM build.
# Exits non-zero on any failure.
set -eu
cd "$(dirname "$0")/.."

kinds="${*:-deb zip}"
extra=""
case " $kinds " in *" zip "*) extra="g++-mingw-w64-x86-64-posix" ;; esac
./scripts/install-deps.sh dpkg-dev $extra

# The browser page goes into every package: scripts/build-web.sh builds it.
./scripts/build-web.sh

out=build-packages
mkdir -p "$out"

# Configures, builds and packs one build directory; moves the package into $out.
# The libraries are looked up afresh, so that a build directory that once found
# other ones gets those its configuration asks for.
pack() {
    dir=$1 pattern=$2
    shift 2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTONEMILL_TESTS=OFF \
        -U 'TONEMILL_*_LIBRARY' -U 'TONEMILL_*_INCLUDE_DIR' "$@"
    cmake --build "$dir"
    rm -f "$dir"/$pattern "$out"/$pattern
    (cd "$dir" && cpack --config CPackConfig.cmake)
    mv "$dir"/$pattern "$out"/
}

for kind in $kinds; do
    case $kind in
        deb)
            ./scripts/install-deps.sh liblcms2-dev libspng-dev zlib1g-dev
            pack build-package "tonemill_*_$(dpkg --print-architecture).deb" -DCMAKE_PREFIX_PATH= \
                -DTONEMILL_SYSTEM_LIBRARIES=ON ;;
        zip)
            ./scripts/build-deps.sh mingw
            pack build-package-windows 'tonemill-*-win64.zip' -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ;;
        arm64)
            echo "package.sh: there is no arm64 package: its programs would carry glibc linked in, which a" \
                "Debian package must not; build for ARM with scripts/test-aarch64.sh" >&2
            exit 2 ;;
        *) echo "package.sh: unknown package kind '$kind' (deb or zip)" >&2; exit 2 ;;
    esac
done
ls -l "$out"
