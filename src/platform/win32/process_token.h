// What the running process's own token says about it.
#pragma once

#include <vector>

#include "platform/win32/win32_api.h"

namespace tovak::platform::win32 {

// GetTokenInformation of one class on the process token, into a buffer
// aligned for the structure it holds (TOKEN_USER, TOKEN_GROUPS …); false when
// the token cannot be opened or read.
bool ProcessTokenInformation(TOKEN_INFORMATION_CLASS kind, std::vector<DWORD>& buffer);

}  // namespace tovak::platform::win32
