// Undoing an install that was cancelled or failed part-way: the files it
// installed go (shared components only when no other program counts them),
// the folders it created go when empty, every file it overwrote comes back
// from its backup, Setup's temporary files go, and the in-use replacements,
// an interrupted upgrade store and the restore point are handed to their
// owners. Each step ignores its errors and the next one runs all the same;
// nothing the user had is deleted without its copy being back in place.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/installer_state.h"
#include "engine/component_services.h"
#include "engine/install/install_backups.h"
#include "engine/setup/setup_exit.h"
#include "services/services.h"

namespace tovak {

extern const wchar_t kUpgradeStoreNotRestored[];  // the notice text before the store folder

// What only this install's rollback undoes beyond its files and folders.
struct RollbackSteps {
  ComponentServices* components = nullptr;  // none: components stay where they are
  // Registers restart moves that put the originals of this run's in-use files back.
  std::function<void()> undoInUseFiles;
  // Puts an interrupted upgrade store of this program back; false only when
  // such a store existed and could not be put back.
  std::function<bool()> restoreUpgradeStore;
  std::function<void()> removeRestorePoint;  // set only when this install made one
};

// What the file phase and the install did that the rollback undoes.
struct RollbackRecord {
  const std::vector<std::wstring>& InstalledFileList;
  const std::vector<std::wstring>& CreatedFolderList;
  InstallBackups& backups;
  bool programFolderCreated = false;  // Setup created the program folder for this install
  std::wstring userTempFolder;        // the interactive user's temp folder, when known
};

// Never raises.
void RollbackInstall(InstallerState& state, const RollbackRecord& record, Services& services, SetupNotices& notices,
                     const RollbackSteps& steps);

}  // namespace tovak
