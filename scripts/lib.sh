# Shared by the README's commands (sourced, not run).

# configure_and_build <folder> <toolchain or "native"> [cmake options...]
configure_and_build() {
  local folder="$1" toolchain="$2"
  shift 2
  local args=(-S . -B "$folder" -G Ninja)
  if [ "$toolchain" != native ]; then args+=(-DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain.cmake"); fi
  cmake "${args[@]}" "$@" >/dev/null
  cmake --build "$folder"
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
