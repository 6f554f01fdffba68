// The wizard's Win32 window (frmWizard1): it shows the face the wizard gives
// it exactly as given, and turns what the user does into the wizard's
// actions. It decides nothing itself.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/setup/wizard.h"
#include "engine/setup/wizard_window.h"

namespace tovak::setup {

class Win32WizardWindow final : public WizardWindow {
 public:
  // Creates the window hidden. `questionPicture`: the PNG resource of the
  // create-folder question.
  explicit Win32WizardWindow(int questionPicture);
  ~Win32WizardWindow() override;
  Win32WizardWindow(const Win32WizardWindow&) = delete;
  Win32WizardWindow& operator=(const Win32WizardWindow&) = delete;

  bool Created() const;
  // The wizard the user's input goes to; none: the input is ignored.
  void Attach(Wizard* wizard);
  // Shows the window and handles its messages until the wizard ends, or
  // until a call into the wizard failed (true then).
  bool RunUntilEnded();
  // Whether a call into the wizard threw.
  bool Failed() const;
  void Destroy();

  void Show(const WizardFace& face) override;
  void ProcessMessages() override;
  void SetTaskbarProgress(int value, int maximum) override;
  std::optional<std::wstring> BrowseFolder(const std::wstring& start) override;
  bool AskCreateFolder() override;
  void Wait(int milliseconds) override;

  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace tovak::setup
