#!/usr/bin/env bash
# run-fuzz.sh BUILD_DIR RUNS [SECONDS]: runs every fuzz target for RUNS inputs (or
# SECONDS, when given, for a long run by hand) from a copy of its seed corpus, as many at
# once as there are cores. Each target's lines come out together, in the targets' order.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$1
runs=$2
seconds=${3:-0}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# What the targets write goes with the rest of the run.
mkdir "$work/tmp"
export TMPDIR=$work/tmp

# fuzz_one NAME: runs target NAME; its lines go to $work/NAME.out, its status is the target's.
fuzz_one() {
    local name=$1
    mkdir -p "$work/$name"
    if [[ -d "$root/fuzz/corpus/$name" ]]; then
        cp -r "$root/fuzz/corpus/$name/." "$work/$name/"
    fi
    local limit=(-runs="$runs")
    ((seconds > 0)) && limit=(-max_total_time="$seconds")
    echo "fuzz: $name" >"$work/$name.out"
    # 256 MB at most; ASan's quarantine of freed blocks would otherwise fill the budget.
    if ! ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16} \
        "$build/fuzz/$name" "${limit[@]}" -rss_limit_mb=256 -timeout=10 -print_final_stats=1 \
        "$work/$name" 2>"$work/$name.log"; then
        tail -n 60 "$work/$name.log" >>"$work/$name.out"
        return 1
    fi
    grep -E 'stat::number_of_executed_units|Done' "$work/$name.log" | tail -n 2 >>"$work/$name.out"
}

shopt -s nullglob
names=()
for bin in "$build"/fuzz/fuzz_*; do
    [[ -f "$bin" && -x "$bin" ]] && names+=("$(basename "$bin")")
done
jobs=$(nproc)
failed=0
running=0
for name in "${names[@]}"; do
    if ((running >= jobs)); then
        wait -n || failed=1
        running=$((running - 1))
    fi
    fuzz_one "$name" &
    running=$((running + 1))
done
while ((running > 0)); do
    wait -n || failed=1
    running=$((running - 1))
done
for name in "${names[@]}"; do
    cat "$work/$name.out"
done
exit "$failed"
