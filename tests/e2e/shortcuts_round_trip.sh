#!/usr/bin/env bash
# Shortcuts end to end: a packed package with shell links on the desktop, in
# its program group (with a subfolder) and in the Startup folder, with
# arguments, icons and window states, and an Internet link, installed
# silently. An outside reader (lnkinfo) finds in each .lnk the target,
# arguments, working folder and icon the definition gave; the .url holds its
# address; "wine start" on a link runs its target with its arguments. The
# uninstall command (/AUTO) removes every link and the program group, and
# leaves the user's own shortcut of the same name as one of them.
#   shortcuts_round_trip.sh <build folder> <source folder>
set -euo pipefail
build="$1" source="$2"
. "$build/wine-env.sh"
. "$source/tests/e2e/silent_setup.sh"
name="Links $$"
work="$WINEPREFIX/drive_c/tovak-links-$$"
program='C:\tovak-links-'$$'\Program'
users="$WINEPREFIX/drive_c/users" everyone="$WINEPREFIX/drive_c/ProgramData"
trap 'rm -rf "$work"; find "$users" "$everyone" \( -name "*Tovak Links $$*" -o -name "$name 1.0" \) -exec rm -rf {} + 2>/dev/null || true; forget_program "$name 1.0"' EXIT
fail() { echo "$*"; exit 1; }
command -v lnkinfo >/dev/null || fail "lnkinfo (liblnk-utils) is not installed"

mkdir -p "$work/src"
printf 'tool' >"$work/src/tool.exe"
printf 'icons' >"$work/src/app.ico"
cat >"$work/src/Tovakset.dat" <<DEF
<PROGRAMINFO>
NAME: $name
VERSION: 1.0
</PROGRAMINFO>
<INSTALL>
tool.exe <TO> <PROGRAMFOLDER>\\tool.exe
app.ico <TO> <PROGRAMFOLDER>\\app.ico
</INSTALL>
<LINKS>
C:\\windows\\system32\\cmd.exe <LOCATION> DESKTOPUSER <NAME> Tovak Links $$ Run <ARGUMENTS> /c echo ran-by-link> C:\\tovak-links-$$\\ran.txt <WINDOWSTATE> MIN
<PROGRAMFOLDER>\\tool.exe <LOCATION> PROGRAMSALL\\Tools <NAME> Tovak Links $$ Tool <ARGUMENTS> --mode fast <ICON> <PROGRAMFOLDER>\\app.ico,2 <WINDOWSTATE> MAX
<PROGRAMFOLDER>\\tool.exe <LOCATION> STARTUPUSER <NAME> Tovak Links $$ Start
<PROGRAMFOLDER>\\tool.exe <LOCATION> DESKTOPUSER <NAME> Tovak Links $$ Mine
www.example.com/tovak-$$ <LOCATION> DESKTOPUSER <NAME> Tovak Links $$ Site
</LINKS>
DEF
sed -i 's/$/\r/' "$work/src/Tovakset.dat"
(cd "$work/src" && "$build/wine-run" "$build/bin/tovak-pack.exe" Tovakset.dat ../dist >"$work/said" 2>&1) ||
  fail "tovak-pack.exe failed: $(cat "$work/said")"

# The user's own shortcut that happens to have the name of one of the package's.
desktop=$(find "$users" -mindepth 2 -maxdepth 2 -name Desktop ! -path "*/Public/*" | head -1)
[ -d "$desktop" ] || fail "no user desktop in the prefix"
printf 'the user'"'"'s own' >"$desktop/Tovak Links $$ Mine.lnk"

expect_silent_run "$work/dist" 0 "" "/D=$program"
find_link() { find "$users" "$everyone" -name "$1" | head -1; }
# lnkinfo_field <file> <label>: the value lnkinfo prints for the label.
lnkinfo_field() { lnkinfo "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^[[:space:]]*$2[[:space:]]*: //p" | head -1; }
check_link() {
  local file="$1" target="$2" arguments="$3" folder="$4" icon="$5" value
  [ -n "$file" ] && [ -f "$file" ] || fail "link missing: $target"
  value=$(lnkinfo_field "$file" "Local path"); [ "$value" = "$target" ] || fail "$file: target $value, expected $target"
  value=$(lnkinfo_field "$file" "Command line arguments"); [ "$value" = "$arguments" ] || fail "$file: arguments $value"
  value=$(lnkinfo_field "$file" "Working directory"); [ "$value" = "$folder" ] || fail "$file: working folder $value"
  value=$(lnkinfo_field "$file" "Icon location"); [ "$value" = "$icon" ] || fail "$file: icon $value"
  value=$(lnkinfo_field "$file" "Icon index"); [ "$value" = "${6:-0}" ] || fail "$file: icon index $value"
}
run_link=$(find_link "Tovak Links $$ Run.lnk")
tool_link=$(find_link "Tovak Links $$ Tool.lnk")
start_link=$(find_link "Tovak Links $$ Start.lnk")
check_link "$run_link" 'C:\windows\system32\cmd.exe' "/c echo ran-by-link> C:\\tovak-links-$$\\ran.txt" \
  'C:\windows\system32' 'C:\windows\system32\cmd.exe'
check_link "$tool_link" "$program\\tool.exe" "--mode fast" "$program" "$program\\app.ico" 2
check_link "$start_link" "$program\\tool.exe" "" "$program" "$program\\tool.exe"
[[ "$tool_link" == */"Start Menu/Programs/$name 1.0/Tools/"* ]] || fail "the tool link is not in its group: $tool_link"
[[ "${start_link,,}" == */"startup/"* ]] || fail "the start link is not in the Startup folder: $start_link"
[ "$(cat "$desktop/Tovak Links $$ Mine.lnk")" = "the user's own" ] || fail "the user's own shortcut was overwritten"
site=$(find_link "Tovak Links $$ Site.url")
[ -n "$site" ] || fail "no Internet link"
[ "$(tr -d '\0\357\273\277\377\376' <"$site")" = $'[InternetShortcut]\r\nURL=www.example.com/tovak-'$$$'\r' ] ||
  fail "the Internet link holds: $(cat -v "$site")"

# The shell starts the link's target with the link's arguments.
(cd "$work" && timeout 60 "$WINELOADER" start /wait "$("$WINELOADER" winepath -w "$run_link" 2>/dev/null | tr -d '\r')" >/dev/null 2>&1) || true
for _ in $(seq 50); do [ -s "$work/ran.txt" ] && break; sleep 0.2; done
grep -q "ran-by-link" "$work/ran.txt" 2>/dev/null || fail "wine start on the link did not run its target"

code=0
(cd "$work" && timeout 180 "$WINELOADER" "$program\\Uninstall-Links$$.exe" "$program\\Tovakun.dat" /AUTO \
  >/dev/null 2>&1) || code=$?
[ "$code" -eq 0 ] || fail "the uninstall ended with $code"
for link in "$run_link" "$tool_link" "$start_link" "$site"; do [ ! -e "$link" ] || fail "left after the uninstall: $link"; done
[ ! -e "$(dirname "$(dirname "$tool_link")")" ] || fail "the program group is left after the uninstall"
[ "$(cat "$desktop/Tovak Links $$ Mine.lnk")" = "the user's own" ] || fail "the uninstall removed the user's own shortcut"
echo "links made where the definition says, read back by lnkinfo, started by the shell, and removed by the uninstall"
