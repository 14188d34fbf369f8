#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs each of them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELORA_BUILD_TESTS=OFF -DPELORA_BUILD_BENCH=ON
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen SANE_CONFIG_DIR="$root/data/sane"
for b in "$build"/bench_*; do
  [ -x "$b" ] && "$b" "$@"
done
