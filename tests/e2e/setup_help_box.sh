#!/usr/bin/env bash
# Setup.exe "/?" shows the help box: a window driven under Xvfb, its text read
# and its OK button pressed, and Setup then ends with exit code 0.
#   setup_help_box.sh <build folder>
set -euo pipefail
build="$1"
. "$build/wine-env.sh"
. "$(dirname "$0")/lib_display.sh"

"$build/wine-run" "$build/bin/Setup.exe" "/?" >/dev/null 2>&1 &
setup=$!
text=$("$build/wine-run" "$build/tests/tovak_window_driver.exe" "Installer Command-Line Help" 1 60 2>/dev/null | tr -d '\r')
code=0
wait $setup || code=$?
echo "$text" | grep -q "/PASSIVE - Perform passive install" || { echo "help text not found: $text"; exit 1; }
echo "$text" | grep -q "/DIAG - Create and show a diagnostic log" || { echo "help text incomplete"; exit 1; }
[ "$code" -eq 0 ] || { echo "Setup ended with $code"; exit 1; }
echo "help box shown, read and closed; Setup ended with 0"
