// The windows that run an interactive install, as the program provides them:
// the wizard's window and the classic window. A program that does not give
// one of them, and the patch window, which is not part of this build, end a
// run that needs it with exit code 28 and say why, rather than report an
// install that did not happen; the audio stays off.
#pragma once

#include "core/installer_state.h"
#include "engine/setup/classic_install.h"
#include "engine/setup/classic_window.h"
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
  // The classic window (created hidden), and its run: loads the classic
  // install, shows the window and lets the user work with it until the
  // classic install ends. A program without it ends with exit code 28.
  virtual ClassicWindow& OpenClassicWindow();
  virtual void RunClassic(ClassicInstall& classic);
};

void StartAudio(InstallerState& state);

// The patch window; false when none was shown.
bool ShowPatchWindow(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices,
                     bool unattended);

// A Normal run that needs a window the program does not give (exit code 28).
[[noreturn]] void InstallWindowMissing();

}  // namespace tovak
