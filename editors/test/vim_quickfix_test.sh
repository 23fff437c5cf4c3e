#!/bin/sh
# Vim with the project's files (ftdetect, ftplugin and compiler/vsccheck.vim) on scripts with
# accents, box drawing and tabs before a mistake, in UTF-8 and in code page 437: :make runs
# vsccheck, and :cc on its finding must put the cursor on the mistake.
#   usage: vim_quickfix_test.sh EDITORS_DIR VSCCHECK       exit code 77 when vim is missing
set -u
editors=$1 vsccheck=$2
if ! command -v vim >/dev/null 2>&1; then
  echo "vim quickfix test skipped: vim is not installed"
  exit 77
fi
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" && ln -s "$vsccheck" "$work/bin/vsccheck"
failures=0

# case_ TITLE BYTES CLASS ENCODING TEXT: the finding of CLASS in the script BYTES (a printf
# format), opened as ENCODING, must leave the cursor where the line goes on with TEXT.
case_() {
  title=$1 bytes=$2 class=$3 encoding=$4 text=$5
  printf "$bytes" >"$work/S.VSC"
  cat >"$work/test.vim" <<EOF
set encoding=utf-8
let &runtimepath = '$editors/vim,' . &runtimepath
filetype plugin on
edit S.VSC
silent make!
let s:at = -1
for s:i in range(len(getqflist()))
  if s:at < 0 && getqflist()[s:i].text =~# '\[$class\]'
    let s:at = s:i
  endif
endfor
if s:at >= 0
  silent execute 'cc' (s:at + 1)
endif
call writefile([&fileencoding, get(b:, 'current_compiler', ''), s:at < 0 ? '(no finding)' :
      \ getline('.')[col('.') - 1 :]], 'result')
qall!
EOF
  (cd "$work" && PATH="$work/bin:$PATH" vim -Nu NONE -i NONE -es -S test.vim) >/dev/null 2>&1
  got=$(sed -n 3p "$work/result" 2>/dev/null)
  read_as=$(sed -n 1p "$work/result" 2>/dev/null)
  compiler=$(sed -n 2p "$work/result" 2>/dev/null)
  case "$got" in
    "$text"*) ok=yes ;;
    *) ok=no ;;
  esac
  if [ "$ok" != yes ] || [ "$read_as" != "$encoding" ] || [ "$compiler" != vsccheck ]; then
    echo "FAIL: $title: expected the cursor on \"$text\" in a $encoding file with the compiler" \
      "vsccheck; got \"$got\" in $read_as with \"$compiler\"" >&2
    failures=$((failures + 1))
  fi
}

# Café ── & x: an accent and two box-drawing characters before a lone & (which is dropped).
case_ "code page 437 with an accent and box drawing" \
  'menu "%%1,1%%@7,112@Caf\202 \304\304 & x"\n' code cp437 "& x"
case_ "UTF-8 with the same characters" \
  'menu "%%1,1%%@7,112@Caf\303\251 \342\224\200\342\224\200 & x"\n' code utf-8 "& x"
case_ "UTF-8: the encoding warning on its first character" \
  'menu "%%1,1%%@7,112@Caf\303\251 & x"\n' encoding utf-8 "é & x"
case_ "a tab before the keyword, in a file of ASCII" \
  'menu "%%1,1%%@7,112@One"\n\thotkey F1\n' parameter utf-8 "F1"
case_ "a tab after an accent in UTF-8" \
  'menu "%%1,1%%@7,112@Caf\303\251\t& x"\n' code utf-8 "& x"

[ "$failures" -eq 0 ] && echo "vim quickfix: all cases passed"
exit "$failures"
