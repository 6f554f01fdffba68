// A registry key as the definition files spell it, "HKEY_CURRENT_USER\Software\…":
// the root named at its start and the path below it.
#pragma once

#include <string>

#include "platform/registry.h"

namespace tovak {

// A statement's key text as root and path. The root name counts only at the
// start of the text; a text without one is a path below HKEY_LOCAL_MACHINE.
struct RootedKey {
  platform::RegistryRoot root = platform::RegistryRoot::LocalMachine;
  std::wstring path;
};
RootedKey SplitRegistryRoot(const std::wstring& keyText);

}  // namespace tovak
