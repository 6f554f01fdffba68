#!/usr/bin/env bash
# Setup.exe started normally on a folder package with the welcome splash: the
# splash shows the program's name, and the notice window that ends the run
# shows its text, is closed with OK, and Setup ends with that notice's code.
#   setup_splash_notice.sh <build folder> <source folder> [screenshot folder]
set -euo pipefail
build="$1" source="$2" shots="${3:-}"
. "$build/wine-env.sh"
. "$(dirname "$0")/lib_display.sh"
package="$WINEPREFIX/drive_c/tovak-splash-$$"
trap 'kill ${xvfb:-} 2>/dev/null || true; rm -rf "$package"' EXIT
mkdir -p "$package"
cp "$build/bin/Setup.exe" "$source/examples/demo/"* "$package/"
# The classic window is not part of the program yet: its run ends with a notice.
sed -i 's/GUITYPE: WIZARD3/GUITYPE: CLASSIC/' "$package/Tovakset.dat"
: >"$package/bp-tovaksetflag.dat"
driver() { "$build/wine-run" "$build/tests/tovak_window_driver.exe" "$@" 2>/dev/null | tr -d '\r'; }

(cd "$package" && "$build/wine-run" Setup.exe >/dev/null 2>&1) &
setup=$!
name=$(driver class:TovakFadeWelcome 0 60 202)
[ -z "$shots" ] || import -window root "$shots/splash.png"
[ "$name" = "Tovak Demo" ] || { echo "the splash shows '$name'"; exit 1; }
text=$(driver Notice 0 60 101)
[ -z "$shots" ] || import -window root "$shots/notice.png"
driver Notice 1 10 101 >/dev/null
code=0
wait $setup || code=$?
echo "$text" | grep -q "cannot install programs yet" || { echo "the notice says: $text"; exit 1; }
[ "$code" -eq 28 ] || { echo "Setup ended with $code"; exit 1; }
echo "splash with the program name, notice read and closed; Setup ended with 28"
