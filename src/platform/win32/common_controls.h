// The common controls, from the system's comctl32 (the manifest's version 6
// where Windows has it) rather than an import that a DLL beside the program
// could answer.
#pragma once

#include "platform/win32/win32_api.h"

namespace tovak::platform::win32 {

// InitCommonControlsEx for the given ICC_ classes; false where it failed.
bool InitCommonControlClasses(DWORD classes);

}  // namespace tovak::platform::win32
