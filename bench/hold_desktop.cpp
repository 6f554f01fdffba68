// Keeps the desktop of a Wine prefix alive while bench/install_bench.sh runs.
// Wine starts its desktop process for the first program that needs a window
// and ends it shortly after the last such program has gone; without a holder
// each installer would pay that start or not, depending only on how soon it
// follows the one before. On Windows the desktop is always there.
//   hold_desktop.exe    (runs until it is ended)
#include <windows.h>

int wmain() {
  CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  Sleep(INFINITE);
  return 0;
}
