// The checks of the machine and the user before the uninstaller asks its
// question: a 64-bit install needs 64-bit Windows, and the account that runs
// the uninstall must fit the way the program was installed. A check that
// refuses ends the program with 2, showing its notice only outside auto mode.
#pragma once

#include "engine/uninstall/uninstaller_state.h"

namespace tovak {

extern const wchar_t kAdministratorRequiredText[];
extern const wchar_t kAdministratorNotAllowedText[];
extern const wchar_t kNeeds64BitText[];

// 64BITMODE 1 or 2 on a Windows that is not 64-bit.
void Check64BitWindows(UninstallerState& state, Services& services, UninstallerWindows& windows);

// Administrator rights, elevation, and the desktop user against the account
// that installed; on Windows NT-family systems only. May set
// ActingAsDesktopUser.
void CheckAccounts(UninstallerState& state, platform::Machine& machine, Services& services, UninstallerParts& parts);

}  // namespace tovak
