#!/usr/bin/env bash
# TovakUninstaller.exe started without a window to answer: in auto mode a
# definition file that is not there ends it with 2 and shows nothing; a copy
# named TovakExtraProc.exe started without its processing folder ends at once
# with 0, copying and starting nothing.
#   uninstaller_start.sh <build folder>
set -euo pipefail
build="$1"
. "$build/wine-env.sh"
unset DISPLAY
work="$WINEPREFIX/drive_c/tovak-unstart-$$"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
cp "$build/bin/TovakUninstaller.exe" "$work/Uninstall-Demo.exe"
cp "$build/bin/TovakUninstaller.exe" "$work/TovakExtraProc.exe"

# run <program> <arguments...>: sets code to its exit code and dialogs to the
# windows Wine was asked to show: message boxes and the uninstaller's own forms
# (its "dialog" and "win" trace channels name them; the loader is started
# directly, as wine-run would silence those channels).
run() {
  local program="$1"
  shift
  code=0
  (cd "$work" && WINEDEBUG=trace+dialog,trace+win timeout 120 "$WINELOADER" "$program" "$@" >"$work/out" 2>"$work/err") ||
    code=$?
  dialogs=$(grep -c -e 'DIALOG_CreateIndirect' -e 'WIN_CreateWindowEx .* L"TovakForm"' "$work/err" || true)
}

# The trace channels do show a window: the first instance without any
# definition path says what it is for (and, with no display, cannot wait).
run 'Uninstall-Demo.exe'
[ "$dialogs" -gt 0 ] || { echo "no window traced for the notice without a definition path"; exit 1; }

run 'Uninstall-Demo.exe' 'C:\tovak-unstart-missing\Tovakun.dat' /AUTO
[ "$code" -eq 2 ] || { echo "/AUTO with a missing definition file: exit code $code, expected 2"; exit 1; }
[ "$dialogs" -eq 0 ] || { echo "/AUTO with a missing definition file showed a window"; exit 1; }

before=$(find "$WINEPREFIX/drive_c/users" -maxdepth 6 -name 'TovakUninstall-*' | wc -l)
run 'TovakExtraProc.exe' 'C:\tovak-unstart-missing\Tovakun.dat'
[ "$code" -eq 0 ] || { echo "TovakExtraProc.exe without /PROCREG: exit code $code, expected 0"; exit 1; }
[ "$dialogs" -eq 0 ] || { echo "TovakExtraProc.exe without /PROCREG: showed a window"; exit 1; }
after=$(find "$WINEPREFIX/drive_c/users" -maxdepth 6 -name 'TovakUninstall-*' | wc -l)
[ "$before" -eq "$after" ] || { echo "TovakExtraProc.exe without /PROCREG: made a copy of itself"; exit 1; }
echo "auto mode with a missing definition file ends with 2 and no window; TovakExtraProc.exe alone ends with 0"
