#include "platform/win32/dll_search.h"
#include "platform/win32/win32_api.h"

// Does nothing yet; it exists so that Setup has a real program to carry.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  tovak::platform::RestrictDllSearchToSystemFolder();
  return 0;
}
