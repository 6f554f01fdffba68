#include "platform/win32/dll_search.h"
#include "platform/win32/win32_api.h"

#include "resource_ids.h"

namespace {

bool HasResource(LPCWSTR type, WORD id) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
  return found != nullptr && SizeofResource(nullptr, found) > 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  tovak::platform::RestrictDllSearchToSystemFolder();
  // Stands in for the install until there is one: a Setup.exe that lost the
  // programs it must install is broken, and the exit code says so.
  const bool complete = HasResource(RT_RCDATA, TOVAK_RES_UNINSTALLER) &&
                        HasResource(TOVAK_RES_TYPE_INTERMEDIARY, TOVAK_RES_INTERMEDIARY);
  return complete ? 0 : 1;
}
