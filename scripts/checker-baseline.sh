#!/bin/bash
# vsccheck's findings over a fixed set of scripts, recorded once and compared after a change to
# the checker: the examples, every fuzz corpus file, and the directories the tests of vsccheck,
# vdplay and the hostile files leave behind (copied as they are removed).
#
#   scripts/checker-baseline.sh record BUILD DIR    the inputs into DIR/inputs, findings DIR/expected
#   scripts/checker-baseline.sh compare BUILD DIR   the same inputs checked again: DIR/actual, diff
#
# BUILD is a build directory (build/); the findings are vsccheck --format=json, one file after
# another, each headed by its path under DIR/inputs. compare exits 1 when anything differs.
set -euo pipefail

mode=${1:-}
build=$(realpath "${2:-build}")
dir=${3:-}
if [[ -z $mode || -z $dir ]]; then
  sed -n '2,10p' "$0" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
vsccheck=$build/tools/vsccheck

findings() {
  local inputs=$1
  (cd "$inputs" && find . -type f | LC_ALL=C sort) | while read -r f; do
    case "$f" in
      ./examples/*.VSC | ./fuzz/* | ./tests/*.[Vv][Ss][Cc]) ;;
      *) continue ;;
    esac
    echo "== $f"
    (cd "$inputs/$(dirname "$f")" && timeout 120 "$vsccheck" --format=json "$(basename "$f")" 2>&1) ||
      echo "exit $?"
  done
}

case $mode in
  record)
    rm -rf "$dir/inputs" "$dir/expected" "$dir/actual" "$dir/diff"
    mkdir -p "$dir/inputs/examples" "$dir/inputs/fuzz" "$dir/inputs/tests"
    cp "$root"/examples/*.VSC "$root"/examples/*.ANS "$dir/inputs/examples/"
    cp -r "$root"/fuzz/corpus/* "$dir/inputs/fuzz/"
    for t in test_vsccheck test_player test_hostile_files; do
      VANDREL_KEEP_TEST_DIRS=$dir/inputs/tests "$build/tests/$t" >/dev/null 2>&1 || true
    done
    findings "$dir/inputs" >"$dir/expected.tmp"
    mv "$dir/expected.tmp" "$dir/expected"
    echo "recorded $(grep -c '^== ' "$dir/expected") scripts in $dir/expected"
    ;;
  compare)
    findings "$dir/inputs" >"$dir/actual.tmp"
    mv "$dir/actual.tmp" "$dir/actual"
    if diff -u "$dir/expected" "$dir/actual" >"$dir/diff"; then
      echo "same findings on $(grep -c '^== ' "$dir/expected") scripts"
    else
      echo "findings differ: $dir/diff ($(grep -c '^[-+][^-+]' "$dir/diff") lines)"
      exit 1
    fi
    ;;
  *)
    echo "record or compare" >&2
    exit 2
    ;;
esac
