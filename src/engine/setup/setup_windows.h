// The windows that run an interactive install, as the program provides them:
// the wizard's window for now. The classic window and the patch window are
// not part of this build: a run that needs one ends with exit code 28 and
// says why, rather than report an install that did not happen; the audio
// stays off.
#pragma once

#include "core/installer_state.h"
#include "engine/setup/setup_exit.h"
#include "engine/setup/wizard.h"
#include "platform/machine.h"
#include "services/services.h"

namespace tovak {

class SetupWindows {
 public:
  virtual ~SetupWindows() = default;
  // The screen the wizard lays itself out for.
  virtual WizardScreenSize Screen() = 0;
  // The wizard's window (created hidden; the same one for the whole run).
  virtual WizardWindow& OpenWizardWindow() = 0;
  // Loads the wizard, shows its window and lets the user work with it until
  // the wizard ends; the window is gone when this returns.
  virtual void RunWizard(Wizard& wizard) = 0;
};

void StartAudio(InstallerState& state);

// The classic window and the patch window; false when none was shown.
bool ShowClassicWindow(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices);
bool ShowPatchWindow(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices,
                     bool unattended);

// A Normal run that needs a window the program does not give (exit code 28).
[[noreturn]] void InstallWindowMissing();

}  // namespace tovak
