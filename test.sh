#!/usr/bin/env bash
# Checks the formatting of the C++ files, then builds and runs every test: the suite, the
# playground in headless chromium, the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short run of every fuzz target.
#   FUZZ_SECONDS=N  seconds per fuzz target (default 30; 0 skips the fuzz run)
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
jobs=$(nproc)
# ccache, when it is installed, makes the three builds below cheap on a second run.
# Paths inside the tree are hashed relative to it, so that a fresh clone elsewhere hits the cache.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi

echo "== formatting (.clang-format)"
bash scripts/check-format.sh

echo "== build and test (build/)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${launcher[@]+"${launcher[@]}"} >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== the playground in headless chromium (build-web/)"
bash scripts/test-playground.sh

echo "== build and test under ASan and UBSan (build-asan/)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANDREL_SANITIZE=ON \
  -DVANDREL_BENCH=OFF ${launcher[@]+"${launcher[@]}"} >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

seconds=${FUZZ_SECONDS:-30}
if [ "$seconds" != 0 ]; then
  echo "== fuzz targets, ${seconds}s each (build-fuzz/)"
  bash scripts/fuzz.sh "$seconds"
fi
echo "== all tests passed"
