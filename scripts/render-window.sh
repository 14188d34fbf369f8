#!/usr/bin/env bash
# Builds the tests and renders the main window headless into build/tests/main_window*.png.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build" --target pelora_tests
cd "$build/tests"
QT_QPA_PLATFORM=offscreen ./pelora_tests --gtest_filter='RenderMainWindowTest.*'
ls -1 "$PWD"/main_window*.png
