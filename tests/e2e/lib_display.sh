# Sourced by the window tests after wine-env.sh. Wine's desktop takes the
# display of the first program of its wineserver, so all window tests of a run
# share one: the display the test run provides (scripts/test.sh starts one
# with its wineserver), or else a virtual display of the test's own, started
# once no earlier wineserver of the prefix (perhaps started without a display)
# is left.
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
if [ -z "${DISPLAY:-}" ] || [ ! -e "/tmp/.X11-unix/X${DISPLAY#:}" ]; then
  "$WINESERVER" -w
  display=$(free_display)
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  export DISPLAY=":$display"
  wait_for_display "$display"
fi
