#!/usr/bin/env bash
# Builds everything and runs every test: the normal build with all labels, then one clang
# build with AddressSanitizer and UBSan that runs every label again and holds the
# fuzz targets, which run for a bounded number of inputs from their seed corpora. Each
# phase prints one line with its wall and CPU time, so a slow one shows in every log.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/scripts/deps.sh"
source "$root/scripts/build-env.sh"
stats=$(mktemp)
trap 'rm -rf "$suite_runtime_dir" "$stats"' EXIT

jobs=$(nproc)
# The tests spend much of their time waiting on loopback and timers: twice as many at once
# as there are cores keep the cores busy.
test_jobs=$((jobs * 2))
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
# No #include against the order of the layers (scripts/check-layers.sh has the table).
phase layers "$root/scripts/check-layers.sh"
# Every source and header compiles alone, without the precompiled headers and batches that
# would hide a missing #include; those that passed with what they read now are not compiled
# again (scripts/check-alone.sh).
phase alone "$root/scripts/check-alone.sh"
# CI runs no benchmark: they are built by every other build of build/, not by this one.
# Both builds compile their sources in batches, each batch one unit (cmake/SuiteUnity.cmake).
phase configure cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_BENCH=OFF \
    -DSUITE_UNITY=ON "${suite_cmake_args[@]}"
phase build cmake --build build -j "$jobs"
phase tests ctest --test-dir build --output-on-failure -j "$test_jobs" --timeout 300

# -O1 keeps the tests quick under the sanitizers; line tables are all a report needs.
phase "sanitizer configure" cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_C_FLAGS_DEBUG=-O1 -gline-tables-only" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" \
    -DSUITE_SANITIZE=ON -DSUITE_FUZZ=ON -DSUITE_UNITY=ON "${suite_cmake_args[@]}"
# Only the test programs and fuzz targets: the programs and layer checks are those of build/.
phase "sanitizer build" cmake --build build-sanitize -j "$jobs" --target test_programs
# A smaller quarantine than ASan's 256 MB: freed memory comes back sooner, so a test touches
# a third of the fresh pages, whose faults on a busy machine were most of a GUI stretch.
ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=32 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp \
    phase "sanitizer tests" ctest --test-dir build-sanitize --output-on-failure -j "$test_jobs" -L 'core|net|gui' --timeout 600
phase fuzz "$root/scripts/run-fuzz.sh" build-sanitize "${FUZZ_RUNS:-20000}"

if command -v ccache >/dev/null 2>&1; then
    ccache --show-log-stats | awk '$1 == "Hits:" && !h { h = $2 } $1 == "Misses:" && !m { m = $2 }
        END { print "compiler cache: " h + 0 " hits, " m + 0 " misses" }' || true
fi
echo "all phases: $((SECONDS - start)) s"
