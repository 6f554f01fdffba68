// The install folder the user chose, checked and completed against this
// machine's folders: the one rule every install front applies before it
// measures and makes the folder.
#pragma once

#include <string>

#include "core/installer_state.h"
#include "core/wizard_install_folder.h"
#include "platform/machine.h"

namespace tovak {

FolderChoice ChooseFolderOnMachine(const InstallerState& state, platform::Machine& machine,
                                   const std::wstring& chosen);

// The warning a per-user install gives when the user goes to choose another
// folder while the per-user folder stands in for the package's base folder
// (elsewhere the install may fail); empty when none is due.
std::wstring PerUserFolderWarning(const InstallerState& state);

}  // namespace tovak
