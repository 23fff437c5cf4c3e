#!/usr/bin/env bash
# Builds Vandrel and starts the player on the shipped example menu.
# Extra arguments go to vdplay, e.g. ./run.sh -L
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target vdplay
cd examples
exec ../build/player/vdplay "$@" MAIN
