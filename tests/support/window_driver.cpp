// Drives a window of another program the way a person would: waits for a
// window with the given title, prints the text of its message, then presses
// the given button. Exit code 0 when it found and pressed it, 1 when no such
// window came within the time, 2 on bad arguments.
//   tovak_window_driver <title> <button id> [seconds]
#include <cstdio>
#include <string>

#include "platform/win32/win32_api.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const wchar_t* title = argv[1];
  int button = _wtoi(argv[2]);
  int seconds = argc > 3 ? _wtoi(argv[3]) : 60;
  HWND window = nullptr;
  for (int waited = 0; waited < seconds * 10 && !window; ++waited) {
    window = FindWindowW(nullptr, title);
    if (!window) Sleep(100);
  }
  if (!window) return 1;
  wchar_t text[8192] = {};
  GetDlgItemTextW(window, 0xFFFF, text, 8192);  // the message of a message box
  std::wstring message = text;
  for (wchar_t c : message) std::putchar(c < 128 ? static_cast<char>(c) : '?');
  std::putchar('\n');
  std::fflush(stdout);
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
  return 0;
}
