// The install's process-closing phase: the running programs are listed in the
// installation log, those that run a target of the install (or hold one, as
// the Restart Manager tells) are found, the user is asked (not in Silent
// mode), and they are closed: first through the Restart Manager, then by
// ending the matched processes, with one retry. Settings: PROCESSCLOSEMODE
// (0 closes nothing; 1 registers every existing target with the Restart
// Manager; 2 every one but executables; above 2 no Restart Manager),
// PROCESSCLOSEALL (also every program below the install folder) and, for a
// patch, UPDATECLOSEPROCESS (comma-separated programs to close, by path or
// executable name).
#pragma once

#include "engine/install/install_log.h"
#include "platform/machine.h"
#include "services/services.h"
#include "engine/setup/setup_exit.h"

namespace tovak {

extern const wchar_t kProcessesNotEndedText[];

// The texts of the question in the run's language.
CloseProgramsQuestion CloseProgramsQuestionFor(const InstallerState& state);

// When processes could not be ended after the retry: a patch install ends
// with FatalCondition (exit code 7); any other install goes on, with the user
// told (or, in Silent mode, the log).
void CloseRunningProcesses(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices,
                           InstallLog& log);

}  // namespace tovak
