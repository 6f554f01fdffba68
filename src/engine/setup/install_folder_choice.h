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

}  // namespace tovak
