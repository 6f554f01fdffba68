#!/usr/bin/env bash
# Fonts, a file association and a self-registering component end to end: a
# packed 64-bit package installs silently a TrueType font into the Fonts
# folder, associates an extension with a command, and installs a DLL of ours
# that registers itself. A new process then enumerates the font, the shell
# opens a test file with the associated command, and the DLL's registration
# key exists. The uninstall command (/AUTO) takes all of it away: the font's
# file and values, the association's keys and the registration key.
#   components_round_trip.sh <build folder> <source folder> <self-registering DLL> <font probe>
set -euo pipefail
build="$1" source="$2" component="$3" font_probe="$4"
. "$build/wine-env.sh"
. "$source/tests/e2e/silent_setup.sh"
unset DISPLAY
name="Components $$"
work="$WINEPREFIX/drive_c/tovak-components-$$"
program='C:\tovak-components-'$$'\Program'
family="Tovak Probe Sans $$" font_file="TovakProbeSans$$.ttf"
fonts="$WINEPREFIX/drive_c/windows/Fonts"
fonts_key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
extension=".tvc$$" class="filetvc$$"
probe_key='HKCU\Software\TovakSelfRegisteringProbe'
reg() { "$build/wine-run" reg "$@" 2>&1 | tr -d '\r'; }
has_key() { "$build/wine-run" reg query "$1" "/reg:$2" >/dev/null 2>&1; }
# font_value <view>: the name of the Fonts value that names our font file, empty
# when there is none. (The name is the font's description; where Windows cannot
# describe the file, as under Wine, its name before the first full stop.)
font_value() { reg query "$fonts_key" "/reg:$1" | sed -n 's/^ *\(.* (TrueType)\) \+REG_SZ \+'"$font_file"'$/\1/p'; }
enumerated() { "$build/wine-run" "$(winepath_of "$font_probe")" "$family" >/dev/null 2>&1; }
winepath_of() { "$build/wine-run" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
cleanup() {
  local view
  rm -rf "$work" "$fonts/$font_file"
  for view in 32 64; do
    "$build/wine-run" reg delete "$fonts_key" /v "${font_file%.ttf} (TrueType)" /f "/reg:$view" >/dev/null 2>&1 || true
    "$build/wine-run" reg delete "$fonts_key" /v "$family (TrueType)" /f "/reg:$view" >/dev/null 2>&1 || true
    "$build/wine-run" reg delete "HKCR\\$extension" /f "/reg:$view" >/dev/null 2>&1 || true
    "$build/wine-run" reg delete "HKCR\\$class" /f "/reg:$view" >/dev/null 2>&1 || true
  done
  "$build/wine-run" reg delete "$probe_key" /f >/dev/null 2>&1 || true
  forget_program "$name 1.0"
}
trap cleanup EXIT
fail() { echo "$*"; exit 1; }

mkdir -p "$work/src"
# A font no other program has: the build machine's DejaVu Sans under a family name of its own.
/usr/bin/python3 - "$work/src/probe.ttf" "$family" <<'PY' || fail "python3-fonttools could not rename the font"
import sys
from fontTools.ttLib import TTFont
font = TTFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
names = {1: sys.argv[2], 3: sys.argv[2], 4: sys.argv[2], 6: sys.argv[2].replace(" ", "")}
for record in font["name"].names:
    if record.nameID in names:
        record.string = names[record.nameID]
font.save(sys.argv[1])
PY
cp "$component" "$work/src/probe.dll"
printf 'opened by association %s' "$$" >"$work/test$extension"
cat >"$work/src/Tovakset.dat" <<DEF
<PROGRAMINFO>
NAME: $name
VERSION: 1.0
INSTALLAS64BIT: 1
</PROGRAMINFO>
<INSTALL>
probe.ttf <TO> <&H14>\\$font_file
probe.dll <TO> <PROGRAMFOLDER>\\probe.dll <REG64>
</INSTALL>
<MISCELLANEOUS>
FILETYPEASSOCIATE: $extension <WITH> C:\\windows\\system32\\cmd.exe /c type "%1" > C:\\tovak-components-$$\\opened.txt <ICON> C:\\windows\\system32\\cmd.exe,0
</MISCELLANEOUS>
DEF
sed -i 's/$/\r/' "$work/src/Tovakset.dat"
(cd "$work/src" && "$build/wine-run" "$build/bin/tovak-pack.exe" Tovakset.dat ../dist >"$work/said" 2>&1) ||
  fail "tovak-pack.exe failed: $(cat "$work/said")"
! enumerated || fail "the font is known before the install"

expect_silent_run "$work/dist" 0 "" "/D=$program"
[ -f "$fonts/$font_file" ] || fail "the font was not copied into the Fonts folder"
for view in 32 64; do
  [ -n "$(font_value "$view")" ] || fail "no Fonts value for $font_file in the $view-bit view"
done
enumerated || fail "a new process does not enumerate the installed font"
has_key "$probe_key" 64 || fail "the DLL's registration key is missing"
(cd "$work" && timeout 60 "$WINELOADER" start /wait "$(winepath_of "$work/test$extension")" >/dev/null 2>&1) || true
for _ in $(seq 50); do [ -s "$work/opened.txt" ] && break; sleep 0.2; done
[ "$(tr -d '\r' <"$work/opened.txt" 2>/dev/null)" = "opened by association $$" ] ||
  fail "wine start on the test file did not run the associated command"

code=0
(cd "$work" && timeout 180 "$build/wine-run" "$program\\Uninstall-Components$$.exe" "$program\\Tovakun.dat" /AUTO \
  >/dev/null 2>&1) || code=$?
[ "$code" -eq 0 ] || fail "the uninstall ended with $code"
[ ! -e "$fonts/$font_file" ] || fail "the font file is left in the Fonts folder"
for view in 32 64; do
  [ -z "$(font_value "$view")" ] || fail "the Fonts value is left in the $view-bit view"
  for key in "HKCR\\$extension" "HKCR\\$class"; do ! has_key "$key" "$view" || fail "$key is left ($view-bit view)"; done
done
! enumerated || fail "a new process still enumerates the font after the uninstall"
! has_key "$probe_key" 64 || fail "the DLL's registration key is left after the uninstall"
echo "font enumerated, association opened the test file, DLL registered; the uninstall took all of it away"
