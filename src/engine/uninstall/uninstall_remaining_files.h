// The last step of an uninstall: what is still left in the program folder,
// its VirtualStore mirror and the other folders Setup created. Leftovers that
// programs and the system make by themselves (help indexes, thumbnails,
// desktop.ini ...) go without asking; for anything else the user (or the
// auto mode) decides. Then the folders go: those Setup created, the program
// folder, and the parents of the program folder that Setup created.
//
// A program folder that was there before the install (REMPROGFOLDER 0) keeps
// whatever the install did not put there: nothing in it is offered or removed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/uninstall/uninstall_run_state.h"

namespace tovak {

struct RemainingFilesOptions {
  bool removeProgramFolder = true;      // "REMPROGFOLDER:"
  bool autoMode = false;
  bool promptRemaining = false;         // "/PR": ask in auto mode too
  bool autoKeepExtraFiles = false;      // "AUTOKEEPEXTRAFILES:": keep without asking
  bool countAsOneEntry = false;         // the diagnostic word "REM": ask even when nothing is left
  std::wstring inUseProcessingFolder;   // this run's, never listed
  // What the uninstall keeps on purpose (backup folders whose copies stay, and
  // the definition file that names them): never listed, nor anything inside
  // them or the folders above them.
  std::vector<std::wstring> keptPaths;
  std::vector<std::wstring> removeProgramFolders;  // <REMOVEPROGRAMFOLDERS>, deepest first
  // The remaining-files window: true when the listed files are to be removed.
  std::function<bool(const std::vector<std::wstring>&)> askRemoveFiles;
  std::function<void()> processMessages;  // may be empty
};

// The entries left, as the remaining-files window would list them, after the
// automatic removal; exposed for the window's tests.
std::vector<std::wstring> ListRemainingEntries(UninstallRunState& state, platform::Machine& machine,
                                               Services& services, const RemainingFilesOptions& options);

void RemoveRemainingFiles(UninstallRunState& state, platform::Machine& machine, Services& services,
                          const RemainingFilesOptions& options);

}  // namespace tovak
