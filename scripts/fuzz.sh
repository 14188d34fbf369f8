#!/usr/bin/env bash
# Builds the share message fuzzer with clang (libFuzzer) in build-fuzz and runs it for a bounded
# time: scripts/fuzz.sh [seconds] (default 60). Seeds are in fuzz/corpus; new inputs collect in
# build-fuzz/corpus.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
"$root/scripts/setup.sh"
build="$root/build-fuzz"
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-14
cmake --build "$build"
mkdir -p "$build/corpus"
cd "$build"
./share_message_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  "$build/corpus" "$root/fuzz/corpus"
