#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each for a bounded time
# (QB_FUZZ_SECONDS, default 60) on a copy of its seed corpus. Fails on any
# crash, leak or sanitizer report.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QB_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${QB_FUZZ_SECONDS:-60}"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DQB_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)"

declare -A seeds=(
  [fuzz_ini]="tests/data/ini"
  [fuzz_gridfile]="tests/data/grid"
  [fuzz_import]="tests/data/import"
)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
status=0
for harness in "$build"/fuzz/fuzz_*; do
  [ -f "$harness" ] && [ -x "$harness" ] || continue
  name="$(basename "$harness")"
  corpus="$(mktemp -d)"
  seed="$root/${seeds[$name]:-tests/data/$name}"
  [ -d "$seed" ] && cp -r "$seed"/. "$corpus"/ 2>/dev/null || true
  artifacts="$build/artifacts/$name/"
  mkdir -p "$artifacts"
  echo "== $name: ${seconds}s"
  if ! "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$artifacts" -print_final_stats=1 "$corpus" 2>"$build/$name.log"; then
    echo "$name FAILED; last lines:"; tail -40 "$build/$name.log"; status=1
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$build/$name.log" || true
  rm -rf "$corpus"
done
exit $status
