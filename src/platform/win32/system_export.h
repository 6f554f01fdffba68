// Functions that only newer Windows versions have, looked up at run time so
// that the programs still start where they are missing; system_library.h
// builds on this for the system DLLs the programs do not import.
#pragma once

#include <type_traits>

#include "platform/win32/win32_api.h"

namespace tovak::platform::win32 {

// Whether a function pointer type has the calling convention of the Windows
// API. A lookup called through a pointer of the compiler's own convention
// corrupts the stack on 32-bit x86 only, which the tests never run; this makes
// the 32-bit build refuse it instead. On x86-64 there is one convention, and
// every pointer passes.
template <typename Function>
struct IsWinapiPointer : std::false_type {};
template <typename Result, typename... Arguments>
struct IsWinapiPointer<Result(WINAPI*)(Arguments...)> : std::true_type {};

// An export of a loaded module, or null where this Windows lacks it. Going
// through void(*)() keeps the compiler from flagging the cast between
// unrelated function types.
template <typename Function>
Function ExportOf(HMODULE module, const char* name) {
  static_assert(IsWinapiPointer<Function>::value, "declare the pointer type WINAPI");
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
