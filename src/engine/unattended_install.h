// The install of a Passive or Silent run: the install command of the classic
// window without the window. Passive shows the progress message; Silent shows
// nothing, and every message goes to the return-error file. The run ends with
// ExitCode set: 0, 3010 (a restart is needed), or the code of what stopped it.
#pragma once

#include <functional>

#include "core/installer_state.h"
#include "engine/install_log.h"
#include "engine/install_sequence.h"
#include "engine/startup_machine.h"

namespace tovak {

// Runs the install; returns normally with ExitCode set, or throws the
// FatalCondition of a check that stopped it before anything was installed.
void RunUnattended(InstallerState& state, StartupMachine& machine);

// The failure of a started install: the critical error in the log, the
// install rolled back, the notice (or the return-error text), exit code 28.
void FailInstall(InstallerState& state, StartupMachine& machine, InstallLog& log, InstallSequence& sequence,
                 int32_t number, const std::wstring& description);

}  // namespace tovak
