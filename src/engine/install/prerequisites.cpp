/*
 * All three steps take their arguments and return without checking or running anything, so a
 * package's requirements here always pass.
 */
#include "engine/install/prerequisites.h"

namespace tovak {

void CheckMachineRequirements(InstallerState&, platform::Machine&, Services&) {}
void TestCustomPrerequisites(InstallerState&, platform::Machine&, Services&) {}
void RunPreInstallPrerequisites(InstallerState&, platform::Machine&, Services&) {}

}  // namespace tovak
