#include "platform/win32/dll_search.h"

#include "platform/win32/system_export.h"

namespace tovak::platform {

bool RestrictDllSearchToSystemFolder() {
  constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
  using SetDefaultDirectories = BOOL(WINAPI*)(DWORD);
  using SetDirectory = BOOL(WINAPI*)(LPCWSTR);
  auto setDefault = win32::SystemExport<SetDefaultDirectories>(L"kernel32.dll", "SetDefaultDllDirectories");
  auto setDirectory = win32::SystemExport<SetDirectory>(L"kernel32.dll", "SetDllDirectoryW");
  bool restricted = setDefault && setDefault(kSearchSystem32);
  // An empty DLL directory takes the current directory out of the search where
  // the default directories cannot be set.
  bool noCurrent = setDirectory && setDirectory(L"");
  return restricted || noCurrent;
}

}  // namespace tovak::platform
