#!/usr/bin/env bash
# Every program of a Windows build imports Known DLLs only, and delay-loads
# nothing. Windows resolves the import table before the program's first line
# runs, looking for any other DLL beside the program first: a planted
# version.dll in a Downloads folder, or in the uninstaller's temporary folder,
# would run with the program's rights. Known DLLs always come from the system.
#   known_dll_imports.sh <objdump> <folder of programs>...
set -euo pipefail
objdump="$1"
shift

# The Known DLLs that Windows 7 and Windows 10 share (ntdll is loaded before
# any search). comctl32, version, userenv, netapi32, secur32, rstrtmgr, uxtheme
# and wtsapi32 are not among them; nor are the MinGW runtime DLLs.
known=(advapi32 clbcatq comdlg32 difxapi gdi32 imagehlp imm32 kernel32 msctf msvcrt normaliz nsi ntdll ole32
       oleaut32 psapi rpcrt4 sechost setupapi shell32 shlwapi user32 wldap32 ws2_32)
known=" ${known[*]} "

failed=0
check_program() {
  local program="$1" dump dll
  dump=$("$objdump" -p "$program") || { echo "$program: objdump cannot read it"; failed=1; return; }
  if ! grep -Eq '^Entry d 0+ 0+ ' <<<"$dump"; then
    echo "$program: has a delay-load import table"
    failed=1
  fi
  local count=0
  while read -r dll; do
    count=$((count + 1))
    local base
    base=$(tr '[:upper:]' '[:lower:]' <<<"${dll%.[dD][lL][lL]}")
    if [[ "$known" != *" $base "* ]]; then
      echo "$program: imports $dll, which is not a Known DLL"
      failed=1
    fi
  done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")
  [ "$count" -gt 0 ] || { echo "$program: no import table found"; failed=1; }
}

for folder in "$@"; do
  for name in Setup.exe TovakUninstaller.exe TovakIntermediary.exe; do
    [ -f "$folder/$name" ] || { echo "$folder/$name is missing: build it first"; failed=1; }
  done
  for program in "$folder"/*.exe; do
    [ -f "$program" ] && check_program "$program"
  done
done
[ "$failed" -eq 0 ] && echo "every program imports Known DLLs only"
exit "$failed"
