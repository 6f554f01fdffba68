# What a Wine prefix holds, to be compared before an install and after its
# uninstall. Sourced by the end-to-end scripts after the build's wine-env.sh.
#   snapshot_prefix <folder>         writes <folder>/files.txt and <folder>/registry.txt
#   compare_snapshots <before> <after>  prints the differences; false when there are any
# files.txt: one line per file or folder below drive_c (type, size, SHA-1 of
# the content, path), leaving out what Wine and the test scripts change on
# their own: the temporary folders, and the folders below drive_c named in
# SNAPSHOT_SKIP (blank-separated, patterns of find -path). registry.txt: HKEY_LOCAL_MACHINE\Software and
# HKEY_CURRENT_USER\Software as regedit exports them (both registry views: the
# 32-bit one is the Wow6432Node subkey), as UTF-8, without the keys Wine
# rewrites on every start.

snapshot_prefix() {
  local out="$1"
  mkdir -p "$out"
  local prune=(-path ./windows/temp -o -path './users/*/Temp' -o -path './users/*/AppData/Local/Temp'
    -o -path ./windows/Installer) skip
  for skip in ${SNAPSHOT_SKIP:-}; do prune+=(-o -path "./$skip"); done
  (
    cd "$WINEPREFIX/drive_c"
    find . -mindepth 1 \( "${prune[@]}" \) -prune -o -printf '%y %s %p\n' |
      while read -r type size path; do
        if [ "$type" = f ]; then
          echo "f $size $(sha1sum <"$path" | cut -c1-40) $path"
        else
          echo "$type - - $path"
        fi
      done | LC_ALL=C sort -k4
  ) >"$out/files.txt"
  : >"$out/registry.txt"
  local hive
  for hive in 'HKEY_LOCAL_MACHINE\Software' 'HKEY_CURRENT_USER\Software'; do
    rm -f "$out/export.reg"
    "$WINELOADER" regedit /E "$(winepath_of "$out/export.reg")" "$hive" >/dev/null 2>&1 </dev/null || true
    [ -f "$out/export.reg" ] || { echo "snapshot_prefix: regedit could not export $hive" >&2; return 1; }
    iconv -f UTF-16LE -t UTF-8 "$out/export.reg" | tr -d '\r' | strip_volatile_keys >>"$out/registry.txt"
  done
  rm -f "$out/export.reg"
}

# The Windows path of a Linux path inside the prefix's drive C or anywhere (Z:).
winepath_of() {
  local path
  path="$(realpath -m "$1")"
  case "$path" in
    "$WINEPREFIX/drive_c/"*) path="C:/${path#"$WINEPREFIX/drive_c/"}" ;;
    *) path="Z:$path" ;;
  esac
  printf '%s' "$path" | tr / '\\'
}

# Keys whose content Wine changes by itself between two programs' runs.
strip_volatile_keys() {
  awk '
    /^\[/ { skip = ($0 ~ /\\Software\\Wine(\\|\])/ || $0 ~ /\\Explorer\\(RecentDocs|ComDlg32|SessionInfo)/ ||
                    $0 ~ /\\Microsoft\\Windows NT\\CurrentVersion\\(Perflib|Winlogon)/ || $0 ~ /\\Microsoft\\Cryptography\\RNG/) }
    !skip { print }'
}

compare_snapshots() {
  local before="$1" after="$2" same=0
  if ! diff -u "$before/files.txt" "$after/files.txt" >"$after/files.diff"; then
    echo "files differ from the snapshot:"; grep '^[-+][^-+]' "$after/files.diff" | head -40; same=1
  fi
  if ! diff -u "$before/registry.txt" "$after/registry.txt" >"$after/registry.diff"; then
    echo "registry differs from the snapshot:"; grep '^[-+@]' "$after/registry.diff" | head -60; same=1
  fi
  return $same
}
