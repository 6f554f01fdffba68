/*
 * Entry point of Setup: it limits DLL loading to the system folder, points language text at
 * program string resources, and returns RunSetup's result as the exit code.
 */
#include "core/language_text.h"
#include "platform/win32/dll_search.h"
#include "platform/win32/string_resource.h"
#include "platform/win32/win32_api.h"
#include "setup/setup_run.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  tovak::platform::RestrictDllSearchToSystemFolder();
  tovak::SetLanguageTextSource(&tovak::platform::win32::ProgramString);
  return tovak::setup::RunSetup();
}
