#!/usr/bin/env bash
# The round trip: a packed package installed silently (nested folders, a
# wildcard, read-only and hidden files, a file that overwrites an older copy,
# a 64-bit system file) shows in Wine's list of installed programs. Removed
# through that list (Wine's "uninstaller --remove", the question and the
# completion answered on the display), and again, after a second install,
# by its uninstall command run with "/AUTO", it leaves no file, folder or
# registry value of the install, the overwritten file put back and the entry
# gone: after Wine's restart (the uninstaller's temporary copy goes then) the
# prefix compares equal to the snapshot taken before the install.
#   uninstall_round_trip.sh <build folder> <source folder>
set -euo pipefail
build="$1" source="$2"
. "$build/wine-env.sh"
. "$source/tests/e2e/silent_setup.sh"
. "$source/tests/e2e/prefix_snapshot.sh"
. "$source/tests/e2e/lib_display.sh"
name="Round Trip $$"
work="$WINEPREFIX/drive_c/tovak-roundtrip-$$"
shared="$WINEPREFIX/drive_c/TovakShared-$$"
snapshots=$(mktemp -d)
trap 'kill ${xvfb:-} 2>/dev/null || true; rm -rf "$work" "$shared" "$snapshots" "$WINEPREFIX/drive_c/windows/system32/tovak-rt-$$.txt"; forget_program "$name 1.0"' EXIT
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
system_file="$WINEPREFIX/drive_c/windows/system32/tovak-rt-$$.txt"
driver() { "$WINELOADER" "$build/tests/tovak_window_driver.exe" "$@" 2>/dev/null | tr -d '\r'; }

install() {
  expect_silent_run "$work/dist" 0 "" "/D=$program"
  [ "$(cat "$shared/shared.cfg")" = "new settings" ] || fail "the install did not overwrite shared.cfg"
  "$WINELOADER" uninstaller --list >"$snapshots/programs" 2>&1 || true
  grep -qF "|||$name 1.0" "$snapshots/programs" || fail "uninstaller --list does not show the program: $(cat "$snapshots/programs")"
}

# Removed: the entry gone, shared.cfg back; after the restart the prefix is as before.
expect_removed() {
  "$WINELOADER" uninstaller --list >"$snapshots/programs" 2>&1 || true
  ! grep -qF "|||$name 1.0" "$snapshots/programs" || fail "$1: the program is still listed"
  [ "$(cat "$shared/shared.cfg")" = "old settings" ] || fail "$1: shared.cfg was not put back: $(cat "$shared/shared.cfg")"
  # A system file that is neither a DLL nor an OCX is shared by nature: the
  # install does not record it, so it stays.
  [ "$(cat "$system_file")" = "sixty-four" ] || fail "$1: the 64-bit system file is not in the native system folder"
  rm -f "$system_file"
  "$WINELOADER" wineboot -r >/dev/null 2>&1
  snapshot_prefix "$snapshots/after"
  compare_snapshots "$snapshots/before" "$snapshots/after" || fail "$1: the prefix differs from before the install"
}

# Through Wine's list of installed programs: Yes to the question, OK to the end.
install
"$WINELOADER" uninstaller --remove "$name 1.0" >/dev/null 2>&1 &
remover=$!
question=$(driver "Uninstall $name 1.0" 6 120 100) || fail "no question from the uninstaller"
[[ "$question" == *"Are you sure you want to remove $name 1.0 from your computer?"* ]] || fail "the question: $question"
done_text=$(driver "Uninstalled $name 1.0" 1 120 104) || fail "no completion window"
[[ "$done_text" == *"$name 1.0 has been removed from your computer."* ]] || fail "the completion says: $done_text"
wait "$remover" || true
for _ in $(seq 100); do [ ! -e "$work/Program" ] && break; sleep 0.2; done
expect_removed "uninstaller --remove"

# The uninstall command of the entry, as the list of installed programs has it, with /AUTO.
install
"$WINELOADER" reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$name 1.0" /v UninstallString \
  /reg:64 >"$snapshots/entry" 2>&1 || fail "no uninstall entry: $(cat "$snapshots/entry")"
command=$(tr -d '\r' <"$snapshots/entry" | sed -n 's/^ *UninstallString *REG_SZ *//p')
[ "$command" = "$program\\Uninstall-RoundTrip$$.exe $program\\Tovakun.dat" ] || fail "UninstallString: $command"
code=0
(cd "$work" && timeout 180 "$WINELOADER" "$program\\Uninstall-RoundTrip$$.exe" "$program\\Tovakun.dat" /AUTO \
  >/dev/null 2>&1) || code=$?
[ "$code" -eq 0 ] || fail "the uninstall ended with $code"
expect_removed "/AUTO"
echo "installed, listed, removed through the list (question and completion answered) and with /AUTO: the prefix is as before each time"
