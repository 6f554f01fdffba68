#!/usr/bin/env bash
# The main job: builds the product, the 32-bit Windows programs (in the same
# build folder and configuration as the tests, but without them), and runs Setup
# and the uninstaller under Wine. A machine that cannot execute 32-bit x86 code
# cannot run them under Wine either; there the identical x86-64 build is made
# and run instead, so the run still says something about the code.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/lib.sh
scripts/bootstrap.sh

configure_and_build_programs build/win32 mingw-i686 -DCMAKE_BUILD_TYPE=Release
run_dir=$(runnable_windows_build)
if [ "$run_dir" != build/win32 ]; then
  echo "demo: this machine cannot execute 32-bit x86 code, so the x86-64 build of the same programs runs instead"
  configure_and_build_programs "$run_dir" mingw-x86_64 -DCMAKE_BUILD_TYPE=Release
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
# Installed inside the package's own folder; /CLEAR lets a demo run follow one
# that was cut off before its uninstall.
program='C:\TovakDemo\Installed'
(cd "$package" && "$runner" Setup.exe /SILENT "/D=$program" /CLEAR) || code=$?
said=$(find "$WINEPREFIX/drive_c/users" -name tovakreturnerror.dat -newer "$package/Setup.exe" -exec cat {} \; 2>/dev/null | tr -d '\r')
echo "demo: Setup.exe /SILENT exited with $code${said:+: $said}"
[ "$code" -eq 0 ] || failed=1
if [ -f "$package/Installed/demo.txt" ]; then
  echo "demo: installed into $program: $(cd "$package/Installed" && ls | tr '\n' ' ')"
else
  echo "demo: demo.txt was not installed"
  failed=1
fi
"$runner" uninstaller --list | tr -d '\r' | grep -F 'Tovak Demo 1.0' | sed 's/^/demo: listed as installed: /' || true
# The shortcuts in the user's Programs group, and the registry values.
group=$(find "$WINEPREFIX/drive_c/users" -type d -name 'Tovak Demo 1.0' -path '*Programs*' | head -1)
for link in 'Demo Notes.lnk' 'Demo Website.url'; do
  if [ -n "$group" ] && [ -f "$group/$link" ]; then
    echo "demo: shortcut made: ${group#"$WINEPREFIX/drive_c/"}/$link"
  else
    echo "demo: the shortcut $link was not made"
    failed=1
  fi
done
# Registry statements and the file association; a 32-bit Setup writes
# HKEY_CLASSES_ROOT in its own view.
demo_values() {
  { "$runner" reg query 'HKCU\Software\Tovak Demo'
    "$runner" reg query 'HKCR\filetovakdemo\shell\open\command' /reg:32; } 2>/dev/null |
    tr -d '\r' | grep -E 'Notes|Runs|notepad' || true
}
values=$(demo_values)
if [ "$(printf '%s\n' "$values" | grep -c .)" -eq 3 ]; then
  printf '%s\n' "$values" | sed 's/^ */demo: registry value: /'
else
  echo "demo: the registry values or the file association were not written"
  failed=1
fi

# The uninstall command of the entry, unattended.
code=0
"$runner" "$program\Uninstall-TovakDemo.exe" "$program\Tovakun.dat" /AUTO || code=$?
echo "demo: Uninstall-TovakDemo.exe /AUTO exited with $code"
[ "$code" -eq 0 ] || failed=1
if [ -e "$package/Installed" ]; then
  echo "demo: the program folder is still there: $(ls -A "$package/Installed" | tr '\n' ' ')"
  failed=1
elif "$runner" uninstaller --list | grep -qF 'Tovak Demo 1.0'; then
  echo "demo: the program is still listed as installed"
  failed=1
elif [ -n "$(demo_values)" ] || { [ -n "$group" ] && [ -e "$group" ]; }; then
  echo "demo: the registry values or the shortcuts are still there"
  failed=1
else
  echo "demo: uninstalled: the program folder, its shortcuts, its registry values, its file association and its entry in the list of installed programs are gone"
fi
exit "$failed"
