#!/usr/bin/env bash
# Sets up, builds the program alone (no tests, no benchmarks) and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QB_BUILD_DIR:-$root/build}"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target quellbrook
exec "$build/quellbrook"
