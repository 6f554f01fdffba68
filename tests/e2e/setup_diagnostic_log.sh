#!/usr/bin/env bash
# "Setup.exe /DIAG" beside a folder package writes the diagnostic log beside
# the package: the header with its diagnostic mark, the machine's facts and
# the DLL block, ended by "END DIAGNOSTIC MODE LOG FILE", in the ANSI code
# page with CR LF line ends.
#
# Setup then starts Notepad on the log and ends without waiting for it. The
# script finds that Notepad among the processes of this prefix (Wine programs
# carry the prefix in their environment), checks that it was given the log,
# and ends it by its process id, so that nothing of the test stays running.
#   setup_diagnostic_log.sh <build folder> <source folder>
set -euo pipefail
build="$1" source="$2"
. "$build/wine-env.sh"
# On the display, so that Notepad opens its window and stays until the test
# ends it; without one it would end at once, perhaps before it is seen.
. "$(dirname "$0")/lib_display.sh"
package="$WINEPREFIX/drive_c/tovak-diag-$$"
notepads=
trap 'if [ -n "$notepads" ]; then kill $notepads 2>/dev/null || true; fi; kill ${xvfb:-} 2>/dev/null || true; rm -rf "$package"' EXIT
fail() { echo "$*"; exit 1; }

# Notepads started in this prefix (Wine programs carry the prefix in their environment).
our_notepads() {
  local pid
  for pid in $(pgrep -f 'notepad\.exe' || true); do
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then echo "$pid"; fi
  done
}

mkdir -p "$package"
cp "$build/bin/Setup.exe" "$source/examples/demo/demo.txt" "$package/"
: >"$package/bp-tovaksetflag.dat"
printf '<PROGRAMINFO>\r\nNAME: Diag Demo\r\nVERSION: 2.0\r\n</PROGRAMINFO>\r\n<GUI>\r\nGUITYPE: CLASSIC\r\n</GUI>\r\n<INSTALL>\r\ndemo.txt <TO> <PROGRAMFOLDER>\\demo.txt\r\n</INSTALL>\r\n' \
  >"$package/Tovakset.dat"

code=0
(cd "$package" && timeout 120 "$build/wine-run" 'Setup.exe' /DIAG >/dev/null 2>&1) || code=$?
for _ in $(seq 150); do
  notepads=$(our_notepads)
  [ -z "$notepads" ] || break
  sleep 0.2
done
[ -n "$notepads" ] || fail "Setup did not start Notepad"
for pid in $notepads; do
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF 'Install Log-DiagDemo.txt' ||
    fail "Notepad was started without the log: $(tr '\0' ' ' <"/proc/$pid/cmdline")"
done
kill $notepads 2>/dev/null || true
[ "$code" -eq 0 ] || fail "Setup.exe /DIAG ended with exit code $code"

log="$package/Install Log-DiagDemo.txt"
[ -f "$log" ] || fail "no log beside the package: $(ls "$package")"
# ANSI text: no byte-order mark, every line ended by CR LF.
[ "$(head -c 3 "$log" | od -An -tx1 | tr -d ' ')" != efbbbf ] || fail "the log has a UTF-8 mark"
[ "$(grep -c $'\r$' "$log")" -eq "$(wc -l <"$log")" ] || fail "a line without CR LF"
lines=()
mapfile -t lines < <(tr -d '\r' <"$log")
has() { printf '%s\n' "${lines[@]}" | grep -qxF -- "$1" || fail "no line '$1' in the log:"$'\n'"$(cat "$log")"; }
matches() { printf '%s\n' "${lines[@]}" | grep -qx -- "$1" || fail "no line like '$1' in the log:"$'\n'"$(cat "$log")"; }

[ "${lines[0]}" = "INSTALLATION LOG FILE FOR Diag Demo 2.0" ] || fail "first line: ${lines[0]}"
[[ "${lines[1]}" =~ ^\(Created\ by\ Tovak\ Setup\ v[0-9]+\.[0-9]+\)$ ]] || fail "second line: ${lines[1]}"
[ "${lines[2]}" = "***DIAGNOSTIC MODE***" ] || fail "third line: ${lines[2]}"
[ "${lines[${#lines[@]}-1]}" = "END DIAGNOSTIC MODE LOG FILE" ] || fail "last line: ${lines[${#lines[@]}-1]}"
windows_package="C:\\tovak-diag-$$"
for line in "**PRELIMINARY INFO**" "Uninstall Support: ENABLED" "Installation Type: Application" "GUI Type: CLASSIC" \
  "Installation Source: $windows_package" "**WINDOWS INFO**" "Running Under 64-Bit Windows: Yes" "**USER INFO**" \
  "**HARDWARE INFO**" "*DLL INFORMATION*" "psapi.dll in Source Folder: False/0"; do
  has "$line"
done
matches 'Date and time log file started: .*[0-9].*'
matches 'OS Version: .*([0-9]*\.[0-9]*\.[0-9]*.*)'
matches 'Installation Destination: C:\\.*\\Diag Demo 2\.0'
matches 'Physical memory total: [0-9]*\([.,][0-9]*\)\?[KMG]'
matches 'Disk space free (C): [0-9]*\([.,][0-9]*\)\?[BKMG]'
matches 'psapi.dll in System Folder: \(True\|False\)/.*'
# Wine's one account runs Setup and is the console user: named, an
# administrator, acting for nobody else.
has "Impersonation Mode: Disabled"
matches 'Running under account: [^ ]*\\[^ ]* (Admin)'
matches 'Install started by: [^ ]*\\[^ ]* (Admin.*)'
if printf '%s\n' "${lines[@]}" | grep -q '^\*\*PROGRAM INSTALLATION\*\*$'; then fail "a diagnostic log with the install banner"; fi
stray=$(find "$WINEPREFIX/drive_c/windows" "$WINEPREFIX/drive_c/users" -name 'Install Log-DiagDemo.txt' 2>/dev/null | head -1)
[ -z "$stray" ] || fail "another copy of the log: $stray"
echo "the diagnostic log beside the package: ${#lines[@]} lines, ending with the DLL block"
