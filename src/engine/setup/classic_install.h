// The classic install window: Setup's single-page front for GUITYPE CLASSIC,
// and the install command every Passive and Silent run drives without a
// window. It decides what the window shows (a ClassicFace) and what each of
// the user's actions does; the window only shows the face and passes the
// actions on.
//
// The install runs inside Install Now. Nothing cancels it once it runs:
// Cancel and the close box are ignored until it ends.
#pragma once

#include <functional>
#include <string>

#include "core/installer_state.h"
#include "engine/install/install_log.h"
#include "engine/setup/classic_window.h"
#include "engine/setup/setup_exit.h"
#include "platform/machine.h"
#include "services/services.h"

namespace tovak {

class ClassicInstall {
 public:
  // `window` null: a Passive or Silent run, which shows no window and no
  // dialog. `initialLoad` runs Setup's initial load again, which a second
  // attempt after the install stopped early needs (the settings as the file
  // says).
  ClassicInstall(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices,
                 InstallLog& log, ClassicWindow* window, std::function<void()> initialLoad);
  ClassicInstall(const ClassicInstall&) = delete;
  ClassicInstall& operator=(const ClassicInstall&) = delete;

  // The window's load and first activation: the folder controls filled, the
  // texts, fonts, check boxes and upgrade variants set.
  void Load();

  // What the user does. None of them throws: a condition that ends Setup is
  // reported (notice or return-error text) and ends the classic install.
  void InstallNow();
  void Cancel();
  void Close();  // the close box
  void RestoreDefaults();
  void EditFolder(const std::wstring& text);   // typed into the folder text box
  void ChooseDrive(const std::wstring& drive);  // "D:"
  void ChooseFolder(const std::wstring& folder);  // in the folder list
  void Tick(ClassicBox box, bool checked);

  // Setup is to end (EndSetup): the window closes and the run's ExitCode holds.
  bool Ended() const { return ended_; }
  // DoingTheInstall: Install Now is at work.
  bool Installing() const { return installing_; }
  const ClassicFace& Face() const { return face_; }

 private:
  template <typename Action>
  void Guarded(Action action, bool loading = false);
  void End() { ended_ = true; }
  void FillFolderControls();
  void SetCaptionsAndOptions();
  void PlaceControls();
  void ApplyLanguageFont();
  void ApplyCheckBoxes();
  void ApplyUpgradeMode();
  bool UpgradeFolderMode(long long mode) const;
  void FolderChanged();
  void Install();
  bool AgreedToDisclaimer();
  bool StaysAfter(const std::function<void()>& check);
  bool PrepareFolder();
  bool CreateFolderIfMissing(const std::wstring& folder);
  void CopyLinkChoice();
  void SwitchLinkLocations();
  void RunInstall();
  void FinishInstall();
  void FinishUnattended();
  void ShowSuccessWindow();
  void Pump();
  void Refresh();

  InstallerState& state_;
  platform::Machine& machine_;
  Services& services_;
  SetupNotices& notices_;
  InstallLog& log_;
  ClassicWindow* window_;
  std::function<void()> initialLoad_;
  ClassicFace face_;
  bool installing_ = false;
  bool ended_ = false;
  bool folderNoticesShown_ = false;  // the folder notices come once, on the first edit
};

// The disclaimer window's face for `text`, read from the language's file
// (`fromFile`) or written in the definition file.
DisclaimerFace DisclaimerFaceFor(const InstallerState& state, const std::wstring& text, bool fromFile);
// The user selected "agree" (true) or "disagree": only agreement enables Install.
void SelectDisclaimerOption(DisclaimerFace& face, bool agree);

// The finish window's face after a successful install.
SuccessFace SuccessFaceFor(const InstallerState& state);

}  // namespace tovak
