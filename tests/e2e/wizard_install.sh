#!/usr/bin/env bash
# The wizard driven on the display as a person would. In English and in
# Japanese: the folder screen's title, the Desktop box unticked, the
# information screen where Next does nothing until the agree option is
# selected, the finish screen's OK; Setup ends with 0, the files and the
# program-group link are there and the desktop link is not. Cancel on the
# folder screen and on the information screen ends with 22 and installs
# nothing. Screenshots of the folder, information and finish screens in each
# style, and of the folder screen in each of the twelve languages, go to the
# folder given, for a person to look at.
#   wizard_install.sh <build folder> <source folder> [screenshot folder]
set -euo pipefail
build="$1" source="$2" shots="${3:-}"
. "$build/wine-env.sh"
. "$source/tests/e2e/silent_setup.sh"
. "$source/tests/e2e/lib_display.sh"
work="$WINEPREFIX/drive_c/tovak-wizard-$$"
users="$WINEPREFIX/drive_c/users"
names=()
cleanup() {
  kill ${xvfb:-} 2>/dev/null || true
  rm -rf "$work"
  local name
  for name in "${names[@]}"; do
    forget_program "$name 1.0"
    find "$users" -name "$name*" -exec rm -rf {} + 2>/dev/null || true
    rm -rf "$WINEPREFIX/drive_c/Program Files/$name 1.0" "$WINEPREFIX/drive_c/Program Files (x86)/$name 1.0"
  done
}
trap cleanup EXIT
[ -z "${KEEP:-}" ] || trap - EXIT
fail() { echo "$*"; exit 1; }
driver() { "$WINELOADER" "$build/tests/tovak_window_driver.exe" "$@" 2>/dev/null | tr -d '\r'; }
shot() { [ -z "$shots" ] || { mkdir -p "$shots" && sleep 0.5 && import -window root "$shots/$1.png"; }; }
# The text of entry n of a language (its base) in Setup's own table.
setup_text() { sed -n "s/^  $(($1 + $2)), \"\(.*\)\"\$/\1/p" "$source/resources/setup_texts.rc"; }

# package <name> <GUI settings> [information text]: packs a package that
# installs one file with a program-group link and a desktop link into
# $work/<name>/dist.
package() {
  local name="$1" gui="$2" info="${3:-}" folder="$work/$1"
  names+=("$name")
  mkdir -p "$folder/src"
  printf 'wizard' >"$folder/src/app.txt"
  {
    printf '<PROGRAMINFO>\nNAME: %s\nVERSION: 1.0\n</PROGRAMINFO>\n<GUI>\n%b\n</GUI>\n' "$name" "$gui"
    printf '<INSTALL>\napp.txt <TO> <PROGRAMFOLDER>\\app.txt\n</INSTALL>\n<LINKS>\n'
    printf '<PROGRAMFOLDER>\\app.txt <LOCATION> PROGRAMSUSER <NAME> %s Group Link\n' "$name"
    printf '<PROGRAMFOLDER>\\app.txt <LOCATION> DESKTOPUSER <NAME> %s Desktop Link\n</LINKS>\n' "$name"
    [ -z "$info" ] || printf '<DISCLAIMER>\n%s\n</DISCLAIMER>\n' "$info"
  } >"$folder/src/Tovakset.dat"
  sed -i 's/$/\r/' "$folder/src/Tovakset.dat"
  (cd "$folder/src" && "$build/wine-run" "$build/bin/tovak-pack.exe" Tovakset.dat ../dist >"$folder/said" 2>&1) ||
    fail "tovak-pack.exe failed: $(cat "$folder/said")"
}

# start_setup <name>: starts the package's Setup.exe with no switch; sets $setup.
start_setup() {
  (cd "$work/$1/dist" && "$WINELOADER" Setup.exe >/dev/null 2>&1) &
  setup=$!
}

# expect_exit <code> <what>: waits for Setup and checks its exit code.
expect_exit() {
  local code=0
  wait "$setup" || code=$?
  [ "$code" -eq "$1" ] || fail "$2: Setup ended with $code, expected $1"
}

# The folder the wizard shows, as a Unix path.
program_folder() {
  local label
  label=$(driver --text "$1" folder 10) || fail "no folder label"
  "$WINELOADER" winepath -u "$label" 2>/dev/null | tr -d '\r'
}

nothing_installed() {
  local name="$1" folder="$2"
  [ ! -e "$folder" ] || fail "$name: the program folder was made"
  ! "$WINELOADER" uninstaller --list 2>/dev/null | grep -qF "|||$name 1.0" || fail "$name: the program is listed"
  [ -z "$(find "$users" -name "$name*")" ] || fail "$name: links were made"
}

# drive_install <name> <caption> <shot prefix>: the folder screen (Desktop
# unticked), the information screen (Next locked until agreed), the finish
# screen (OK); then checks what the install made.
drive_install() {
  local name="$1" caption="$2" prefix="$3" folder state text
  driver --caption "$caption" 120 >/dev/null || fail "$name: no wizard titled $caption"
  folder=$(program_folder "$caption")
  shot "$prefix-folder"
  driver --check "$caption" desktop 0 10 || fail "$name: no Desktop box"
  driver --click "$caption" next 10 || fail "$name: no Next"
  text=$(driver --text "$caption" infoText 30) || fail "$name: no information screen"
  [[ "$text" == *"Wizard terms $name"* ]] || fail "$name: the information text reads $text"
  shot "$prefix-information"
  driver --post "$caption" next 5
  sleep 1
  state=$(driver --state "$caption" infoText 5)
  [ "${state%% *}" = 1 ] || fail "$name: Next left the information screen before the agreement"
  driver --click "$caption" agree 10 || fail "$name: no agree option"
  driver --click "$caption" next 10 || fail "$name: Next stayed locked after the agreement"
  driver --text "$caption" ok 120 >/dev/null || fail "$name: no finish screen"
  shot "$prefix-finish"
  driver --click "$caption" ok 10
  expect_exit 0 "$name"
  [ "$(cat "$folder/app.txt" 2>/dev/null)" = wizard ] || fail "$name: the file is not in $folder"
  [ -n "$(find "$users" -name "$name Group Link.lnk")" ] || fail "$name: no program-group link"
  [ -z "$(find "$users" -name "$name Desktop Link.lnk")" ] || fail "$name: a desktop link though unticked"
}

# English, in the style the Windows version gives (AUTO).
name="Wizard English $$"
package "$name" "" "Wizard terms $name"
start_setup "$name"
title=$(driver --text "$name 1.0 Install" title 120) || fail "English: no wizard"
[ "$title" = "Welcome to the install wizard for $name 1.0" ] || fail "English: the title reads $title"
drive_install "$name" "$name 1.0 Install" AUTO
echo "English: title read, Desktop unticked, Next locked until agreed, installed with the group link only"

# Japanese: the caption and the title in Japanese.
name="Wizard Japanese $$"
package "$name" "USELANGUAGE: JAPANESE" "Wizard terms $name"
start_setup "$name"
caption="$name 1.0 $(setup_text 800 2)"
title=$(driver --text "$caption" title 120) || fail "Japanese: no wizard titled $caption"
[ "$title" = "$name $(setup_text 800 3)" ] || fail "Japanese: the title reads $title"
drive_install "$name" "$caption" JAPANESE
echo "Japanese: caption and title in Japanese, installed as in English"

# Cancel on the information screen.
name="Wizard Cancel $$"
package "$name" "" "Wizard terms $name"
start_setup "$name"
folder=$(driver --caption "$name 1.0 Install" 120 >/dev/null && program_folder "$name 1.0 Install")
driver --click "$name 1.0 Install" next 10
driver --text "$name 1.0 Install" infoText 30 >/dev/null || fail "Cancel: no information screen"
driver --click "$name 1.0 Install" cancel 10
expect_exit 22 "Cancel on the information screen"
nothing_installed "$name" "$folder"
echo "Cancel on the information screen: 22, nothing installed"

# The other styles, through to the finish screen.
for style in WIZARD1 WIZARD2 WIZARD3; do
  name="Wizard $style $$"
  package "$name" "GUITYPE: $style" "Wizard terms $name"
  start_setup "$name"
  drive_install "$name" "$name 1.0 Install" "$style"
done
echo "WIZARD1, WIZARD2, WIZARD3: driven to the finish"

# The folder screen in every language, then Cancel there.
for language in ENGLISH FRENCH SPANISH GERMAN ITALIAN DUTCH PORTUGESE JAPANESE KOREAN CHINESE-TRAD CHINESE-SIMP RUSSIAN; do
  name="Language $language $$"
  package "$name" "USELANGUAGE: $language"
  start_setup "$name"
  driver --text "contains:$name 1.0" cancel 120 >/dev/null || fail "$language: no wizard"
  folder=$(program_folder "contains:$name 1.0")
  shot "language-$language"
  driver --click "contains:$name 1.0" cancel 10
  expect_exit 22 "$language: Cancel on the folder screen"
  nothing_installed "$name" "$folder"
done
echo "the folder screen in twelve languages; Cancel there: 22, nothing installed"
