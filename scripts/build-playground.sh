#!/usr/bin/env bash
# Builds the playground with Emscripten into build-web/; the page is then the static folder
# build-web/site/. Needs emscripten, node-acorn, libansilove-dev, libpng-dev and esbuild from npm
# (scripts/setup.sh installs them). The normal build (build/) does not need any of this.
#   scripts/build-playground.sh [BUILD-DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build-web}"
if ! command -v emcmake >/dev/null; then
  echo "build-playground: emscripten is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
if [ ! -d playground/node_modules/esbuild ]; then
  echo "build-playground: esbuild is not installed (npm ci in playground/; scripts/setup.sh runs it)" >&2
  exit 1
fi
# Debian's Emscripten runs its JavaScript optimizer with the system's node, which finds Debian's
# acorn (package node-acorn) only on this module path.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
if [ ! -f "$out/build.ninja" ]; then
  emcmake cmake -S playground -B "$out" -G Ninja >/dev/null
fi
cmake --build "$out"
echo "The playground is in $out/site/"
