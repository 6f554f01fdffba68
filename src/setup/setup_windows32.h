// The windows Setup's start-up runs an interactive install in: the wizard's
// Win32 window, on the real screen.
#pragma once

#include <memory>

#include "core/installer_state.h"
#include "engine/setup/setup_windows.h"
#include "setup/wizard_window.h"

namespace tovak::setup {

class Win32SetupWindows final : public SetupWindows {
 public:
  // `questionPicture`: the PNG resource the create-folder question shows.
  Win32SetupWindows(const InstallerState& state, int questionPicture)
      : state_(state), questionPicture_(questionPicture) {}

  WizardScreenSize Screen() override;
  WizardWindow& OpenWizardWindow() override;
  // A call into the wizard that threw ends the run as an install error (28).
  void RunWizard(Wizard& wizard) override;

 private:
  const InstallerState& state_;
  int questionPicture_;
  std::unique_ptr<Win32WizardWindow> wizardWindow_;
};

}  // namespace tovak::setup
