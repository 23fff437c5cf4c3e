#!/bin/sh
# The pre-commit hook of editors/git in a scratch repository: which commits it lets through and
# what it says, for file names with blanks, a newline or a leading "-", and for a vsccheck that is
# missing or fails.   usage: pre_commit_test.sh HOOK VSCCHECK
set -u
hook=$1 vsccheck=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failures=0

clean='menu "%1,1%@7,112@One"
  help "%1,20%@7@Help one"
menu "%1,2%@7,112@Two"
  help "%1,20%@7@Help two"'
warning="startmenu 3
$clean"
broken='menu "%1,1%@7,112@One'

# case_ TITLE FILE CONTENT SETTING EXPECTED(pass|refuse) TEXT-IN-OUTPUT
case_() {
  title=$1 file=$2 content=$3 setting=$4 expected=$5 text=$6
  repo="$work/repo"
  rm -rf "$repo"
  git init -q "$repo" && cd "$repo" || exit 1
  git config user.name test && git config user.email test@localhost
  git config vandrel.vsccheck "$vsccheck"
  [ -n "$setting" ] && git config $setting
  cp "$hook" .git/hooks/pre-commit && chmod +x .git/hooks/pre-commit
  mkdir -p "$(dirname -- "$file")"
  printf '%s\n' "$content" >"$file"
  git add -- "$file"
  if git commit -q -m test >"$work/out" 2>&1; then got=pass; else got=refuse; fi
  # An empty TEXT means that nothing at all is said.
  if [ -n "$text" ]; then grep -qF -- "$text" "$work/out"; else [ ! -s "$work/out" ]; fi
  said=$?
  if [ "$got" != "$expected" ] || [ "$said" -ne 0 ]; then
    echo "FAIL: $title: expected $expected with \"$text\", got $got:" >&2
    cat "$work/out" >&2
    failures=$((failures + 1))
  fi
  cd "$work" || exit 1
}

nl='
'
case_ "clean script, blanks in the name" "menus/main menu.vsc" "$clean" "" pass ""
case_ "clean script, a newline in the name" "odd${nl}name.Vsc" "$clean" "" pass ""
case_ "not a script" "notes.txt" "$broken" "" pass ""
case_ "warning shown, commit made" "MAIN.VSC" "$warning" "" pass "startmenu 3 is not an option"
case_ "warning refused when asked" "MAIN.VSC" "$warning" "vandrel.refuseWarnings true" refuse \
  "vsccheck warns about the scripts above"
case_ "script that does not load, name with a leading -" "-bad menu.VSC" "$broken" "" refuse \
  "a script does not load"
case_ "the reader's message is shown" "-bad menu.VSC" "$broken" "" refuse "ERROR"
case_ "vsccheck missing" "MAIN.VSC" "$clean" "vandrel.vsccheck /nonexistent/vsccheck" refuse \
  "/nonexistent/vsccheck is not installed or not on the PATH"
printf '#!/bin/sh\nkill -SEGV $$\n' >"$work/crashing" && chmod +x "$work/crashing"
case_ "vsccheck crashes" "MAIN.VSC" "$clean" "vandrel.vsccheck $work/crashing" refuse \
  "vsccheck failed with exit code 139"

[ "$failures" -eq 0 ] && echo "pre-commit hook: all cases passed"
exit "$failures"
