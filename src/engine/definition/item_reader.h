// Setup's reading of the item sections at the end of the full settings pass:
// the records of definition_items.h, the notices of statements it drops, and
// the targets that turn out to name a folder on this machine.
#pragma once

#include "core/definition_file.h"
#include "core/installer_state.h"
#include "engine/setup/setup_exit.h"
#include "services/unicode_file.h"

namespace tovak {

// Reads the items of the expanded definition lines into `state`, shows the
// notices of the reading (not in Silent mode, where no window may wait for a
// click) and completes folder targets. Throws FatalCondition (exit code 2)
// when the definition cannot be installed from.
void ReadSetupItems(InstallerState& state, UnicodeFile& files, SetupNotices& notices, DefinitionLines& definition);

// An item whose target is an existing folder ("x.dll <TO> <SYSTEMFOLDER>",
// expanded) would have the file phase take that folder for the target file
// and install nothing: such a target gets the source's file name. Wildcard
// items and the uninstaller's placeholder are left as they are.
void CompleteFolderTargets(InstallerState& state, UnicodeFile& files);

// The item part of the per-user install check: no machine-wide folder macro
// was used, and (unless NABYPASSCHECKS) every install target outside the
// program folder lies in a writable folder (the Fonts folder counts as
// writable with FONTNONADMIN) and every registry statement names
// HKEY_CURRENT_USER.
bool ItemsAllowPerUserInstall(const InstallerState& state, UnicodeFile& files);

}  // namespace tovak
