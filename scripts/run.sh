#!/usr/bin/env bash
# Sets up, builds and starts Pelora with the built-in virtual scanner available.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORA_BUILD_TESTS=OFF
cmake --build "$root/build" --target pelora vexaimg
# The trailing ':' keeps the system's own SANE backends (real scanners) too.
export SANE_CONFIG_DIR="$root/data/sane:"
exec "$root/build/pelora" "$@"
