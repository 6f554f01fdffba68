// In-use processing mode ("/PROCREG:" folder): run at the next logon by a
// helper task (or the RunOnce value) after files in use were replaced at the
// restart. It registers the replaced components the list "TOVAKregisf.dat" of
// the processing folder names, deletes the leftovers it names, schedules the
// emptied folders for deletion and removes the helper tasks.
//
// The helper runs elevated, so the list is obeyed only when both the folder
// and the list are owned by Administrators or SYSTEM and writable by nobody
// else, and a "DELETE:" line is obeyed only for a path inside the processing
// folder: a standard user cannot make it register or delete anything else.
#pragma once

#include "engine/uninstall/uninstaller_state.h"

namespace tovak {

extern const wchar_t kInUseListName[];  // "TOVAKregisf.dat"

// Always ends with 0.
int RunInUseProcessing(UninstallerState& state, platform::Machine& machine, Services& services,
                       HelperTaskRemover* tasks);

}  // namespace tovak
