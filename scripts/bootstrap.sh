#!/usr/bin/env bash
# Makes a fresh Debian 12 machine ready to build and test: the native toolchain,
# mingw-w64 (posix threads) for the Windows programs, Wine with its 32-bit side,
# Xvfb for window tests, lnkinfo to read the shortcuts the tests make,
# fonttools to give a test font a name of its own, and fonts that cover the
# twelve interface languages.
# Packages already present are skipped, so running it again is cheap.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config util-linux
  googletest
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-tools
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 wine32:i386
  xvfb xauth x11-utils imagemagick liblnk-utils python3-fonttools
  fonts-dejavu-core fonts-wqy-microhei
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
