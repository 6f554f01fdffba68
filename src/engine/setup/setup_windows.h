// The windows that run the install (the wizard, the classic window, the patch
// window) and the wizard's audio. This build has none of them: a run that
// needs one ends with exit code 28 and says why, rather than report an
// install that did not happen; the audio stays off.
#pragma once

#include "core/installer_state.h"
#include "engine/setup/setup_exit.h"
#include "platform/machine.h"
#include "services/services.h"

namespace tovak {

void StartAudio(InstallerState& state);

// The first window of the run; false when none was shown.
bool ShowWizard(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices);
bool ShowClassicWindow(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices);
bool ShowPatchWindow(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices,
                     bool unattended);

}  // namespace tovak
