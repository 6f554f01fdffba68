#!/usr/bin/env bash
# The main job: builds the product, the 32-bit Windows programs, and runs Setup
# and the uninstaller under Wine. A machine that cannot execute 32-bit x86 code
# cannot run them under Wine either; there the identical x86-64 build is made
# and run instead, so the run still says something about the code.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/lib.sh
scripts/bootstrap.sh

configure_and_build build/win32 mingw-i686 -DCMAKE_BUILD_TYPE=Release
run_dir=$(runnable_windows_build)
if [ "$run_dir" != build/win32 ]; then
  echo "demo: this machine cannot execute 32-bit x86 code, so the x86-64 build of the same programs runs instead"
  configure_and_build "$run_dir" mingw-x86_64 -DCMAKE_BUILD_TYPE=Release
fi

# Only the wineserver of this build's own prefix; others may be running.
# shellcheck source=/dev/null
trap '(. "$run_dir/wine-env.sh" && "$WINESERVER" -k) >/dev/null 2>&1 || true' EXIT

echo "demo: running under Wine from $run_dir (the first run creates its prefix)"
failed=0
for program in Setup TovakUninstaller; do
  code=0
  "$run_dir/wine-run" "$run_dir/bin/$program.exe" || code=$?
  echo "demo: $program.exe exited with $code"
  [ "$code" -eq 0 ] || failed=1
done
exit "$failed"
