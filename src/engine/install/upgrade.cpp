/*
 * Stubs: no older version is ever found and no failed upgrade store is restored.
 */
#include "engine/install/upgrade.h"

namespace tovak {

bool FindOlderVersion(InstallerState&, platform::Machine&, Services&, bool) { return false; }
bool RestoreFailedUpgrade(InstallerState&, platform::Machine&, Services&, const std::wstring&) { return false; }

}  // namespace tovak
