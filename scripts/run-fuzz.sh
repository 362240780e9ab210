#!/usr/bin/env bash
# run-fuzz.sh BUILD_DIR RUNS [SECONDS]: runs every fuzz target for RUNS inputs (or
# SECONDS, when given, for a long run by hand) from a copy of its seed corpus.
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
shopt -s nullglob
for bin in "$build"/fuzz/fuzz_*; do
    [[ -f "$bin" && -x "$bin" ]] || continue
    name=$(basename "$bin")
    mkdir -p "$work/$name"
    if [[ -d "$root/fuzz/corpus/$name" ]]; then
        cp -r "$root/fuzz/corpus/$name/." "$work/$name/"
    fi
    limit=(-runs="$runs")
    ((seconds > 0)) && limit=(-max_total_time="$seconds")
    echo "fuzz: $name"
    # 256 MB at most; ASan's quarantine of freed blocks would otherwise fill the budget.
    ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16} \
        "$bin" "${limit[@]}" -rss_limit_mb=256 -timeout=10 -print_final_stats=1 "$work/$name" 2>"$work/$name.log" \
        || { tail -n 60 "$work/$name.log"; exit 1; }
    grep -E 'stat::number_of_executed_units|Done' "$work/$name.log" | tail -n 2
done
