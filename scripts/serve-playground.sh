#!/usr/bin/env bash
# Builds the playground if needed and serves it on this machine only, for trying it:
#   scripts/serve-playground.sh [PORT]        (default 8018), then open http://127.0.0.1:PORT/
# To publish it, copy the folder build-web/site/ to any static web host (see docs/playground.md).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-playground.sh build-web >/dev/null
exec node playground/serve.mjs build-web/site "${1:-8018}"
