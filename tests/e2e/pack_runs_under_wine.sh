#!/usr/bin/env bash
# A package made by the Windows tovak-pack (packing its own Setup.exe) starts
# under Wine and reads its embedded definition as it reads the same definition
# in a folder package; started so that it reads nothing, or with its embedded
# definition damaged, it ends silently with the defined exit code and
# return-error file.
#   pack_runs_under_wine.sh <build folder> <source folder>
set -euo pipefail
build="$1" source="$2"
. "$build/wine-env.sh"
. "$source/tests/e2e/silent_setup.sh"
unset DISPLAY
work="$WINEPREFIX/drive_c/tovak-pack-e2e-$$"
trap 'rm -rf "$work"; forget_program "Tovak Demo 1.0"' EXIT
fail() { echo "$*"; exit 1; }
mkdir -p "$work/package"
cp "$source/examples/demo/"* "$work/package/"

(cd "$work/package" && "$build/wine-run" "$build/bin/tovak-pack.exe" Tovakset.dat ../dist >"$work/said" 2>&1) ||
  fail "tovak-pack.exe failed: $(cat "$work/said")"
[ -f "$work/dist/Setup.exe" ] && [ -f "$work/dist/demo.txt" ] || fail "layout: $(ls -R "$work/dist")"
[ ! -e "$work/dist/Tovakset.dat" ] || fail "the definition file was copied beside Setup.exe"

# Only the embedded copy exists: Setup reads it and goes on exactly as with
# the same definition beside it as a folder package of the builder, which
# passes the definition checks (no exit code 1 or 2).
# Each installs into a folder of its own below the work folder.
cp "$work/dist/Setup.exe" "$work/package/"
: >"$work/package/bp-tovaksetflag.dat"
silent_run "$work/package" '/D=C:\tovak-pack-e2e-'$$'\from-folder'
folder_code=$silent_code folder_text=$silent_text
[ "$folder_code" -eq 0 ] || fail "the folder package ended with $folder_code: $folder_text"
forget_program "Tovak Demo 1.0"
expect_silent_run "$work/dist" "$folder_code" "$folder_text" '/D=C:\tovak-pack-e2e-'$$'\from-dist'
cmp -s "$work/from-folder/demo.txt" "$work/from-dist/demo.txt" || fail "the two installs differ"
# "/PS" asks for a definition file beside Setup.exe, and there is none.
expect_silent_run "$work/dist" 1 "Setup Error! Did you extract your files?" /PS
# The embedded copy without the builder's marker is read as plain text: scrambled bytes, no sections.
mkdir -p "$work/damaged"
perl -pe 'BEGIN { binmode STDIN; binmode STDOUT; $/ = undef } s/T\0o\0v\0a\0k\0S\0e\0t\0D\0e\0f\x001\0/T\0o\0v\0a\0k\0S\0e\0t\0D\0e\0f\x002\0/' \
  <"$work/dist/Setup.exe" >"$work/damaged/Setup.exe"
! cmp -s "$work/dist/Setup.exe" "$work/damaged/Setup.exe" || fail "the marker was not found to damage"
expect_silent_run "$work/damaged" 2 "The Setup definition file is missing the <PROGRAMINFO> and/or <INSTALL> sections."
echo "the packed demo package installs as the folder package does (exit code $folder_code); /PS without a file and a damaged embedded definition end with 1 and 2"
