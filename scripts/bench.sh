#!/usr/bin/env bash
# Builds the benchmarks and runs them under Wine; prints their measurements.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
scripts/bootstrap.sh

configure_and_build build/bench-native native -DCMAKE_BUILD_TYPE=Release -DTOVAK_TESTS=OFF
build/bench-native/bench/definition_read_bench

build=$(runnable_windows_build)
toolchain=mingw-i686
[ "$build" = build/win32 ] || toolchain=mingw-x86_64
configure_and_build "$build" "$toolchain" -DCMAKE_BUILD_TYPE=Release
. "$build/wine-env.sh"
trap '"$WINESERVER" -k >/dev/null 2>&1 || true' EXIT
"$build/wine-run" "$build/bench/best_file_copy_bench.exe"
bench/install_bench.sh "$build"
