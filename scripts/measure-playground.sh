#!/usr/bin/env bash
# Measures the playground in headless chromium: the size of the wasm and JavaScript shipped, the
# time from page load to the first complete menu, and the processor time of a waiting page.
#   scripts/measure-playground.sh [LOADS]     CHROMIUM=PATH picks another chromium binary
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-playground.sh build-web >/dev/null
exec node playground/measure.mjs build-web/site "${1:-10}"
