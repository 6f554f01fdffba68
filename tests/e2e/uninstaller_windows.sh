#!/usr/bin/env bash
# The uninstaller's own windows, driven on the display as a person would, in
# English and in Japanese: the question (Yes), the list of files the user
# added to the program folder (remove, then No when asked whether sure, then
# keep them), in Japanese the replaced system files (which UNINSTDIAG "SYS"
# asks about though there are none; kept as they are), and the completion (OK; in Japanese with the restart pending,
# which OK never starts). The user's file stays; everything else goes.
# Screenshots of every window go to the folder given, for a person to look at.
#   uninstaller_windows.sh <build folder> <source folder> [screenshot folder]
set -euo pipefail
build="$1" source="$2" shots="${3:-}"
. "$build/wine-env.sh"
. "$source/tests/e2e/silent_setup.sh"
. "$source/tests/e2e/lib_display.sh"
work="$WINEPREFIX/drive_c/tovak-windows-$$"
trap 'kill ${xvfb:-} 2>/dev/null || true; rm -rf "$work"; forget_program "Windows English $$ 1.0"; forget_program "Windows Japanese $$ 1.0"' EXIT
fail() { echo "$*"; exit 1; }
driver() { "$WINELOADER" "$build/tests/tovak_window_driver.exe" "$@" 2>/dev/null | tr -d '\r'; }
shot() { [ -z "$shots" ] || { mkdir -p "$shots" && import -window root "$shots/$1.png"; }; }

# run_language <language> <UNINSTDIAG>: installs, adds a file of the user's,
# uninstalls through the windows, and checks what is left.
run_language() {
  local language="$1" diag="$2" name="Windows $1 $$"
  local folder="$work/$language" program='C:\tovak-windows-'$$'\'"$language"'\Program'
  mkdir -p "$folder/src"
  printf 'read me' >"$folder/src/readme.txt"
  cat >"$folder/src/Tovakset.dat" <<DEF
<PROGRAMINFO>
NAME: $name
VERSION: 1.0
</PROGRAMINFO>
<GUI>
USELANGUAGE: $language
</GUI>
<MISCELLANEOUS>
UNINSTDIAG: $diag
</MISCELLANEOUS>
<INSTALL>
readme.txt <TO> <PROGRAMFOLDER>\\readme.txt
</INSTALL>
DEF
  sed -i 's/$/\r/' "$folder/src/Tovakset.dat"
  (cd "$folder/src" && "$build/wine-run" "$build/bin/tovak-pack.exe" Tovakset.dat ../dist >"$folder/said" 2>&1) ||
    fail "tovak-pack.exe failed: $(cat "$folder/said")"
  expect_silent_run "$folder/dist" 0 "" "/D=$program"
  printf 'mine' >"$folder/Program/notes.txt"
  local uninstaller
  uninstaller=$(cd "$folder/Program" && ls Uninstall-*.exe)
  (cd "$folder" && "$WINELOADER" "$program\\$uninstaller" "$program\\Tovakun.dat" >/dev/null 2>&1) &
  local run=$!

  local text
  text=$(driver "contains:$name 1.0" 0 120 100) || fail "$language: no question"
  shot "$language-question"
  [ "$language" != ENGLISH ] || [[ "$text" == "Are you sure you want to remove $name 1.0 from your computer?" ]] ||
    fail "the question: $text"
  driver "contains:$name 1.0" 6 10 100 >/dev/null
  if [[ "$diag" == *SYS* ]]; then
    driver "System Backed-up Files" 0 120 100 >/dev/null || fail "$language: no question about system files"
    shot "$language-system-files"
    driver "System Backed-up Files" 2 10 100 >/dev/null
  fi
  text=$(driver "contains:$name 1.0" 0 120 102) || fail "$language: no list of remaining files"
  shot "$language-remaining"
  [[ "$text" == *'\notes.txt'* ]] || fail "$language: the list shows: $text"
  driver "contains:$name 1.0" 1 10 102 >/dev/null
  driver "Are you sure?" 0 60 100 >/dev/null || fail "$language: no confirmation"
  shot "$language-confirm"
  driver "Are you sure?" 1 10 100 >/dev/null
  sleep 1
  driver "contains:$name 1.0" 0 5 102 >/dev/null || fail "$language: No in the confirmation closed the list"
  driver "contains:$name 1.0" 2 10 102 >/dev/null
  text=$(driver "contains:$name 1.0" 0 120 104) || fail "$language: no completion"
  shot "$language-complete"
  [ "$language" != ENGLISH ] || [ "$text" = "$name 1.0 has been removed from your computer." ] ||
    fail "the completion: $text"
  driver "contains:$name 1.0" 1 10 104 >/dev/null
  local code=0
  wait "$run" || code=$?
  [ "$code" -eq 0 ] || fail "$language: the uninstaller ended with $code"
  # An interactive first instance does not wait for its temporary copy, which
  # holds the uninstall's mutex until its own end.
  for _ in $(seq 300); do pgrep -f "$uninstaller" >/dev/null || break; sleep 0.2; done
  ! pgrep -f "$uninstaller" >/dev/null || fail "$language: the uninstaller's copy did not end"
  [ "$(cat "$folder/Program/notes.txt")" = mine ] || fail "$language: the user's file is gone"
  [ ! -e "$folder/Program/readme.txt" ] || fail "$language: the program's file is still there"
  "$WINELOADER" uninstaller --list 2>/dev/null | grep -qF "|||$name 1.0" && fail "$language: the program is still listed"
  echo "$language: question, remaining files (kept after No to the confirmation) and completion driven; the user's file stays"
}

run_language ENGLISH ""
run_language JAPANESE "LANG REB1 SYS"
