# Shared by the README's commands (sourced, not run).

# configure_build <folder> <toolchain or "native"> [cmake options...]
configure_build() {
  local folder="$1" toolchain="$2"
  shift 2
  local args=(-S . -B "$folder" -G Ninja)
  if [ "$toolchain" != native ]; then args+=(-DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain.cmake"); fi
  cmake "${args[@]}" "$@" >/dev/null
}

# configure_and_build <folder> <toolchain or "native"> [cmake options...]
# Builds everything: the programs, the tests and the benchmarks.
configure_and_build() {
  configure_build "$@"
  cmake --build "$1"
}

# configure_and_build_programs <folder> <toolchain> [cmake options...]
# Builds the Windows programs only (Setup.exe, the uninstaller, the
# intermediary, tovak-pack.exe), with the same configuration as the tests'.
configure_and_build_programs() {
  configure_build "$@"
  cmake --build "$1" --target tovak_programs
}

# Whether this machine executes 32-bit x86 code. Some virtual machines cannot,
# and then Wine cannot run 32-bit Windows programs either.
can_run_32bit() {
  /lib/ld-linux.so.2 --version >/dev/null 2>&1
}

# The Windows build whose programs Wine can run here: the 32-bit product
# build, or else the identical x86-64 build.
runnable_windows_build() {
  if can_run_32bit; then echo build/win32; else echo build/win64; fi
}

# A display number no X server uses yet.
free_display() {
  local display=$(( 90 + RANDOM % 400 ))
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  echo "$display"
}

# Waits (up to five seconds) until the X server of a display listens.
wait_for_display() {
  local _
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$1" ] && return 0; sleep 0.1; done
}
