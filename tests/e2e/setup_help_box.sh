#!/usr/bin/env bash
# Setup.exe "/?" shows the help box: a window driven under Xvfb, its text read
# and its OK button pressed, and Setup then ends with exit code 0.
#   setup_help_box.sh <build folder>
set -euo pipefail
build="$1"
. "$build/wine-env.sh"
display=$(( 90 + RANDOM % 400 ))
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=":$display"
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

"$build/wine-run" "$build/bin/Setup.exe" "/?" >/dev/null 2>&1 &
setup=$!
text=$("$build/wine-run" "$build/tests/tovak_window_driver.exe" "Installer Command-Line Help" 1 60 2>/dev/null | tr -d '\r')
code=0
wait $setup || code=$?
echo "$text" | grep -q "/PASSIVE - Perform passive install" || { echo "help text not found: $text"; exit 1; }
echo "$text" | grep -q "/DIAG - Create and show a diagnostic log" || { echo "help text incomplete"; exit 1; }
[ "$code" -eq 0 ] || { echo "Setup ended with $code"; exit 1; }
echo "help box shown, read and closed; Setup ended with 0"
