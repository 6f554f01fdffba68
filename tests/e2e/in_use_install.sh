#!/usr/bin/env bash
# A file that another program holds open (readable, as a loaded DLL is) is
# installed at the next restart: the silent install ends with 3010 under
# "/NORESTART", the old file is still in place and kept as a backup, the
# restart move is recorded in PendingFileRenameOperations, and after Wine's
# restart (`wineboot -r`) the new file is in place.
#   in_use_install.sh <build folder> <source folder>
set -euo pipefail
build="$1" source="$2"
. "$build/wine-env.sh"
. "$source/tests/e2e/silent_setup.sh"
unset DISPLAY
work="$WINEPREFIX/drive_c/tovak-inuse-e2e-$$"
shared="$WINEPREFIX/drive_c/TovakInUse-$$"
holder=
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null || true; rm -rf "$work" "$shared"; forget_program "InUse Demo 1.0"' EXIT
fail() { echo "$*"; exit 1; }

mkdir -p "$work/src" "$shared"
printf 'new library' >"$work/src/lib.dat"
printf 'old library' >"$shared/lib.dat"
printf '<PROGRAMINFO>\r\nNAME: InUse Demo\r\nVERSION: 1.0\r\n</PROGRAMINFO>\r\n<INSTALL>\r\nlib.dat <TO> C:\\TovakInUse-%s\\lib.dat <FLAGS> overwrite\r\n</INSTALL>\r\n' $$ \
  >"$work/src/Tovakset.dat"
(cd "$work/src" && "$build/wine-run" "$build/bin/tovak-pack.exe" Tovakset.dat ../dist >"$work/said" 2>&1) ||
  fail "tovak-pack.exe failed: $(cat "$work/said")"

"$build/wine-run" "$build/tests/wine/tovak_hold_file.exe" 'C:\TovakInUse-'$$'\lib.dat' read >/dev/null 2>&1 &
holder=$!
for _ in $(seq 100); do [ -e "$shared/lib.dat.held" ] && break; sleep 0.1; done
[ -e "$shared/lib.dat.held" ] || fail "the holder did not start"

expect_silent_run "$work/dist" 3010 "" '/D=C:\tovak-inuse-e2e-'$$'\Program' /NORESTART
[ "$(cat "$shared/lib.dat")" = "old library" ] || fail "the held file was replaced while held"
backup=$(find "$work/Program" -path '*OverwriteFileBackups*' -name 'lib.dat*' | head -1)
[ -n "$backup" ] && [ "$(cat "$backup")" = "old library" ] || fail "no backup of the held file"
"$build/wine-run" reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations \
  >"$work/pending" 2>&1 || true
grep -qi "TovakInUse-$$" "$work/pending" || fail "no pending rename: $(cat "$work/pending")"
tr -d '\r' <"$work/Program/TovakLastInstallLog.txt" >"$work/log"
grep -qF ' - File is IN USE!  Will set to overwrite on reboot.' "$work/log" || fail "the log does not say the file was in use"

rm -f "$shared/lib.dat.held"
wait "$holder" || true
holder=
"$WINELOADER" wineboot -r >/dev/null 2>&1
[ "$(cat "$shared/lib.dat")" = "new library" ] || fail "after the restart the file is: $(cat "$shared/lib.dat")"
echo "the held file was scheduled (3010, pending rename) and replaced at Wine's restart"
