#!/usr/bin/env bash
# Setup.exe started silently beside a definition file it cannot use ends with
# the defined exit code and leaves the return-error file, showing no window.
#   setup_definition_errors.sh <build folder> <source folder>
set -euo pipefail
build="$1" source="$2"
. "$build/wine-env.sh"
unset DISPLAY
package="$WINEPREFIX/drive_c/tovak-e2e-$$"
trap 'rm -rf "$package"' EXIT
returnfile() { find "$WINEPREFIX/drive_c/users" -name tovakreturnerror.dat 2>/dev/null | head -1; }

# run <expected exit code> <expected text of the return-error file>
run() {
  find "$WINEPREFIX/drive_c/users" -name tovakreturnerror.dat -delete 2>/dev/null || true
  local code=0
  (cd "$package" && "$build/wine-run" 'Setup.exe' /SILENT >/dev/null 2>&1) || code=$?
  [ "$code" -eq "$1" ] || { echo "exit code $code, expected $1"; exit 1; }
  local file
  file=$(returnfile)
  [ -n "$file" ] || { echo "no return-error file"; exit 1; }
  grep -qF "$2" "$file" || { echo "return-error file says: $(cat "$file")"; exit 1; }
}

mkdir -p "$package"
cp "$build/bin/Setup.exe" "$package/"
run 1 "Setup Error! Did you extract your files?"

# A folder package of the builder: the definition file and its flag file beside Setup.exe.
: >"$package/bp-tovaksetflag.dat"
printf '<PROGRAMINFO>\r\nNAME: Broken\r\n</PROGRAMINFO>\r\n' >"$package/Tovakset.dat"
run 2 "The Setup definition file is missing the <PROGRAMINFO> and/or <INSTALL> sections."
printf '<PROGRAMINFO>\r\nNAME: Broken\r\n</PROGRAMINFO>\r\n<INSTALL>\r\n</INSTALL>\r\n<PREREQUISITES>\r\nRAM: 512\r\n</PREREQUISITES>\r\n' >"$package/Tovakset.dat"
run 2 "RAM: setting must specify B,K,M, or G"

# The demo package reads: nothing to report, no return-error file.
cp "$source/examples/demo/Tovakset.dat" "$package/"
find "$WINEPREFIX/drive_c/users" -name tovakreturnerror.dat -delete 2>/dev/null || true
(cd "$package" && "$build/wine-run" 'Setup.exe' /SILENT >/dev/null 2>&1) || { echo "the demo package did not read"; exit 1; }
[ -z "$(returnfile)" ] || { echo "a return-error file after a good read"; exit 1; }
echo "exit codes 1 and 2 with their return-error files; the demo package reads"
