#!/bin/sh
# Builds the libFuzzer targets (fuzz/) with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for a bounded time: first over its
# saved findings (fuzz/regressions/<target>/, every input that once crashed or
# broke a property), then fuzzing from its seed corpus. Exits non-zero on any
# finding; the input that caused it is left in build-fuzz/findings/.
#   FUZZ_SECONDS=600 ./scripts/test-fuzz.sh   # a longer run by hand
set -eu
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-20}"
build=build-fuzz

./scripts/install-deps.sh

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build"

mkdir -p "$build/findings"

# fuzz_target TARGET: its saved findings, then fuzzing; what it says goes to
# $build/TARGET.out. Non-zero on a finding.
fuzz_target() {
    target=$1
    regressions="fuzz/regressions/$target"
    if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
        echo "--- $target: saved findings"
        if ! "$build/${target}_fuzz" -runs=0 "$regressions"/* >"$build/$target.saved.log" 2>&1; then
            grep -E 'ERROR|property broken' "$build/$target.saved.log" || tail -n 30 "$build/$target.saved.log"
            echo "$target: a saved finding fails again, see $build/$target.saved.log"
            return 1
        fi
        tail -n 1 "$build/$target.saved.log"
    fi
    # New inputs go to the build directory's corpus, so the repository's seeds
    # stay small; a later run starts from both.
    dictionary="fuzz/$target.dict"
    [ -f "$dictionary" ] || dictionary=fuzz/palette.dict
    echo "--- $target: ${seconds} s"
    mkdir -p "$build/corpus/$target"
    "$build/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -dict="$dictionary" -artifact_prefix="$PWD/$build/findings/$target-" -print_final_stats=1 \
        "$build/corpus/$target" "fuzz/corpus/$target" 2>"$build/$target.log" || {
        grep -E 'ERROR|property broken|Test unit written' "$build/$target.log" || tail -n 30 "$build/$target.log"
        echo "$target: finding, see $build/$target.log and $build/findings/"
        return 1
    }
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^Done' "$build/$target.log"
}

# Two targets at a time, one a core; each one's report is shown whole.
found=0
set -- number reader conversion array_file png fit formats quantise tiles
while [ $# -gt 0 ]; do
    first=$1
    shift
    fuzz_target "$first" >"$build/$first.out" 2>&1 &
    first_job=$!
    second=""
    if [ $# -gt 0 ]; then
        second=$1
        shift
        fuzz_target "$second" >"$build/$second.out" 2>&1 &
        second_job=$!
    fi
    wait "$first_job" || found=1
    cat "$build/$first.out"
    if [ -n "$second" ]; then
        wait "$second_job" || found=1
        cat "$build/$second.out"
    fi
done
[ "$found" -eq 0 ] || exit 1
echo "fuzzing found nothing"
