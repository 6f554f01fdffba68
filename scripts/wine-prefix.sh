#!/usr/bin/env bash
# Creates and copies the Wine prefixes of a build. Needs the environment of
# <build>/wine-env.sh.
#   wine-prefix.sh ensure          the template and the shared test prefix exist
#   wine-prefix.sh fresh <folder>  a new copy of the template at <folder>
set -euo pipefail
: "${TOVAK_WINE_ROOT:?source wine-env.sh of the build first}"

make_template() {
  local t="$TOVAK_WINE_TEMPLATE"
  rm -rf "$t.part" && mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
  # Each Wine step has a time limit: a prefix that hangs is a failed prefix.
  WINEPREFIX="$t.part" timeout 600 "$WINELOADER" wineboot -i >/dev/null 2>&1 || true
  WINEPREFIX="$t.part" timeout 300 "$WINESERVER" -w
  [ -f "$t.part/system.reg" ] || { echo "wine-prefix: wineboot failed to create a prefix" >&2; exit 1; }
  # A new prefix links the user's folders to $HOME; make them real folders so
  # that shortcuts and documents stay inside the prefix and Desktop != Documents.
  local user_dir
  for user_dir in "$t.part"/drive_c/users/*/; do
    for name in Desktop Documents Downloads Music Pictures Videos Templates; do
      if [ -L "$user_dir$name" ]; then rm -f "$user_dir$name"; mkdir -p "$user_dir$name"; fi
    done
  done
  # CJK texts need a font link to a font that has them, in regular and bold.
  local face
  for face in 'DejaVu Sans' 'DejaVu Sans Bold'; do
    WINEPREFIX="$t.part" timeout 120 "$WINELOADER" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v "$face" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f >/dev/null 2>&1 || true
  done
  WINEPREFIX="$t.part" timeout 60 "$WINESERVER" -k >/dev/null 2>&1 || true
  WINEPREFIX="$t.part" timeout 120 "$WINESERVER" -w
  mv "$t.part" "$t"
}

copy_template() {
  local target="$1"
  rm -rf "$target.part"
  cp -a "$TOVAK_WINE_TEMPLATE" "$target.part"
  mv "$target.part" "$target"
}

case "${1:-}" in
  ensure)
    [ -d "$WINEPREFIX" ] && exit 0
    mkdir -p "$TOVAK_WINE_ROOT"
    exec 9>"$TOVAK_WINE_ROOT/.lock"
    flock -w 1200 9 || { echo "wine-prefix: another run has held the prefix lock for 20 minutes" >&2; exit 1; }
    [ -d "$WINEPREFIX" ] && exit 0
    [ -d "$TOVAK_WINE_TEMPLATE" ] || make_template
    copy_template "$WINEPREFIX"
    ;;
  fresh)
    "$0" ensure
    copy_template "${2:?folder}"
    ;;
  *)
    echo "usage: wine-prefix.sh ensure | fresh <folder>" >&2; exit 2 ;;
esac
