#!/bin/sh
# Builds everything and runs every test: GCC and Clang builds, AddressSanitizer
# with UndefinedBehaviorSanitizer, the fuzz targets for a short while, the
# Windows build under Wine, the aarch64 build under qemu and the packages, and
# the page's WebAssembly module against the native programs. The
# GCC build's tests also compile every array file with gcc, clang and g++.
# Exits non-zero when anything fails.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

step() { printf '\n=== %s\n' "$*"; }

step "GCC, Release"
# tonemill-preview linked statically, against the libraries build-deps.sh builds.
./scripts/build-deps.sh native
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DTONEMILL_BENCHMARKS=ON \
    -DCMAKE_PREFIX_PATH="$PWD/build-deps/native"
cmake --build build
# Two at a time, one a core; each test keeps to its own scratch folders.
ctest --test-dir build --output-on-failure -j2 -E end_to_end
# Verbose, so that the list of cases skipped on this platform is shown.
ctest --test-dir build --output-on-failure -j2 -V -R end_to_end

step "The page's module, built with emscripten, against the native programs"
./scripts/build-web.sh test

step "Clang with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake --build build-sanitize
# The sweeps over every byte colour, every reachable entry and the whole
# colour cube ran in the GCC build above; under the sanitizers they take tens
# of minutes and touch no memory that the other tests leave untouched.
sweeps='*OnEveryColour:*ForEveryByteColour:*NeverWrongForAByteColourAgainstItsEncodedColour'
sweeps="$sweeps:*TheSweepOfTheWholeCube:*OverEveryEntry"
GTEST_FILTER="-$sweeps" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j2

for script in test-web test-fuzz test-windows test-aarch64 test-package; do
    step "$script"
    "./scripts/$script.sh"
done
step "all tests passed"
