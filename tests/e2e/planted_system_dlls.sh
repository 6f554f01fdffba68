#!/usr/bin/env bash
# The programs started from a folder that holds DLLs named like the system
# DLLs they use (a Downloads folder, the uninstaller's temporary folder) load
# none of them. Wine prefers its own DLLs; told to prefer a DLL it finds
# beside the program, as Windows does for any DLL that is not a Known DLL, it
# shows whether the programs ever look there.
#   planted_system_dlls.sh <build folder> <probe DLL>
set -euo pipefail
build="$1"
probe="$2"
. "$build/wine-env.sh"
unset DISPLAY
work="$WINEPREFIX/drive_c/tovak-planted-$$"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"

# Not version.dll: Wine's own user32 imports it, and a Known DLL's imports
# never come from beside the program on Windows. The import table check and
# the system library test under Wine hold version.dll.
names=(userenv netapi32 secur32 comctl32 uxtheme rstrtmgr srclient wtsapi32 profapi dwmapi)
overrides="$WINEDLLOVERRIDES"
for name in "${names[@]}"; do
  cp "$probe" "$work/$name.dll"
  overrides="$overrides;$name=n,b"
done
for program in Setup.exe TovakUninstaller.exe TovakIntermediary.exe; do
  cp "$build/bin/$program" "$work/"
done

failed=0
# run <program> <arguments...>: from the planted folder, as its current folder too.
run() {
  (cd "$work" && WINEDLLOVERRIDES="$overrides" timeout 120 "$WINELOADER" "$@" >/dev/null 2>&1) || true
  local marker
  for marker in "$work"/*.loaded; do
    [ -e "$marker" ] || continue
    echo "FAIL: $1 loaded the planted $(basename "${marker%.loaded}")"
    rm -f "$marker"
    failed=1
  done
}
run Setup.exe /VERYSILENT
run TovakUninstaller.exe /GETSETACL
run TovakIntermediary.exe

# The probe itself leaves its mark when it is loaded.
(cd "$work" && WINEDLLOVERRIDES="$overrides" timeout 60 "$WINELOADER" rundll32.exe "$work\\userenv.dll,DllMain" \
  >/dev/null 2>&1) || true
[ -e "$work/userenv.dll.loaded" ] || { echo "FAIL: the probe leaves no mark when it is loaded"; failed=1; }

[ "$failed" -eq 0 ] && echo "no planted DLL was loaded"
exit "$failed"
