#!/usr/bin/env bash
# Plays the example scripts unattended and checks the final screens, so that a change to the
# scripts, their screen files or the player that breaks the example shows up.
#
#   examples/check.sh [--real-time] [path/to/vdplay]      (default: build/player/vdplay)
#
# Each run happens in a scratch copy of this directory, so no state file or screen dump is left
# behind and a "static" option remembered by an earlier run cannot change the result. The runs
# use vdplay's jumping clock (--fast), which ends every run exactly as real time does; with
# --real-time they take as long as a caller would wait (about 25 seconds in all).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
clock=(--fast)
if [ "${1:-}" = --real-time ]; then
  clock=()
  shift
fi
vdplay="$(realpath "${1:-$here/../build/player/vdplay}")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

# row_text DUMP ROW: the characters of one row of a screen dump (80 pairs of character and
# attribute a row), bytes as they are; show_dump.py prints whole dumps for people.
row_text() {
  dd if="$1" bs=160 skip=$(($2 - 1)) count=1 2>/dev/null | od -An -v -tu1 -w2 |
    awk '{ printf "%c", $1 }'
}

# run NAME EXPECTED-ROW EXPECTED-TEXT VDPLAY-ARGUMENTS...: plays, then looks for the text in the row.
run() {
  local name="$1" row="$2" expected="$3"
  shift 3
  rm -rf "$scratch/run" && mkdir "$scratch/run"
  cp "$here"/*.VSC "$here"/*.ANS "$scratch/run/"
  (cd "$scratch/run" && "$vdplay" ${clock[@]+"${clock[@]}"} "$@" </dev/null)
  local line
  line="$(row_text "$scratch/run/VDPLAY.SCR" "$row")"
  if [[ "$line" == *"$expected"* ]]; then
    echo "ok    $name"
  else
    echo "FAIL  $name: row $row is '$(iconv -f CP437 -t UTF-8 <<<"$line")', expected '$expected'"
    failures=$((failures + 1))
  fi
}

run "menu opens with option 1's help"   21 "Read new mail and the message areas" -T20 MAIN
run "the first task is on the news line" 17 "Welcome to My BBS, John."          -T20 MAIN
run "Down, Down, Enter hands over F"     25 "Key 'F' would go to ProBoard"      -T40 '-Kvv|' MAIN
run "Up wraps to Goodbye"                25 "Key 'G' would go to ProBoard"      -T40 '-K^|' MAIN
run "Right crosses to the second column" 21 "Read the sysop's bulletins"        -T40 '-K>' MAIN
run "Left on the second column crosses"  21 "Write a public message"            -T40 '-K>v<' MAIN
run "a hotkey in lower case"             25 "Key 'S' would go to ProBoard"      -T40 -Ks MAIN
run "Escape is a global key for G"       25 "Key 'G' would go to ProBoard"      -T40 "-K$(printf '\033')" MAIN
run "? is handed to ProBoard"            25 "Key '?' would go to ProBoard"      -T40 '-K?' MAIN
run "printend writes on the help line"   21 "One moment, please..."             -T40 -Kw MAIN
run "the second task comes after 5 s"    17 "Fresh files in Uploads"            -T100 MAIN
run "the welcome runs to its end"        15 "This is call 42; you have 60"      -T120 WELCOME
run "a key skips the welcome"            21 "Write a public message"            -T60 -Kxv WELCOME MAIN

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
