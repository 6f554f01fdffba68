#!/usr/bin/env bash
# The programs the package lists for its uninstall run through the shell when
# it is removed with /AUTO: a batch file is waited for before anything is
# removed (it still finds the program's file to copy), and one started
# without waiting runs too. Both leave their marks outside the program
# folder, which goes as usual.
#   uninstall_runs_programs.sh <build folder> <source folder>
set -euo pipefail
build="$1" source="$2"
. "$build/wine-env.sh"
. "$source/tests/e2e/silent_setup.sh"
name="Run Programs $$"
work="$WINEPREFIX/drive_c/tovak-unrun-$$"
trap 'rm -rf "$work"; forget_program "$name 1.0"' EXIT
fail() { echo "$*"; exit 1; }

mkdir -p "$work/src" "$work/tools"
printf 'read me' >"$work/src/readme.txt"
printf '@echo off\r\ncopy "C:\\tovak-unrun-%s\\Program\\readme.txt" "C:\\tovak-unrun-%s\\copied.txt" >nul\r\n' $$ $$ \
  >"$work/tools/cleanup.bat"
printf '@echo off\r\necho later> "C:\\tovak-unrun-%s\\later.txt"\r\n' $$ >"$work/tools/later.bat"
cat >"$work/src/Tovakset.dat" <<DEF
<PROGRAMINFO>
NAME: $name
VERSION: 1.0
</PROGRAMINFO>
<INSTALL>
readme.txt <TO> <PROGRAMFOLDER>\\readme.txt
</INSTALL>
<UNINSTALLRUNPROGRAMS>
C:\\tovak-unrun-$$\\tools\\cleanup.bat
C:\\tovak-unrun-$$\\tools\\later.bat <NOWAIT>
</UNINSTALLRUNPROGRAMS>
DEF
sed -i 's/$/\r/' "$work/src/Tovakset.dat"
(cd "$work/src" && "$build/wine-run" "$build/bin/tovak-pack.exe" Tovakset.dat ../dist >"$work/said" 2>&1) ||
  fail "tovak-pack.exe failed: $(cat "$work/said")"

program='C:\tovak-unrun-'$$'\Program'
expect_silent_run "$work/dist" 0 "" "/D=$program"
[ -f "$work/Program/readme.txt" ] || fail "the install did not place readme.txt"
uninstaller=$(cd "$work/Program" && ls Uninstall-*.exe)
code=0
(cd "$work" && timeout 120 "$WINELOADER" "$program\\$uninstaller" "$program\\Tovakun.dat" /AUTO >/dev/null 2>&1) ||
  code=$?
[ "$code" -eq 0 ] || fail "the uninstall ended with $code"
for _ in $(seq 100); do [ ! -e "$work/Program" ] && [ -f "$work/later.txt" ] && break; sleep 0.1; done
[ "$(cat "$work/copied.txt" 2>/dev/null)" = "read me" ] || fail "the waited-for batch file did not run before the removal"
[ -f "$work/later.txt" ] || fail "the program started without waiting did not run"
[ ! -e "$work/Program" ] || fail "the program folder is still there: $(ls -R "$work/Program")"
echo "the uninstall ran its programs through the shell, waiting for the first before removing the files"
