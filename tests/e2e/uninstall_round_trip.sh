#!/usr/bin/env bash
# The round trip: a packed package installed silently (nested folders, a
# wildcard, read-only and hidden files, a file that overwrites an older copy,
# a 64-bit system file) shows in Wine's list of installed programs; its
# uninstall command, run with "/AUTO", removes every file, folder and
# registry value the install made, puts the overwritten file back, and
# removes the entry. After Wine's restart (the uninstaller's own temporary
# copy goes then) the prefix compares equal to the snapshot taken before.
#   uninstall_round_trip.sh <build folder> <source folder>
set -euo pipefail
build="$1" source="$2"
. "$build/wine-env.sh"
. "$source/tests/e2e/silent_setup.sh"
. "$source/tests/e2e/prefix_snapshot.sh"
unset DISPLAY
name="Round Trip $$"
work="$WINEPREFIX/drive_c/tovak-roundtrip-$$"
shared="$WINEPREFIX/drive_c/TovakShared-$$"
snapshots=$(mktemp -d)
trap 'rm -rf "$work" "$shared" "$snapshots" "$WINEPREFIX/drive_c/windows/system32/tovak-rt-$$.txt"; forget_program "$name 1.0"' EXIT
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
NAME: $name
VERSION: 1.0
INSTALLAS64BIT: 1
</PROGRAMINFO>
<INSTALL>
readme.txt <TO> <PROGRAMFOLDER>\\readme.txt <FLAGS> attribreadonly
hidden.dat <TO> <PROGRAMFOLDER>\\data\\hidden.dat <FLAGS> attribhidden
tree\\*.*<RECURSIVE> <TO> <PROGRAMFOLDER>\\tree
shared.cfg <TO> C:\\TovakShared-$$\\shared.cfg <FLAGS> overwrite
wide.txt <TO> <SYSTEMFOLDER64BIT>\\tovak-rt-$$.txt
</INSTALL>
DEF
sed -i 's/$/\r/' "$work/src/Tovakset.dat"
(cd "$work/src" && "$build/wine-run" "$build/bin/tovak-pack.exe" Tovakset.dat ../dist >"$work/said" 2>&1) ||
  fail "tovak-pack.exe failed: $(cat "$work/said")"
snapshot_prefix "$snapshots/before"

program='C:\tovak-roundtrip-'$$'\Program'
expect_silent_run "$work/dist" 0 "" "/D=$program"
[ "$(cat "$shared/shared.cfg")" = "new settings" ] || fail "the install did not overwrite shared.cfg"
"$WINELOADER" uninstaller --list >"$snapshots/programs" 2>&1 || true
grep -qF "|||$name 1.0" "$snapshots/programs" || fail "uninstaller --list does not show the program: $(cat "$snapshots/programs")"

# The uninstall command of the entry, as the list of installed programs has it.
"$WINELOADER" reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$name 1.0" /v UninstallString \
  /reg:64 >"$snapshots/entry" 2>&1 || fail "no uninstall entry: $(cat "$snapshots/entry")"
command=$(tr -d '\r' <"$snapshots/entry" | sed -n 's/^ *UninstallString *REG_SZ *//p')
[ "$command" = "$program\\Uninstall-RoundTrip$$.exe $program\\Tovakun.dat" ] || fail "UninstallString: $command"
code=0
(cd "$work" && timeout 180 "$WINELOADER" "$program\\Uninstall-RoundTrip$$.exe" "$program\\Tovakun.dat" /AUTO \
  >/dev/null 2>&1) || code=$?
[ "$code" -eq 0 ] || fail "the uninstall ended with $code"
"$WINELOADER" uninstaller --list >"$snapshots/programs" 2>&1 || true
! grep -qF "|||$name 1.0" "$snapshots/programs" || fail "the program is still listed"
[ "$(cat "$shared/shared.cfg")" = "old settings" ] || fail "shared.cfg was not put back: $(cat "$shared/shared.cfg")"

# A system file that is neither a DLL nor an OCX is shared by nature: the
# install does not record it, so it stays.
system_file="$WINEPREFIX/drive_c/windows/system32/tovak-rt-$$.txt"
[ "$(cat "$system_file")" = "sixty-four" ] || fail "the 64-bit system file is not in the native system folder"
rm -f "$system_file"
"$WINELOADER" wineboot -r >/dev/null 2>&1
snapshot_prefix "$snapshots/after"
compare_snapshots "$snapshots/before" "$snapshots/after" || fail "the prefix differs from before the install"
echo "installed, listed, uninstalled with /AUTO: the prefix is as before the install, shared.cfg put back"
