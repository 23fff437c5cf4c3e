#!/usr/bin/env bash
# Checks that every C++ file in the tree is formatted as .clang-format says, without changing
# any file. Lists the files that differ and exits 1 when there are any.
#   scripts/check-format.sh            every tracked .h and .cpp file
#   scripts/check-format.sh FILE...    only these files
#   CLANG_FORMAT=clang-format-15 scripts/check-format.sh   another clang-format
# To format a file in place: clang-format-14 -i FILE
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$tool" >/dev/null; then
  echo "check-format: $tool not found (Debian: clang-format-14)" >&2
  exit 2
fi
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <(git ls-files '*.h' '*.cpp')
fi
# One run over every file; it names each line that differs, so the files are read off its report.
status=0
report=$("$tool" --style=file --dry-run --Werror "${files[@]}" 2>&1) || status=$?
mapfile -t unformatted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' \
  <<<"$report" | sort -u)
if [ "$status" -ne 0 ] && [ ${#unformatted[@]} -eq 0 ]; then
  printf '%s\n' "$report" >&2
  echo "check-format: $tool failed" >&2
  exit 2
fi
if [ ${#unformatted[@]} -ne 0 ]; then
  printf 'not formatted: %s\n' "${unformatted[@]}" >&2
  echo "check-format: ${#unformatted[@]} of ${#files[@]} files differ from .clang-format" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
