#!/usr/bin/env bash
# A package packed by tovak-pack.exe installs silently under Wine: nested
# folders, a recursive wildcard, read-only and hidden files, an older copy
# outside the program folder replaced (and kept as a backup), and a 64-bit
# install writing into the 64-bit system folder. Exit code 0; the files are
# there with their attributes; the log is kept in the program folder and ends
# with the completion line. Run again into the same folder, the install finds
# its files there and ends with 35 without touching them.
#   silent_install.sh <build folder> <source folder>
set -euo pipefail
build="$1" source="$2"
. "$build/wine-env.sh"
. "$source/tests/e2e/silent_setup.sh"
unset DISPLAY
work="$WINEPREFIX/drive_c/tovak-install-e2e-$$"
program="$work/Program"
shared="$WINEPREFIX/drive_c/TovakShared-$$"
system64="$WINEPREFIX/drive_c/windows/system32/tovak-e2e-$$.txt"
trap 'rm -rf "$work" "$shared" "$system64"; forget_program "E2E Demo 2.0"' EXIT
fail() { echo "$*"; exit 1; }

mkdir -p "$work/src/tree/one/two" "$work/src/tree/empty" "$shared"
printf 'read me' >"$work/src/readme.txt"
printf 'hidden' >"$work/src/hidden.dat"
printf 'new settings' >"$work/src/shared.cfg"
printf 'leaf' >"$work/src/tree/one/two/leaf.txt"
printf 'top' >"$work/src/tree/top.txt"
printf 'sixty-four' >"$work/src/wide.txt"
printf 'old settings' >"$shared/shared.cfg"
cat >"$work/src/Tovakset.dat" <<DEF
<PROGRAMINFO>
NAME: E2E Demo
VERSION: 2.0
INSTALLAS64BIT: 1
</PROGRAMINFO>
<INSTALL>
readme.txt <TO> <PROGRAMFOLDER>\\readme.txt <FLAGS> attribreadonly
hidden.dat <TO> <PROGRAMFOLDER>\\data\\hidden.dat <FLAGS> attribhidden
tree\\*.*<RECURSIVE> <TO> <PROGRAMFOLDER>\\tree
shared.cfg <TO> C:\\TovakShared-$$\\shared.cfg <FLAGS> overwrite
wide.txt <TO> <SYSTEMFOLDER64BIT>\\tovak-e2e-$$.txt
</INSTALL>
DEF
sed -i 's/$/\r/' "$work/src/Tovakset.dat"
(cd "$work/src" && "$build/wine-run" "$build/bin/tovak-pack.exe" Tovakset.dat ../dist >"$work/said" 2>&1) ||
  fail "tovak-pack.exe failed: $(cat "$work/said")"

folder='C:\tovak-install-e2e-'$$'\Program'
expect_silent_run "$work/dist" 0 "" "/D=$folder"

[ "$(cat "$program/readme.txt")" = "read me" ] || fail "readme.txt: $(ls -la "$program")"
[ "$(cat "$program/data/hidden.dat")" = "hidden" ] || fail "data/hidden.dat missing"
[ "$(cat "$program/tree/one/two/leaf.txt")" = "leaf" ] || fail "the recursive wildcard: $(find "$program")"
[ "$(cat "$program/tree/top.txt")" = "top" ] || fail "tree/top.txt missing"
[ -d "$program/tree/empty" ] || fail "the empty subfolder was not made"
[ "$(cat "$shared/shared.cfg")" = "new settings" ] || fail "the older shared.cfg was not replaced"
[ "$(cat "$system64")" = "sixty-four" ] || fail "the 64-bit system folder file is missing"
uninstaller=$(find "$program" -maxdepth 1 -name 'Uninstall-*.exe' | head -1)
[ -n "$uninstaller" ] && cmp -s "$uninstaller" "$build/bin/TovakUninstaller.exe" ||
  fail "the uninstaller was not installed: $(ls "$program")"
cmp -s "$program/tovakexec.dat" "$work/dist/Setup.exe" || fail "Setup's copy tovakexec.dat is not Setup.exe"
backup=$(find "$program" -path '*OverwriteFileBackups*' -name 'shared.cfg*' | head -1)
[ -n "$backup" ] && [ "$(cat "$backup")" = "old settings" ] || fail "no backup of the replaced shared.cfg"

# The attributes as Windows reports them.
"$build/wine-run" cmd /c attrib 'C:\tovak-install-e2e-'$$'\Program\readme.txt' >"$work/attrib-readme" 2>&1 || true
"$build/wine-run" cmd /c attrib 'C:\tovak-install-e2e-'$$'\Program\data\hidden.dat' >"$work/attrib-hidden" 2>&1 || true
grep -q 'R.*readme.txt' "$work/attrib-readme" || fail "readme.txt is not read-only: $(cat "$work/attrib-readme")"
grep -q 'H.*hidden.dat' "$work/attrib-hidden" || fail "hidden.dat is not hidden: $(cat "$work/attrib-hidden")"

log="$program/TovakLastInstallLog.txt"
[ -f "$log" ] || fail "the log was not kept in the program folder: $(ls "$program")"
tr -d '\r' <"$log" >"$work/log"
for line in ' - BEGIN inserting the user chosen program path into the Tovakset.dat file' \
            ' - BEGIN Copying Files' ' - END Copying Files' ' - END Program Installation'; do
  grep -qF -- "$line" "$work/log" || fail "the log lacks '$line'"
done
[ "$(tail -n 1 "$work/log")" = '**PROGRAM INSTALLATION COMPLETE!**' ] || fail "the log ends with: $(tail -n 3 "$work/log")"
leftovers=$(find "$WINEPREFIX/drive_c/users" -maxdepth 6 -name 'TovakSetup-*' -newer "$work/said" 2>/dev/null | head -1)
[ -z "$leftovers" ] || fail "the run folder stayed: $leftovers"

# The uninstall definition file: hidden and read-only, opening with the
# header's rule; the list of installed programs shows the program.
[ -f "$program/Tovakun.dat" ] || fail "no Tovakun.dat: $(ls -a "$program")"
"$build/wine-run" cmd /c attrib 'C:\tovak-install-e2e-'$$'\Program\Tovakun.dat' >"$work/attrib-tovakun" 2>&1 || true
grep -q 'H.*Tovakun.dat' "$work/attrib-tovakun" && grep -q 'R.*Tovakun.dat' "$work/attrib-tovakun" ||
  fail "Tovakun.dat is not hidden and read-only: $(cat "$work/attrib-tovakun")"
first=$(head -n 1 "$program/Tovakun.dat" | sed $'s/^\xEF\xBB\xBF//' | tr -d '\r')
[ "$first" = "$(printf '%064d' 0 | tr 0 '*')" ] || fail "Tovakun.dat begins with: $first"
"$build/wine-run" uninstaller --list >"$work/programs" 2>&1 || true
grep -qF '|||E2E Demo 2.0' "$work/programs" || fail "uninstaller --list does not show the program: $(cat "$work/programs")"

# The same package again (its entry cleared first): its files are there, so it
# ends with 35 and leaves them alone.
expect_silent_run "$work/dist" 35 "One or more of the files that need to be installed already exist in the target folder." "/D=$folder" /CLEAR
[ "$(cat "$program/readme.txt")" = "read me" ] || fail "the second run changed readme.txt"
echo "the package installed silently with exit code 0 (files, attributes, backup, 64-bit target, log); again: 35"
