// The interactive (desktop) user as Setup asks for it, and the account Setup
// runs as. In this build Setup does not look them up: the user is reported
// not found, which the administrator decision reads as "not an
// administrator acting for a standard user", and the account name is empty.
#pragma once

#include <string>

#include "core/installer_state.h"
#include "platform/machine.h"
#include "services/services.h"

namespace tovak {

// Found, and its name ("DOMAIN\user"); not found leaves the kind unknown.
struct InteractiveUser {
  bool found = false;
  std::wstring name;
  int kind = 2;  // 0 standard user, 1 administrator, 2 unknown
};

InteractiveUser LookUpInteractiveUser(InstallerState& state, platform::Machine& machine, Services& services);
std::wstring ProcessUserName(platform::Machine& machine, Services& services);

}  // namespace tovak
