// The machine requirements (memory, processor, display, colour depth), the
// custom prerequisites, and the prerequisite installations that run before
// the file phase. In this build these steps check and run nothing: a
// package's requirements here pass unchecked, and the free disk space is
// checked with the install folder (install_checks.h).
#pragma once

#include "core/installer_state.h"
#include "platform/machine.h"
#include "services/services.h"

namespace tovak {

// Throws FatalCondition when the machine falls short of a requirement.
void CheckMachineRequirements(InstallerState& state, platform::Machine& machine, Services& services);
void TestCustomPrerequisites(InstallerState& state, platform::Machine& machine, Services& services);
void RunPreInstallPrerequisites(InstallerState& state, platform::Machine& machine, Services& services);

}  // namespace tovak
