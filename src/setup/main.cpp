#include "platform/win32/dll_search.h"
#include "platform/win32/win32_api.h"
#include "setup/setup_run.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  tovak::platform::RestrictDllSearchToSystemFolder();
  return tovak::setup::RunSetup();
}
