// Strings of a module's string table.
#pragma once

#include <string>

#include "platform/win32/win32_api.h"

namespace tovak::platform::win32 {

// The string with that id in the module's string table, at its full length
// (LoadStringW hands out the resource itself); empty when there is none.
std::wstring ModuleString(HMODULE module, int id);

// The same in the running program's own table.
std::wstring ProgramString(int id);

}  // namespace tovak::platform::win32
