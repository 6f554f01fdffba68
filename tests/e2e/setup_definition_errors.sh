#!/usr/bin/env bash
# Setup.exe started silently beside a definition file it cannot use ends with
# the defined exit code and leaves the return-error file, showing no window;
# beside the demo package it installs.
#   setup_definition_errors.sh <build folder> <source folder>
set -euo pipefail
build="$1" source="$2"
. "$build/wine-env.sh"
. "$source/tests/e2e/silent_setup.sh"
unset DISPLAY
package="$WINEPREFIX/drive_c/tovak-e2e-$$"
trap 'rm -rf "$package"; forget_program "Tovak Demo 1.0"' EXIT
mkdir -p "$package"
cp "$build/bin/Setup.exe" "$package/"
expect_silent_run "$package" 1 "Setup Error! Did you extract your files?"

# A folder package of the builder: the definition file and its flag file beside Setup.exe.
: >"$package/bp-tovaksetflag.dat"
printf '<PROGRAMINFO>\r\nNAME: Broken\r\n</PROGRAMINFO>\r\n' >"$package/Tovakset.dat"
expect_silent_run "$package" 2 "The Setup definition file is missing the <PROGRAMINFO> and/or <INSTALL> sections."
printf '<PROGRAMINFO>\r\nNAME: Broken\r\n</PROGRAMINFO>\r\n<INSTALL>\r\n</INSTALL>\r\n<PREREQUISITES>\r\nRAM: 512\r\n</PREREQUISITES>\r\n' >"$package/Tovakset.dat"
expect_silent_run "$package" 2 "RAM: setting must specify B,K,M, or G"

# The demo package reads, passes every start-up check and installs.
cp "$source/examples/demo/"* "$package/"
expect_silent_run "$package" 0 "" '/D=C:\tovak-e2e-'$$'\Demo'
[ -f "$package/Demo/demo.txt" ] || { echo "the demo package did not install demo.txt"; exit 1; }
echo "exit codes 1 and 2 with their return-error files; the demo package installs"
