/*
 * Runs a Passive or Silent install by building the classic window's install without a window,
 * loading it and installing at once.
 */
#include "engine/setup/unattended_install.h"

#include "engine/setup/classic_install.h"

namespace tovak {

void RunUnattended(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices,
                   InstallLog& log) {
  ClassicInstall classic(state, machine, services, notices, log, nullptr, nullptr);
  classic.Load();
  classic.InstallNow();
}

}  // namespace tovak
