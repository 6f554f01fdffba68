#!/usr/bin/env bash
# How fast a silent install puts files in place under Wine, next to three
# others on the same payload in the same prefix:
#   floor  bench/copy_floor.exe: CreateDirectoryW and CopyFileW over the tree, one process
#   ours   Setup.exe /SILENT /D=<folder> of a package packed by tovak-pack.exe
#   xcopy  xcopy /E /I /Q under Wine's cmd
#   NSIS   /S /D=<folder> of an installer made by Debian's makensis, compression off
# Payloads (made here, the same bytes every time): 5,000 small files of 1 to
# 8 KiB in nested folders; 20 files of 10 MiB; one file of 64 KiB (start-up cost).
# Each is timed from the Linux side around the whole Wine process, with a warm
# persistent wineserver and the desktop kept up, into a fresh target folder
# that is removed afterwards;
# packing and compiling are not timed. Prints minimum and median of each and
# their ratios; asserts nothing (a run that fails or leaves files out is shown
# as failed and left out of the figures).
#   bench/install_bench.sh [build folder] [runs]
# The build folder defaults to the Windows build scripts/bench.sh uses; it must
# be built already (Setup.exe, tovak-pack.exe, bench/copy_floor.exe and hold_desktop.exe).
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. scripts/lib.sh
build="$(realpath "${1:-$(runnable_windows_build)}")"
runs="${2:-5}"
for program in bin/Setup.exe bin/tovak-pack.exe bench/copy_floor.exe bench/hold_desktop.exe; do
  [ -f "$build/$program" ] || { echo "install_bench: $build/$program is missing: build $build first" >&2; exit 2; }
done
. "$build/wine-env.sh"
unset DISPLAY

# makensis comes from Debian's nsis package, installed the first time it is needed.
ensure_makensis() {
  command -v makensis >/dev/null && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "install_bench: installing nsis"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q >/dev/null
  $sudo apt-get install -y -q --no-install-recommends nsis >/dev/null
}

# A persistent wineserver for the prefix, so that no run pays its start. One
# that is already there and lingers only briefly is waited out first; one that
# is persistent (another run's) is used and left running.
own_server=0
start_wineserver() {
  local code=0
  "$WINESERVER" -p >/dev/null 2>&1 </dev/null || code=$?
  if [ "$code" -eq 2 ]; then
    timeout 10 "$WINESERVER" -w >/dev/null 2>&1 || true
    code=0
    "$WINESERVER" -p >/dev/null 2>&1 </dev/null || code=$?
  fi
  [ "$code" -eq 0 ] && own_server=1
  "$WINELOADER" cmd /c exit >/dev/null 2>&1 </dev/null || true
}

root="$WINEPREFIX/drive_c/tovak-bench-$$"
win_root='C:\tovak-bench-'$$
desktop_holder=
cleanup() {
  if [ -n "$desktop_holder" ]; then kill "$desktop_holder" 2>/dev/null || true; fi
  rm -rf "$root"
  if [ "$own_server" -eq 1 ]; then "$WINESERVER" -k >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT

# make_payload <kind> <folder>: the payload files of small, large or one under <folder>.
make_payload() {
  perl -e '
    use strict; my ($kind, $dir) = @ARGV;
    # A fixed xorshift stream: incompressible, and the same on every machine.
    my ($x, $pool) = (2463534242, "");
    for (1 .. (1024 * 1024 + 8192) / 4) {
      $x ^= ($x << 13) & 0xFFFFFFFF; $x ^= $x >> 17; $x ^= ($x << 5) & 0xFFFFFFFF;
      $pool .= pack("V", $x);
    }
    sub put { my ($path, $data) = @_; my $folder = $path =~ s{/[^/]*$}{}r;
      system("mkdir", "-p", $folder) == 0 or die unless -d $folder;
      open my $out, ">:raw", $path or die "$path: $!"; print $out $data; close $out or die; }
    if ($kind eq "small") {
      for my $i (0 .. 4999) {
        my $folder = sprintf("d%d/e%d", $i % 10, int($i / 10) % 10) . ($i % 3 ? "" : "/deep");
        my $size = 1024 + ($i * 2654435761) % 7169;
        put("$dir/$folder/file$i.dat", substr($pool, ($i * 4099) % (1024 * 1024), $size));
      }
    } elsif ($kind eq "large") {
      my $mib = substr($pool, 0, 1024 * 1024);
      for my $n (0 .. 19) {
        my $k = ($n * 7919) % length $mib;
        my $block = substr($mib, $k) . substr($mib, 0, $k);
        put(sprintf("%s/big%02d.bin", $dir, $n), $block x 10);
      }
    } else {
      put("$dir/one.bin", substr($pool, 0, 64 * 1024));
    }' "$1" "$2"
}

# pack_ours <kind> <item line>: the package folder, packed by the build's
# tovak-pack.exe into <kind>/dist.
pack_ours() {
  local kind="$1" item="$2"
  printf '%s\r\n' '<PROGRAMINFO>' "NAME: Install Bench $kind" 'VERSION: 1.0' '</PROGRAMINFO>' \
    '<INSTALL>' "$item" '</INSTALL>' >"$root/$kind/pkg/Tovakset.dat"
  (cd "$root/$kind/pkg" && "$WINELOADER" "$build/bin/tovak-pack.exe" Tovakset.dat ../dist >"$root/$kind/pack.log" 2>&1) ||
    { echo "install_bench: tovak-pack.exe failed for $kind: $(cat "$root/$kind/pack.log")" >&2; exit 1; }
}

# make_nsis <kind> <File line>: <kind>/nsis/setup.exe from the same payload;
# false when makensis cannot make an installer for this machine.
# The installer is as wide as the build's programs, which are the ones this machine runs.
nsis_target=x86-unicode
[ "$(basename "$WINELOADER")" != wine64 ] || nsis_target=amd64-unicode
make_nsis() {
  local kind="$1" file="$2"
  mkdir -p "$root/$kind/nsis"
  printf '%s\n' 'Unicode true' "Target $nsis_target" 'SetCompress off' "Name \"Install Bench $kind\"" \
    'OutFile "../nsis/setup.exe"' 'InstallDir "C:\tovak-bench-default"' 'RequestExecutionLevel user' \
    'Section' '  SetOutPath "$INSTDIR"' "  $file" 'SectionEnd' >"$root/$kind/pkg/setup.nsi"
  makensis -V2 "$root/$kind/pkg/setup.nsi" >"$root/$kind/nsis.log" 2>&1
}

kinds=(small large one)
declare -A title=([small]="5,000 small files, 1-8 KiB, nested" [large]="20 files of 10 MiB" [one]="one file of 64 KiB")
tools=(floor ours xcopy nsis)
declare -A tool_name=([floor]="floor" [ours]="ours (Setup /SILENT)" [xcopy]="xcopy /E /I /Q" [nsis]="NSIS /S")

ensure_makensis
scripts/wine-prefix.sh ensure
start_wineserver
# The desktop stays up for the whole run, as it is on Windows, so that no
# installer pays for starting it (see bench/hold_desktop.cpp).
"$WINELOADER" "$build/bench/hold_desktop.exe" >/dev/null 2>&1 </dev/null &
desktop_holder=$!
mkdir -p "$root/t"
have_nsis=1
for kind in "${kinds[@]}"; do
  mkdir -p "$root/$kind/pkg"
  make_payload "$kind" "$root/$kind/pkg/payload"
  (cd "$root/$kind/pkg/payload" && find . -type f -printf '%P %s\n' | sort) >"$root/$kind/expected"
  if [ "$kind" = one ]; then
    pack_ours one 'payload\one.bin <TO> <PROGRAMFOLDER>\one.bin'
    make_nsis one 'File "payload/one.bin"' || have_nsis=0
  else
    pack_ours "$kind" 'payload\*.*<RECURSIVE> <TO> <PROGRAMFOLDER>'
    make_nsis "$kind" 'File /r "payload/*.*"' || have_nsis=0
  fi
done
if [ "$have_nsis" -eq 0 ]; then
  echo "NSIS: makensis cannot make a $nsis_target installer here ($(tail -n 1 "$root/one/nsis.log")); the NSIS rows are left out"
  tools=(floor ours xcopy)
fi

# run_tool <tool> <kind> <Windows target folder>: one install or copy, its output discarded.
run_tool() {
  local tool="$1" kind="$2" target="$3" source="$win_root\\$2\\dist\\payload"
  case "$tool" in
    floor) "$WINELOADER" "$build/bench/copy_floor.exe" "$source" "$target" ;;
    ours) (cd "$root/$kind/dist" && "$WINELOADER" Setup.exe /SILENT "/D=$target") ;;
    xcopy) "$WINELOADER" cmd /c xcopy /E /I /Q "$source" "$target" ;;
    nsis) "$WINELOADER" "$root/$kind/nsis/setup.exe" /S "/D=$target" ;;
  esac >/dev/null 2>&1 </dev/null
}

# timed_run <tool> <kind> <run>: appends the seconds of one run to <kind>/<tool>.times,
# or "failed" when it ended with an error or left a payload file out.
timed_run() {
  local tool="$1" kind="$2" name="$2-$1-$3" start end code=0
  sync
  start=$EPOCHREALTIME
  run_tool "$tool" "$kind" "$win_root\\t\\$name" || code=$?
  end=$EPOCHREALTIME
  local missing
  missing=$(cd "$root/t/$name" 2>/dev/null && find . -type f -printf '%P %s\n' | sort | comm -23 "$root/$kind/expected" - | wc -l) || missing=x
  if [ "$code" -ne 0 ] || [ "$missing" != 0 ]; then
    echo "failed" >>"$root/$kind/$tool.times"
    echo "install_bench: $tool on $kind, run $3: exit code $code, payload files missing: $missing" >&2
  else
    echo "$start $end" | awk '{ printf "%.4f\n", $2 - $1 }' >>"$root/$kind/$tool.times"
  fi
  rm -rf "$root/t/$name"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
# Each program once, untimed, so that the first timed run finds it in the cache.
for tool in "${tools[@]}"; do run_tool "$tool" one "$win_root\\t\\warm-$tool" || true; rm -rf "$root/t/warm-$tool"; done
# Round-robin, so that a slow spell of the machine falls on every program alike.
for run in $(seq "$runs"); do
  for kind in "${kinds[@]}"; do
    for tool in "${tools[@]}"; do timed_run "$tool" "$kind" "$run"; done
  done
done

# figure <kind> <tool> <min|median>: seconds, empty when no run went through.
figure() {
  { grep -v failed "$root/$1/$2.times" || true; } | sort -n | awk -v which="$3" '
    { t[NR] = $1 } END { if (NR == 0) exit; if (which == "min") print t[1];
      else if (NR % 2) print t[(NR + 1) / 2]; else printf "%.4f\n", (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}
ratio() { [ -n "$1" ] && [ -n "$2" ] && awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }' || echo "-"; }

echo
echo "Load average before the runs $load_before, after $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) processors)"
echo "Install benchmark under Wine ($(basename "$build"), $("$WINELOADER" --version)), $runs runs each;"
echo "seconds of wall time around the whole Wine process; ratios to the floor"
printf '%-36s %-22s %8s %8s %10s %12s %7s\n' payload program min median "min/floor" "median/floor" failed
for kind in "${kinds[@]}"; do
  floor_min=$(figure "$kind" floor min) floor_median=$(figure "$kind" floor median)
  for tool in "${tools[@]}"; do
    min=$(figure "$kind" "$tool" min) median=$(figure "$kind" "$tool" median)
    printf '%-36s %-22s %8s %8s %10s %12s %7s\n' "${title[$kind]}" "${tool_name[$tool]}" "${min:--}" "${median:--}" \
      "$(ratio "$min" "$floor_min")" "$(ratio "$median" "$floor_median")" "$(grep -c failed "$root/$kind/$tool.times" || true)"
  done
done
echo
# against <kind> <other tool>: "min/min, median/median" of ours to the other.
against() {
  echo "$(ratio "$(figure "$1" ours min)" "$(figure "$1" "$2" min)") (min), $(ratio "$(figure "$1" ours median)" "$(figure "$1" "$2" median)") (median)"
}
echo "Targets, ours to the floor: small files $(against small floor), target 1.5 or less;"
echo "                            large files $(against large floor), target 1.15 or less"
if [ "$have_nsis" -eq 1 ] && [ -z "$(figure one nsis min)$(figure small nsis min)$(figure large nsis min)" ]; then
  echo "ours to NSIS: not measured, no NSIS installer ran through here (see the failed column)"
elif [ "$have_nsis" -eq 1 ]; then
  echo "ours to NSIS, target under 1: small files $(against small nsis); large files $(against large nsis);"
  echo "                              one file $(against one nsis)"
else
  echo "ours to NSIS: not measured, NSIS installers cannot run here"
fi
