// Where the shortcuts of the package go: the current user's or the all-users
// locations, and the choice of location the windows offer. In this build the
// link records stay where the definition put them: the install refuses a
// package with links (refused_phases.h).
#pragma once

#include "core/installer_state.h"

namespace tovak {

void MoveShortcutsToCurrentUser(InstallerState& state);
void MoveShortcutsToAllUsers(InstallerState& state);
void PrepareShortcutLocationChoice(InstallerState& state);

}  // namespace tovak
