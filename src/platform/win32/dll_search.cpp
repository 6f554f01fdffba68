#include "platform/win32/dll_search.h"

#include "platform/win32/win32_api.h"

namespace tovak::platform {

bool RestrictDllSearchToSystemFolder() {
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return false;
  constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
  using SetDefaultDirectories = BOOL(WINAPI*)(DWORD);
  using SetDirectory = BOOL(WINAPI*)(LPCWSTR);
  auto setDefault = reinterpret_cast<SetDefaultDirectories>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  auto setDirectory = reinterpret_cast<SetDirectory>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetDllDirectoryW")));
  bool restricted = setDefault && setDefault(kSearchSystem32);
  // An empty DLL directory takes the current directory out of the search where
  // the default directories cannot be set.
  bool noCurrent = setDirectory && setDirectory(L"");
  return restricted || noCurrent;
}

}  // namespace tovak::platform
