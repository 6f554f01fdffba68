// The file a module of the process was loaded from.
#pragma once

#include <string>

#include "platform/win32/win32_api.h"

namespace tovak::platform::win32 {

// GetModuleFileNameW in a buffer that grows until the path fits; null is the
// running program. Empty on failure.
std::wstring ModuleFile(HMODULE module);

}  // namespace tovak::platform::win32
