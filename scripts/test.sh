#!/usr/bin/env bash
# Every test of both builds: the portable code natively (with AddressSanitizer
# and UndefinedBehaviorSanitizer), then the Windows build under Wine. The
# 32-bit product build is always built; where this machine cannot run 32-bit
# code, its tests run from the identical x86-64 build.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

scripts/bootstrap.sh

# Every test sets its own time limit; one it lacked would fail here instead of
# waiting forever.
ctest_limit=(--timeout 600)

echo "== native build and tests"
configure_and_build build/native native -DCMAKE_BUILD_TYPE=Debug -DTOVAK_SANITIZE=ON
(cd build/native && ctest --output-on-failure -j2 "${ctest_limit[@]}")

echo "== 32-bit Windows build"
configure_and_build build/win32 mingw-i686 -DCMAKE_BUILD_TYPE=Release
wine_build=$(runnable_windows_build)
if [ "$wine_build" != build/win32 ]; then
  echo "== this machine cannot execute 32-bit x86 code: the x86-64 build runs the Windows tests"
  configure_and_build "$wine_build" mingw-x86_64 -DCMAKE_BUILD_TYPE=Release
fi

echo "== Windows tests under Wine ($wine_build)"
(
  . "$wine_build/wine-env.sh"
  scripts/wine-prefix.sh ensure
  # The window tests draw on a virtual display. Wine's desktop takes the display
  # of the first program of the wineserver, so the display comes first.
  display=$(free_display)
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=":$display"
  wait_for_display "$display"
  # One wineserver for the whole run, so no test pays its start; only ours is ended.
  "$WINESERVER" -p >/dev/null 2>&1 </dev/null &
  trap 'timeout 60 "$WINESERVER" -k >/dev/null 2>&1 || true; kill $xvfb 2>/dev/null || true' EXIT
  # Wine's own services start with the first program and outlive it; started
  # here, they do not hold on to the output pipes of the tests.
  timeout 120 "$WINELOADER" cmd /c exit >/dev/null 2>&1 </dev/null
  # The desktop, too, belongs to the display: a program that only looks for a
  # window keeps it open for the whole run. Without it, a test that runs a
  # program without the display could start a desktop that no later window
  # can be drawn on.
  "$WINELOADER" "$wine_build/tests/tovak_window_driver.exe" class:TovakDesktopKeeper 0 86400 >/dev/null 2>&1 </dev/null &
  keeper=$!
  trap 'kill $keeper 2>/dev/null || true; timeout 60 "$WINESERVER" -k >/dev/null 2>&1 || true; kill $xvfb 2>/dev/null || true' EXIT
  cd "$wine_build" && ctest --output-on-failure -j2 "${ctest_limit[@]}"
)
