#include "platform/win32/system_library.h"

#include <map>
#include <mutex>
#include <string>

#include "core/text_case.h"
#include "platform/win32/unique_handle.h"

namespace tovak::platform::win32 {
namespace {

constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32

// The LOAD_LIBRARY_SEARCH_ flags came with the same update as
// SetDefaultDllDirectories. A loader without them may take the flag for an
// unknown one and search the program's folder after all, so ask for the call.
bool LoaderConfinesSearches() {
  using SetDefaultDirectoriesFn = BOOL(WINAPI*)(DWORD);
  return SystemExport<SetDefaultDirectoriesFn>(L"kernel32.dll", "SetDefaultDllDirectories") != nullptr;
}

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH] = {};
  UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

HMODULE LoadFromSystemFolder(const std::wstring& name) {
  // By name, so that the manifest's assembly still takes the place of the
  // system folder's copy; nothing outside the side-by-side store and the
  // system folder is looked at.
  if (LoaderConfinesSearches()) return LoadLibraryExW(name.c_str(), nullptr, kSearchSystem32);
  std::wstring folder = SystemFolder();
  if (folder.empty()) return nullptr;
  // The library's own dependencies are looked for in its folder first.
  return LoadLibraryExW((folder + L"\\" + name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

// The modules are kept, never freed while the program runs, on purpose:
// callers hold the module and the exports they take from it as plain
// pointers (the restart manager's module for a process's whole life), which
// stay valid only while the library is loaded.
HMODULE SystemLibrary(const wchar_t* name) {
  static std::mutex guard;
  static std::map<std::wstring, UniqueModule> loaded;
  std::lock_guard<std::mutex> lock(guard);
  const std::wstring key = ToUpper(name);
  auto found = loaded.find(key);
  if (found != loaded.end()) return found->second.Get();
  // A failure is not kept: the next call tries again.
  UniqueModule module(LoadFromSystemFolder(name));
  if (!module) return nullptr;
  return loaded.emplace(key, std::move(module)).first->second.Get();
}

}  // namespace tovak::platform::win32
