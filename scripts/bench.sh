#!/usr/bin/env bash
# Builds the benchmarks in release mode, runs each of them and ends with every ratio and figure
# against its goal. Arguments go to each benchmark (e.g. --benchmark_filter=rotate).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELORA_BUILD_TESTS=OFF -DPELORA_BUILD_BENCH=ON
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen SANE_CONFIG_DIR="$root/data/sane"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
echo "load before the runs: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$log"
for b in "$build"/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")" | tee -a "$log"
  "$b" "$@" 2>&1 | tee -a "$log"
done
echo "load after the runs: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$log"
echo
echo "Summary (ours / reference unless given in seconds or as a multiple):"
grep -E '^== |goal <=|limit [0-9]|for comparison|load (before|after)|found .* degrees|generation of a delivered|pages of the last' "$log" |
  sed -e 's/\x1b\[[0-9;]*m//g'
