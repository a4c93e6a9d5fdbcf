#!/usr/bin/env bash
# Measures every figure of the README's benchmark table and prints the table
# in markdown, each figure beside its floor or reference, with their ratio
# and the aim.
#
#   bash bench/run.sh [REPETITIONS [NAME-REGEX]]
#
# Each benchmark runs in a process of its own, so that no benchmark runs on
# memory that one before it freed; inside it every measured run starts with
# the allocator's free memory given back to the system. The data and text
# files are made once per call in the results folder and read from the page
# cache. Build first (bash scripts/build.sh); QB_BUILD_DIR picks another
# build folder. The JSON and log of each benchmark stay in
# $QB_BUILD_DIR/bench-results (or QB_BENCH_OUT).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${QB_BUILD_DIR:-$root/build}"
bench="$build/bench/qbbench"
reps="${1:-3}"
only="${2:-.}"
out="${QB_BENCH_OUT:-$build/bench-results}"

[ -x "$bench" ] || { echo "no $bench: build first (bash scripts/build.sh)" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out/data"
export QB_BENCH_DATA_DIR="$out/data"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
mapfile -t names < <("$bench" --table-list | grep -E -- "$only")
i=0
for name in "${names[@]}"; do
    i=$((i + 1))
    file="$out/$(printf '%02d' "$i")"
    echo "[$i/${#names[@]}] $name" >&2
    if ! "$bench" --benchmark_filter="^${name}\$" --benchmark_repetitions="$reps" \
        --benchmark_report_aggregates_only=true \
        --benchmark_out="$file.json" --benchmark_out_format=json >"$file.log" 2>&1; then
        echo "    failed, see $file.log" >&2
    fi
done
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$out/data"

build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"
commit="$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit, ${build_type:-RelWithDebInfo} build," \
    "$(nproc) cores, load average $load_before before and $load_after after;" \
    "medians of $reps repetitions, each benchmark in its own process, free memory given back" \
    "to the system before each measured run, files in the page cache."
echo
"$bench" --table "$out"
