#!/usr/bin/env bash
# A running program of the package, holding one of its files, is closed
# before the files are replaced or removed:
#   silent     Setup.exe /SILENT while an older copy of the program runs from
#              its target folder: it is ended, its files are replaced, and the
#              log tells so;
#   passive    Setup.exe /PASSIVE asks first (InstallQuestion, answered Yes);
#   uninstall  the uninstaller with /AUTO ends the program running from the
#              program folder, and the folder goes.
# Under Wine the Restart Manager names no program; the process snapshot finds it.
#   process_closing.sh <build folder> <source folder> silent|passive|uninstall
set -euo pipefail
build="$1" source="$2" scenario="$3"
. "$build/wine-env.sh"
. "$source/tests/e2e/silent_setup.sh"
name="Closing $scenario $$"
work="$WINEPREFIX/drive_c/tovak-closing-$$"
program='C:\tovak-closing-'$$'\Program'
# The program's folder: outside the program folder for the installs (which
# refuse a program folder that already holds the package's files).
if [ "$scenario" = uninstall ]; then
  tools=$program tools_dir="$work/Program" target='<PROGRAMFOLDER>'
else
  tools='C:\tovak-closing-'$$'\Tools' tools_dir="$work/Tools" target=$tools
fi
holder=
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null || true; kill ${setup:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$work"; forget_program "$name 1.0"' EXIT
fail() { echo "$*"; exit 1; }
driver() { "$WINELOADER" "$build/tests/tovak_window_driver.exe" "$@" 2>/dev/null | tr -d '\r'; }

# The package's app.exe is the file-holding test program, marked as the new version.
mkdir -p "$work/src"
[ "$scenario" = uninstall ] || mkdir -p "$tools_dir"
{ cat "$build/tests/wine/tovak_hold_file.exe"; printf 'NEW VERSION'; } >"$work/src/app.exe"
printf 'new data' >"$work/src/data.txt"
printf 'read me' >"$work/src/readme.txt"
printf '<PROGRAMINFO>\r\nNAME: %s\r\nVERSION: 1.0\r\n</PROGRAMINFO>\r\n<INSTALL>\r\nreadme.txt <TO> <PROGRAMFOLDER>\\readme.txt\r\napp.exe <TO> %s\\app.exe <FLAGS> overwrite\r\ndata.txt <TO> %s\\data.txt <FLAGS> overwrite\r\n</INSTALL>\r\n' "$name" "$target" "$target" \
  >"$work/src/Tovakset.dat"
(cd "$work/src" && "$build/wine-run" "$build/bin/tovak-pack.exe" Tovakset.dat ../dist >"$work/said" 2>&1) ||
  fail "tovak-pack.exe failed: $(cat "$work/said")"

# start_holder <held file> <its folder>: app.exe runs, holding the file.
start_holder() {
  rm -f "$2/${1##*\\}.held"
  "$WINELOADER" "$tools\\app.exe" "$1" >/dev/null 2>&1 &
  holder=$!
  for _ in $(seq 100); do [ -e "$2/${1##*\\}.held" ] && break; sleep 0.1; done
  [ -e "$2/${1##*\\}.held" ] || fail "the program did not start"
}
# expect_ended: the program ended long before its own 30 seconds.
expect_ended() {
  for _ in $(seq 50); do kill -0 "$holder" 2>/dev/null || break; sleep 0.2; done
  ! kill -0 "$holder" 2>/dev/null || fail "$1: the program still runs"
  holder=
}
expect_replaced() {
  [ "$(cat "$tools_dir/data.txt")" = "new data" ] || fail "$1: data.txt was not replaced"
  [ "$(tail -c 11 "$tools_dir/app.exe")" = "NEW VERSION" ] || fail "$1: app.exe was not replaced"
  tr -d '\r' <"$work/Program/TovakLastInstallLog.txt" >"$work/log"
  for line in " - **BEGIN LISTING RUNNING PROCESSES**" " - Interferring Process: " \
      " - Processes killed successfully - now continuing"; do
    grep -qiF -- "$line" "$work/log" || fail "$1: the log lacks '$line'"
  done
  grep -qiF " - Interferring Process: $tools\\app.exe" "$work/log" || fail "$1: the log names no program: $(grep -i interf "$work/log")"
}
# An older version in its folder, running.
old_version() {
  cp "$build/tests/wine/tovak_hold_file.exe" "$tools_dir/app.exe"
  printf 'old data' >"$tools_dir/data.txt"
  start_holder "$tools\\data.txt" "$tools_dir"
}

case "$scenario" in
  silent)
    old_version
    expect_silent_run "$work/dist" 0 "" "/D=$program"
    expect_ended "silent"
    expect_replaced "silent"
    echo "the running program was found, ended and replaced; the log tells so" ;;
  passive)
    . "$source/tests/e2e/lib_display.sh"
    old_version
    (cd "$work/dist" && "$build/wine-run" Setup.exe /PASSIVE "/D=$program" >/dev/null 2>&1) &
    setup=$!
    question=$(driver Question 102 60 101) || fail "no InstallQuestion"
    [[ "$question" == *"In order to install this software"* ]] || fail "the question says: $question"
    code=0
    wait "$setup" || code=$?
    setup=
    [ "$code" -eq 0 ] || fail "Setup /PASSIVE ended with $code"
    expect_ended "passive"
    expect_replaced "passive"
    echo "asked, answered Yes: the running program was ended and replaced" ;;
  uninstall)
    expect_silent_run "$work/dist" 0 "" "/D=$program"
    start_holder 'C:\tovak-closing-'$$'\outside.dat' "$work"
    command=
    for view in 32 64; do
      "$WINELOADER" reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$name 1.0" \
        /v UninstallString "/reg:$view" >"$work/entry" 2>&1 || continue
      command=$(tr -d '\r' <"$work/entry" | sed -n 's/^ *UninstallString *REG_SZ *//p')
    done
    [ -n "$command" ] || fail "no uninstall entry"
    uninstaller=${command%% *} definition=${command#* }
    code=0
    (cd "$work" && timeout 120 "$WINELOADER" "$uninstaller" "$definition" /AUTO >/dev/null 2>&1) || code=$?
    [ "$code" -eq 0 ] || fail "the uninstall ended with $code"
    expect_ended "uninstall"
    for _ in $(seq 100); do [ ! -e "$work/Program" ] && break; sleep 0.2; done
    [ ! -e "$work/Program" ] || fail "the program folder is still there: $(ls -A "$work/Program")"
    echo "the running program was ended by the uninstall and its folder removed" ;;
  *) fail "unknown scenario $scenario" ;;
esac
