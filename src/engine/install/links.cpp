#include "engine/install/links.h"

namespace tovak {

void MoveShortcutsToCurrentUser(InstallerState&) {}
void MoveShortcutsToAllUsers(InstallerState&) {}
void PrepareShortcutLocationChoice(InstallerState&) {}

}  // namespace tovak
