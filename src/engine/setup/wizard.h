// The wizard: Setup's interactive front in a Normal run. One window whose
// controls form four screens: the folder screen, the information screen
// (when the package has a licence or disclaimer text), the progress screen
// while the install runs, and the finish screen. The wizard decides what
// each screen shows and what each click does; the window only shows the
// face it is given and passes the user's clicks on.
//
// The install runs inside Next. The window keeps handling events at every
// progress step, so Cancel and the close box reach the wizard during the
// install; the install run carries the cancel out where the install allows.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/installer_state.h"
#include "core/wizard_progress.h"
#include "core/wizard_style.h"
#include "engine/install/install_log.h"
#include "engine/setup/install_run.h"
#include "engine/setup/setup_exit.h"
#include "engine/setup/wizard_window.h"
#include "platform/machine.h"
#include "services/services.h"

namespace tovak {

struct WizardScreenSize {
  int width = 0, height = 0;  // pixels
};

class Wizard {
 public:
  // `initialLoad` runs Setup's initial load again, which a second attempt
  // after the install stopped early needs (the settings as the file says).
  Wizard(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices,
         InstallLog& log, WizardWindow& window, WizardScreenSize screen, std::function<void()> initialLoad);
  ~Wizard();
  Wizard(const Wizard&) = delete;
  Wizard& operator=(const Wizard&) = delete;

  // The window's load: the face of the folder screen, or the end when the
  // program is installed already.
  void Load();

  // What the user does. None of them throws: a condition that ends Setup is
  // reported (notice or return-error text) and ends the wizard.
  void Next();
  void Back();
  void Agree();
  void Disagree();
  void Tick(WizardBox box, bool checked);
  void Change();
  void Cancel();  // Cancel and the close box
  void Ok();      // OK on the finish screen

  // Setup is to end (EndSetup): the window closes and the run's ExitCode holds.
  bool Ended() const { return ended_; }
  const WizardFace& Face() const { return face_; }

 private:
  enum class Screen { Folder, Information, Progress, Finish };

  template <typename Action>
  void Guarded(Action action);
  void End();
  void SettleScale();
  void ShowFolderScreen();
  void ShowInformationScreen(const std::wstring& text);
  void ShowProgressScreen();
  void ShowFinishScreen();
  void Install();
  bool PrepareFolder();
  bool CreateFolderIfMissing(const std::wstring& folder);
  void RunInstall();
  void FinishInstall();
  void Step();
  void WaitMinimum(double seconds);
  void SetLabelFolder(const std::wstring& folder);
  void ApplyCaptions();
  void ApplyCheckBoxes();
  void ApplyButtons(WizardScreen screen);
  void CopyLinkChoice();
  std::wstring InformationText();
  WizardControl* BoxControl(WizardBox box);
  void Refresh();

  InstallerState& state_;
  platform::Machine& machine_;
  Services& services_;
  SetupNotices& notices_;
  InstallLog& log_;
  WizardWindow& window_;
  WizardScreenSize screen_;
  std::function<void()> initialLoad_;
  WizardChoice choice_;
  WizardFace face_;
  Screen which_ = Screen::Folder;
  bool nextLocked_ = false;
  bool folderAgreed_ = false;   // the user agreed to create the folder while choosing it
  bool finishPressed_ = false;
  bool busy_ = false;           // Next is at work
  bool ended_ = false;
  std::wstring realCaption_;    // the full install folder; the label may show it shortened
  InstallRun* run_ = nullptr;   // while the install runs
  ClassicProgress classic_;
};

}  // namespace tovak
