// Drives a window of another program the way a person would: waits for a
// window with the given title (or "class:" and its window class, or
// "contains:" and a part of its title) that has the text control, prints the
// text of that control (by default the message of a message box), then
// presses the given button (0: presses nothing). Exit code 0 when it found the
// window, 1 when no such window came within the time, 2 on bad arguments.
//   tovak_window_driver <title> <button id> [seconds] [text control id]
#include <cstdio>
#include <string>

#include "platform/win32/win32_api.h"

namespace {

struct Search {
  std::wstring wanted;
  int control = 0;  // a control the window must have; 0: any window
  HWND found = nullptr;
};

bool Matches(HWND window, const Search& search) {
  const std::wstring& wanted = search.wanted;
  if (!IsWindowVisible(window)) return false;
  if (search.control != 0 && !GetDlgItem(window, search.control)) return false;
  wchar_t text[512] = {};
  if (wanted.rfind(L"class:", 0) == 0) {
    GetClassNameW(window, text, 512);
    return wanted.substr(6) == text;
  }
  GetWindowTextW(window, text, 512);
  if (wanted.rfind(L"contains:", 0) == 0) return std::wstring(text).find(wanted.substr(9)) != std::wstring::npos;
  return wanted == text;
}

BOOL CALLBACK Visit(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  if (!Matches(window, *search)) return TRUE;
  search->found = window;
  return FALSE;
}

HWND Find(Search& search) {
  search.found = nullptr;
  EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const wchar_t* title = argv[1];
  int button = _wtoi(argv[2]);
  int seconds = argc > 3 ? _wtoi(argv[3]) : 60;
  int textId = argc > 4 ? _wtoi(argv[4]) : 0xFFFF;
  // The desktop is made now, on this program's display, if it is not there
  // yet; the test run keeps one driver waiting so that it stays.
  GetDesktopWindow();
  Search search{title, argc > 4 ? textId : 0};
  HWND window = nullptr;
  for (int waited = 0; waited < seconds * 10 && !window; ++waited) {
    window = Find(search);
    if (!window) Sleep(100);
  }
  if (!window) return 1;
  wchar_t text[8192] = {};
  GetDlgItemTextW(window, textId, text, 8192);
  std::wstring message = text;
  for (wchar_t c : message) std::putchar(c < 128 ? static_cast<char>(c) : '?');
  std::putchar('\n');
  std::fflush(stdout);
  if (button != 0) PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), GetDlgItem(window, button) ? reinterpret_cast<LPARAM>(GetDlgItem(window, button)) : 0);
  return 0;
}
