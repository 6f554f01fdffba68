#include "platform/win32/dll_search.h"
#include "platform/win32/win32_api.h"

// Starts nothing and ends with 0; Setup carries it as its elevation intermediary.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  tovak::platform::RestrictDllSearchToSystemFolder();
  return 0;
}
