// The uninstall's process-closing phase: programs that run one of the files
// the uninstall removes are found in a snapshot and ended; from Windows Vista
// on the Restart Manager is also asked to close the programs that hold those
// files. PROCESSCLOSEMODE 0 closes nothing; 1 registers every file the
// uninstall removes; 2 every one but executables. Only files the uninstall
// really removes are registered (not a shared file that another program still
// counts on). In auto mode the Restart Manager's shutdown is forced; in
// interactive mode it is not, and the user is asked first when it would close
// a program that is not one of the uninstall's own.
//
// With "/LOG" or UNINSTDIAG "PROCLOG" the snapshot and the conflicts are
// written to "tovakuninproclog.dat" (UTF-16 LE) in the temp folder.
#pragma once

#include <vector>

#include "core/uninstall_items.h"
#include "engine/component_services.h"
#include "engine/uninstall/uninstall_run_state.h"
#include "engine/uninstall/uninstaller_state.h"

namespace tovak {

extern const wchar_t kProcessLogName[];  // "tovakuninproclog.dat"

// The installed uninstaller (`installedUninstaller`) is never closed: in auto
// mode it waits for this run to end, and the run sets it aside itself.
// `components` answer which shared files the uninstall removes; `windows` ask
// the user and stay responsive while programs close.
void CloseProcessesForUninstall(UninstallerState& state, UninstallRunState& run, platform::Machine& machine,
                                Services& services, UninstallerWindows& windows, ComponentServices& components,
                                const std::vector<UninstallFileEntry>& entries, long long processCloseMode,
                                const std::wstring& installedUninstaller);

}  // namespace tovak
