#include "setup/setup_windows32.h"

#include "platform/win32/win32_api.h"

namespace tovak::setup {

WizardScreenSize Win32SetupWindows::Screen() {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

WizardWindow& Win32SetupWindows::OpenWizardWindow() {
  if (!wizardWindow_) wizardWindow_ = std::make_unique<Win32WizardWindow>(questionPicture_);
  return *wizardWindow_;
}

void Win32SetupWindows::RunWizard(Wizard& wizard) {
  Win32WizardWindow& window = static_cast<Win32WizardWindow&>(OpenWizardWindow());
  struct Closing {
    Win32WizardWindow& window;
    ~Closing() {
      window.Attach(nullptr);
      window.Destroy();
    }
  } closing{window};
  window.Attach(&wizard);
  bool failed = !window.Created();
  if (!failed) {
    wizard.Load();
    failed = window.Failed() || (!wizard.Ended() && window.RunUntilEnded());
  }
  if (!failed) return;
  throw InstallError(state_.Language);
}

}  // namespace tovak::setup
