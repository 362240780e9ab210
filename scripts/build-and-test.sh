#!/usr/bin/env bash
# Builds everything and runs every test: the normal build with all labels, a second
# build with AddressSanitizer and UBSan for the core and net labels, and the fuzz
# targets for a bounded number of inputs from their seed corpora. Each phase prints
# one line with its wall and CPU time, so a slow one shows in every log.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/scripts/deps.sh"
source "$root/scripts/build-env.sh"
stats=$(mktemp)
trap 'rm -rf "$suite_runtime_dir" "$stats"' EXIT

jobs=$(nproc)
export TZ=UTC LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$suite_runtime_dir
# This run's own cache figures, apart from those of every build before it.
export CCACHE_STATSLOG=$stats

# phase NAME COMMAND...: runs COMMAND, then prints one line with its times.
phase() {
    local TIMEFORMAT="phase $1: %0R s wall, %0U s user, %0S s sys"
    shift
    time "$@"
}

start=$SECONDS
phase configure cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${suite_cmake_args[@]}"
phase build cmake --build build -j "$jobs"
phase tests ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

phase "sanitizer configure" cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSUITE_SANITIZE=ON "${suite_cmake_args[@]}"
phase "sanitizer build" cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    phase "sanitizer tests" ctest --test-dir build-asan --output-on-failure -j "$jobs" -L 'core|net' --timeout 600

CC=clang CXX=clang++ phase "fuzz configure" cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_FUZZ=ON \
    "${suite_cmake_args[@]}"
phase "fuzz build" cmake --build build-fuzz -j "$jobs"
phase fuzz "$root/scripts/run-fuzz.sh" build-fuzz "${FUZZ_RUNS:-20000}"
if command -v ccache >/dev/null 2>&1; then
    ccache --show-log-stats | awk '$1 == "Hits:" && !h { h = $2 } $1 == "Misses:" && !m { m = $2 }
        END { print "compiler cache: " h + 0 " hits, " m + 0 " misses" }'
fi
echo "all phases: $((SECONDS - start)) s"
