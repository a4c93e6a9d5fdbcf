#!/usr/bin/env bash
# Sets up, builds and runs every test: the test programs, the same programs
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzzers for a
# bounded time. QB_QUICK=1 runs only the first stage.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"

echo "== tests"
bash "$root/scripts/build.sh"
(cd "${QB_BUILD_DIR:-$root/build}" && ctest --output-on-failure --parallel "$(nproc)")

if [ "${QB_QUICK:-0}" = "1" ]; then
  exit 0
fi

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
QB_BUILD_DIR="$root/build-asan" bash "$root/scripts/build.sh" -DQB_SANITIZE=ON -DQB_BENCH=OFF
(cd "$root/build-asan" &&
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  ctest --output-on-failure --parallel "$(nproc)" -E "^e2e_")

echo "== fuzzing"
bash "$root/scripts/fuzz.sh"
