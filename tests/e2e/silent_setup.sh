# Sourced by the end-to-end scripts that start Setup.exe silently under Wine;
# they set $build (a Windows build folder) and source its wine-env.sh first.

# The return-error file Setup left in the temp folder, empty when there is none.
return_error_file() { find "$WINEPREFIX/drive_c/users" -name tovakreturnerror.dat 2>/dev/null | head -1; }
clear_return_error() { find "$WINEPREFIX/drive_c/users" -name tovakreturnerror.dat -delete 2>/dev/null || true; }

# silent_run <folder> [more switches]: starts <folder>\Setup.exe /SILENT from
# that folder; sets silent_code to its exit code and silent_text to the text of
# the return-error file it left (empty for none).
silent_run() {
  local folder="$1" file
  shift
  clear_return_error
  silent_code=0
  (cd "$folder" && "$build/wine-run" 'Setup.exe' /SILENT "$@" >/dev/null 2>&1) || silent_code=$?
  file=$(return_error_file)
  silent_text=
  if [ -n "$file" ]; then silent_text=$(cat "$file"); fi
}

# expect_silent_run <folder> <exit code> <text of the return-error file, "" for none> [more switches]
# silent_run, ending the script when the exit code is not the one expected or
# the return-error file does not hold the text. A Linux exit status keeps the
# low 8 bits of the Windows exit code (3010 arrives as 194).
expect_silent_run() {
  local folder="$1" expected="$2" text="$3"
  shift 3
  silent_run "$folder" "$@"
  [ "$silent_code" -eq $((expected % 256)) ] || { echo "Setup.exe /SILENT $*: exit code $silent_code, expected $expected"; exit 1; }
  if [ -z "$text" ]; then
    [ -z "$silent_text" ] || { echo "Setup.exe /SILENT $*: a return-error file: $silent_text"; exit 1; }
    return 0
  fi
  [ -n "$silent_text" ] || { echo "Setup.exe /SILENT $*: no return-error file"; exit 1; }
  grep -qF "$text" <<<"$silent_text" || { echo "Setup.exe /SILENT $*: the return-error file says: $silent_text"; exit 1; }
}

# forget_program <name and version>: removes the program's entry from the list
# of installed programs (both roots, both registry views), so that the next
# test may install it again. For tests whose install is not uninstalled.
forget_program() {
  local root view
  for root in HKLM HKCU; do
    for view in 32 64; do
      "$build/wine-run" reg delete "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" "/reg:$view" /f \
        >/dev/null 2>&1 || true
    done
  done
}
