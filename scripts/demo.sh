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
. "$run_dir/wine-env.sh"
"$TOVAK_SOURCE_DIR/scripts/wine-prefix.sh" ensure
# The demo package packed by the builder: one Setup.exe that carries the
# definition file, and the files it installs beside it.
package="$WINEPREFIX/drive_c/TovakDemo"
rm -rf "$package"
runner="$(pwd)/$run_dir/wine-run"
"$runner" "$run_dir/bin/tovak-pack.exe" examples/demo/Tovakset.dat "$package"
echo "demo: tovak-pack.exe packed examples/demo into $package"
failed=0
code=0
# Installed inside the package's own folder, so that every run of the demo
# starts from a clean folder (the uninstaller does not remove it yet).
(cd "$package" && "$runner" Setup.exe /SILENT '/D=C:\TovakDemo\Installed') || code=$?
said=$(find "$WINEPREFIX/drive_c/users" -name tovakreturnerror.dat -newer "$package/Setup.exe" -exec cat {} \; 2>/dev/null | tr -d '\r')
echo "demo: Setup.exe /SILENT exited with $code${said:+: $said}"
[ "$code" -eq 0 ] || failed=1
if [ -f "$package/Installed/demo.txt" ]; then
  echo "demo: installed into C:\TovakDemo\Installed: $(cd "$package/Installed" && ls | tr '\n' ' ')"
else
  echo "demo: demo.txt was not installed"
  failed=1
fi
code=0
"$runner" "$run_dir/bin/TovakUninstaller.exe" || code=$?
echo "demo: TovakUninstaller.exe exited with $code"
[ "$code" -eq 0 ] || failed=1
exit "$failed"
