// Functions that only newer Windows versions have, looked up at run time so
// that the programs still start where they are missing.
#pragma once

#include "platform/win32/win32_api.h"

namespace tovak::platform::win32 {

// An export of a loaded module, or null where this Windows lacks it. Going
// through void(*)() keeps the compiler from flagging the cast between
// unrelated function types.
template <typename Function>
Function ExportOf(HMODULE module, const char* name) {
  FARPROC address = module ? GetProcAddress(module, name) : nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

// An export of a module every program has loaded (kernel32, ntdll, user32,
// advapi32), or null.
template <typename Function>
Function SystemExport(const wchar_t* module, const char* name) {
  return ExportOf<Function>(GetModuleHandleW(module), name);
}

}  // namespace tovak::platform::win32
