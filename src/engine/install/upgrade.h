// The older installed version of the program, for upgrades and patches, and
// the data a failed upgrade left in "TovakUpgradeTemp". In this build no older
// version is ever found and nothing is put back; start-up says so when a
// store is left.
#pragma once

#include <string>

#include "core/installer_state.h"
#include "platform/machine.h"
#include "services/services.h"

namespace tovak {

// True when an older version was found.
bool FindOlderVersion(InstallerState& state, platform::Machine& machine, Services& services, bool perUser);
// True when all of the store in `folder` went back.
bool RestoreFailedUpgrade(InstallerState& state, platform::Machine& machine, Services& services,
                          const std::wstring& folder);

}  // namespace tovak
