// Security descriptors of protected folders, between the descriptor strings
// and rule of platform/access_rules and the Win32 structures.
#pragma once

#include <memory>

#include "platform/file_system.h"
#include "platform/win32/win32_api.h"

namespace tovak::platform::win32 {

struct LocalDeleter {
  void operator()(void* memory) const { LocalFree(memory); }
};
// Memory that Windows allocated with LocalAlloc for the caller.
using UniqueLocal = std::unique_ptr<void, LocalDeleter>;

// The descriptor a protected folder of the kind is made with (the current
// user is the process token's account).
SysError ProtectedDescriptor(ProtectedAccess kind, UniqueLocal& descriptor);

// Whether an owner and access list (null: none) make a protected folder or file.
bool IsProtectedDescriptor(PSID owner, PACL dacl);

}  // namespace tovak::platform::win32
