#!/usr/bin/env bash
# Registry statements under Wine: a 64-bit package whose statements run in
# the 32-bit view (PROCESSREGISTRYAS64BIT cleared) unless they say "[64BIT]"
# installs silently; reg query in each view finds each value where its
# statement put it (an untagged statement where a 32-bit Setup puts it, in
# Wow6432Node), a "%...%" text as REG_EXPAND_SZ, a deleted value and a deleted
# key gone, and a file association in HKEY_CLASSES_ROOT. The uninstall
# command with /AUTO takes the new keys and values away in both views and puts
# back what the install deleted or replaced.
#   registry_round_trip.sh <build folder> <source folder>
set -euo pipefail
build="$1" source="$2"
. "$build/wine-env.sh"
. "$source/tests/e2e/silent_setup.sh"
unset DISPLAY
name="Registry Trip $$"
work="$WINEPREFIX/drive_c/tovak-registry-$$"
ours="SOFTWARE\\TovakReg-$$" old="SOFTWARE\\TovakRegOld-$$" user="HKCU\\Software\\TovakReg-$$"
extension=".tvr$$" class="filetvr$$"
reg() { "$build/wine-run" reg "$@" 2>&1 | tr -d '\r'; }
cleanup() {
  local view
  for view in 32 64; do
    "$build/wine-run" reg delete "HKLM\\$ours" /f "/reg:$view" >/dev/null 2>&1 || true
    "$build/wine-run" reg delete "HKLM\\$old" /f "/reg:$view" >/dev/null 2>&1 || true
  done
  "$build/wine-run" reg delete "$user" /f >/dev/null 2>&1 || true
  "$build/wine-run" reg delete "HKCR\\$extension" /f /reg:32 >/dev/null 2>&1 || true
  "$build/wine-run" reg delete "HKCR\\$class" /f /reg:32 >/dev/null 2>&1 || true
  rm -rf "$work"
  forget_program "$name 1.0"
}
trap cleanup EXIT
fail() { echo "$*"; exit 1; }
# query <key> <value> <view>: the value's line ("Name  TYPE  data"), empty when it is not there.
query() { reg query "$1" /v "$2" "/reg:$3" | sed -n "s/^ *\($2 .*\)$/\1/p" | tr -s ' '; }
has_key() { "$build/wine-run" reg query "$1" "/reg:$2" >/dev/null 2>&1; }
# default_of <key>: the key's default string in the 32-bit view, where a 32-bit
# Setup makes it, empty when it has none. (Windows shares these keys between
# the views; Wine keeps the 32-bit ones apart.)
default_of() { reg query "$1" /ve /reg:32 | sed -n 's/^ *(Default) \+REG_SZ \+\(.*\)$/\1/p'; }

mkdir -p "$work/src"
printf 'read me' >"$work/src/readme.txt"
cat >"$work/src/Tovakset.dat" <<DEF
<PROGRAMINFO>
NAME: $name
VERSION: 1.0
INSTALLAS64BIT: 1
PROCESSREGISTRYAS64BIT: 0
</PROGRAMINFO>
<INSTALL>
readme.txt <TO> <PROGRAMFOLDER>\\readme.txt
</INSTALL>
<REGISTRY>
CREATEKEY:HKEY_LOCAL_MACHINE\\$ours\\Plain
SETKEYVALUE:HKEY_LOCAL_MACHINE\\$ours\\Plain <VALUE> Where <TO> untagged
CREATEKEY:[64BIT]HKEY_LOCAL_MACHINE\\$ours\\Wide
SETKEYVALUE:[64BIT]HKEY_LOCAL_MACHINE\\$ours\\Wide <VALUE> Bits <TO> 64 <TYPE> DWORD
CREATEKEY:[32BIT]HKEY_LOCAL_MACHINE\\$ours\\Narrow
SETKEYVALUE:[32BIT]HKEY_LOCAL_MACHINE\\$ours\\Narrow <VALUE> Bits <TO> 32 <TYPE> DWORD
SETKEYVALUE:HKEY_CURRENT_USER\\Software\\TovakReg-$$ <VALUE> Mode <TO> modern
SETKEYVALUE:HKEY_CURRENT_USER\\Software\\TovakReg-$$ <VALUE> Path <TO> %ProgramFiles%\\App
DELETEVALUE:HKEY_CURRENT_USER\\Software\\TovakReg-$$ <VALUE> Gone
DELETEKEY:[64BIT]HKEY_LOCAL_MACHINE\\$old
</REGISTRY>
<MISCELLANEOUS>
FILETYPEASSOCIATE: $extension <WITH> <PROGRAMFOLDER>\\viewer.exe <ICON> <PROGRAMFOLDER>\\viewer.exe,0
</MISCELLANEOUS>
DEF
sed -i 's/$/\r/' "$work/src/Tovakset.dat"
(cd "$work/src" && "$build/wine-run" "$build/bin/tovak-pack.exe" Tovakset.dat ../dist >"$work/said" 2>&1) ||
  fail "tovak-pack.exe failed: $(cat "$work/said")"

# What the machine holds before: values the install replaces and deletes, a key it deletes.
reg add "$user" /v Mode /d classic /f >/dev/null
reg add "$user" /v Gone /t REG_DWORD /d 7 /f >/dev/null
reg add "HKLM\\$old" /f /reg:64 >/dev/null

program='C:\tovak-registry-'$$'\Program'
expect_silent_run "$work/dist" 0 "" "/D=$program"

check() {  # check <what> <found> <expected>
  [ "$2" = "$3" ] || fail "$1: '$2', expected '$3'"
}
check "untagged, 32-bit view" "$(query "HKLM\\$ours\\Plain" Where 32)" "Where REG_SZ untagged"
check "untagged, 64-bit view" "$(query "HKLM\\$ours\\Plain" Where 64)" ""
check "[64BIT], 64-bit view" "$(query "HKLM\\$ours\\Wide" Bits 64)" "Bits REG_DWORD 0x40"
check "[64BIT], 32-bit view" "$(query "HKLM\\$ours\\Wide" Bits 32)" ""
check "[32BIT], 32-bit view" "$(query "HKLM\\$ours\\Narrow" Bits 32)" "Bits REG_DWORD 0x20"
check "[32BIT], 64-bit view" "$(query "HKLM\\$ours\\Narrow" Bits 64)" ""
check "the replaced value" "$(query "$user" Mode 64)" "Mode REG_SZ modern"
check "the expandable value" "$(query "$user" Path 64)" "Path REG_EXPAND_SZ %ProgramFiles%\\App"
check "the deleted value" "$(query "$user" Gone 64)" ""
! has_key "HKLM\\$old" 64 || fail "the deleted key is still there"
check "the association" "$(default_of "HKCR\\$extension")" "$class"
check "the association's command" "$(default_of "HKCR\\$class\\shell\\open\\command")" "$program\\viewer.exe \"%1\""
check "the association's icon" "$(default_of "HKCR\\$class\\DefaultIcon")" "$program\\viewer.exe,0"
tr -d '\r' <"$work/Program/TovakLastInstallLog.txt" >"$work/log"
for line in ' - BEGIN Processing Registry' ' - Processing Registry as 32-Bit' \
            " - CREATEKEY:HKEY_LOCAL_MACHINE\\$ours\\Wide [64-bit registry]" \
            " - DELETEKEY:HKEY_LOCAL_MACHINE\\$old [64-bit registry]" ' - END Processing Registry'; do
  grep -qF -- "$line" "$work/log" || fail "the log lacks '$line'"
done

code=0
(cd "$work" && timeout 180 "$build/wine-run" "$program\\Uninstall-RegistryTrip$$.exe" "$program\\Tovakun.dat" /AUTO \
  >/dev/null 2>&1) || code=$?
[ "$code" -eq 0 ] || fail "the uninstall ended with $code"
for view in 32 64; do
  ! has_key "HKLM\\$ours" "$view" || fail "HKLM\\$ours is still there in the $view-bit view"
done
check "the replaced value, after" "$(query "$user" Mode 64)" "Mode REG_SZ classic"
check "the deleted value, after" "$(query "$user" Gone 64)" "Gone REG_DWORD 0x7"
check "the new value, after" "$(query "$user" Path 64)" ""
has_key "HKLM\\$old" 64 || fail "the deleted key was not made again"
for key in "HKCR\\$extension" "HKCR\\$class"; do
  ! has_key "$key" 32 || fail "$key is still there"
done
echo "registry statements landed in their views and the uninstall put the registry back"
