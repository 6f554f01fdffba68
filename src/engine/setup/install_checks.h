// What the install command checks and prepares before it installs: the
// program must not be installed already, the disclaimer file must be there,
// the drive must have room, the folder must exist (Setup creates it) and must
// not be the folder of an older version that stays. Each check that fails
// throws the FatalCondition that ends Setup with its exit code.
#pragma once

#include <string>

#include "core/installer_state.h"
#include "engine/setup/setup_exit.h"
#include "platform/machine.h"
#include "services/services.h"

namespace tovak {

// The program's key in the list of installed programs, in either registry
// view and (per machine) under either root; "/CLEAR" deletes it first.
void CheckAlreadyInstalled(InstallerState& state, platform::Machine& machine, Services& services);

// The disclaimer file of the language (or the default one) must exist beside Setup.
void CheckDisclaimerFile(InstallerState& state, Services& services);

// The folder as the user or "/D=" gave it: trimmed, without a trailing
// backslash; the program-files folder itself gets the program's own folder.
std::wstring CompleteInstallFolder(const InstallerState& state, const std::wstring& text);

// HD: more free space than required on the drive of the install folder.
void CheckDiskSpace(InstallerState& state, platform::Machine& machine, Services& services);

// Creates the missing levels of InstallFolder (a second attempt when the
// first fails) and records them, deepest first.
void MakeInstallFolder(InstallerState& state, Services& services);

// An upgrade that keeps the older version may not install into its folder.
void CheckUpgradeFolder(InstallerState& state);

}  // namespace tovak
