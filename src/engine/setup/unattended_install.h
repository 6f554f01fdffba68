// The install of a Passive or Silent run: the install command of the classic
// window without the window. Passive shows the progress message; Silent shows
// nothing, and every message goes to the return-error file. The run ends with
// ExitCode set: 0, 3010 (a restart is needed), or the code of what stopped it.
#pragma once

#include "core/installer_state.h"
#include "engine/install/install_log.h"
#include "engine/setup/setup_exit.h"
#include "platform/machine.h"
#include "services/services.h"

namespace tovak {

// Runs the install; returns normally with ExitCode set, or throws the
// FatalCondition of what stopped it (a check before anything was installed,
// or a failure after the install was undone).
void RunUnattended(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices,
                   InstallLog& log);

}  // namespace tovak
