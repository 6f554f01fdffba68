#include "platform/win32/string_resource.h"

namespace tovak::platform::win32 {

std::wstring ModuleString(HMODULE module, int id) {
  const wchar_t* text = nullptr;
  const int length = LoadStringW(module, static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
}

std::wstring ProgramString(int id) { return ModuleString(GetModuleHandleW(nullptr), id); }

}  // namespace tovak::platform::win32
