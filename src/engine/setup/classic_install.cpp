#include "engine/setup/classic_install.h"

#include <exception>

#include "core/command_line.h"
#include "core/language_text.h"
#include "core/numbered_error.h"
#include "core/paths.h"
#include "core/text_case.h"
#include "core/text_helpers.h"
#include "core/wizard_check_boxes.h"
#include "core/wizard_texts.h"
#include "engine/install/links.h"
#include "engine/setup/disclaimer_text.h"
#include "engine/setup/install_checks.h"
#include "engine/setup/install_folder_choice.h"
#include "engine/setup/install_run.h"
#include "engine/setup/setup_startup.h"

namespace tovak {
namespace {

constexpr int kLanguageSpanish = 300, kLanguageChineseTraditional = 1000;
constexpr int kShift = 360;          // the design moves up once below the instructions
constexpr int kWindowReduction = 260;
constexpr int kLinkBoxGrowth = 400;  // the window grows once for the all-users or current-user box
constexpr int kDesignWidth = 8700, kDesignHeight = 5715;
constexpr int kTallLinkBox = 492;

const wchar_t kNoDisk[] = L"There is no disk in the drive / device unavailable.";

bool IsEnglish(int languageBase) { return languageBase == kLanguageEnglish || languageBase == 0; }
// Japanese, Korean, both Chinese and Russian draw their texts in the language's font.
bool UsesLanguageFont(int languageBase) { return languageBase >= kLanguageJapanese; }

bool IsUpgrade(const InstallerState& s) {
  return s.TYPE == ProgramType::Patch && s.OriginalType != ProgramType::Patch;
}

std::wstring DriveOf(const std::wstring& folder) {
  return folder.size() >= 2 && folder[1] == L':' ? folder.substr(0, 2) : std::wstring();
}

ClassicControl& Set(ClassicControl& control, TwipRect place, double points, bool bold = false) {
  control.place = place;
  control.points = points;
  control.bold = bold;
  return control;
}

// The progress message (InstallMSG) of every run but a Silent one, open while the install runs.
class InstallMessage {
 public:
  InstallMessage(const InstallerState& state, SetupNotices& notices)
      : notices_(notices), shown_(state.uiMode != UiMode::Silent) {
    if (!shown_) return;
    const std::wstring installing = LanguageText(state.Language, 20) + L" " + state.NAME;
    notices_.ShowInstallMessage(installing, installing + LanguageText(state.Language, 21));
  }
  ~InstallMessage() {
    if (shown_) notices_.CloseInstallMessage();
  }
  InstallMessage(const InstallMessage&) = delete;
  InstallMessage& operator=(const InstallMessage&) = delete;

 private:
  SetupNotices& notices_;
  bool shown_;
};

}  // namespace

ClassicInstall::ClassicInstall(InstallerState& state, platform::Machine& machine, Services& services,
                               SetupNotices& notices, InstallLog& log, ClassicWindow* window,
                               std::function<void()> initialLoad)
    : state_(state),
      machine_(machine),
      services_(services),
      notices_(notices),
      log_(log),
      window_(window),
      initialLoad_(std::move(initialLoad)) {}

// An error nobody expected, as the window's load or the install reports it.
static FatalCondition UnexpectedError(const InstallerState& state, const std::exception& error, bool loading) {
  if (!loading) return InstallError(state.Language);
  FatalCondition fatal;
  fatal.exitCode = exit_code::kCritical;
  const auto* numbered = dynamic_cast<const NumberedError*>(&error);
  fatal.text = L"An unknown error occurred in the initial loading of Install. The program cannot be installed. "
               L"Error #" + std::to_wstring(numbered ? numbered->number() : 0) + L".";
  return fatal;
}

// Every action ends here: a condition that ends Setup is reported and the
// classic install ends. A run without a window leaves the report to
// start-up's own convention, as every other step of an unattended start does.
template <typename Action>
void ClassicInstall::Guarded(Action action, bool loading) {
  if (ended_) return;
  try {
    try {
      action();
    } catch (const std::exception& error) {
      throw UnexpectedError(state_, error, loading);
    }
  } catch (const FatalCondition& fatal) {
    End();
    if (!window_) throw;
    ReportFatal(state_, fatal, notices_, services_.files, machine_.system.TempFolder());
  } catch (const SetupEnded&) {
    End();
    if (!window_) throw;
  }
}

void ClassicInstall::Refresh() {
  if (window_) window_->Show(face_);
}

// ---- load and the captions ----

// Load and first activation in one: the folder controls are filled before
// the upgrade variants apply, so that an upgrade into the old version's
// folder keeps that folder.
void ClassicInstall::Load() {
  Guarded(
      [&] {
        FillFolderControls();
        face_.restoreDefaults.visible = false;
        SetCaptionsAndOptions();
        Refresh();
      },
      true);
}

void ClassicInstall::FillFolderControls() {
  const bool known = !state_.DefaultBaseFolder.empty();
  const std::wstring base = known ? state_.DefaultBaseFolder : state_.SetupFolder;
  face_.drive.text = DriveOf(base);
  face_.folderList.text = base;
  face_.folderList.visible = true;
  face_.folderText.text = known ? state_.DefaultInstallFolder : base;
}

void ClassicInstall::SetCaptionsAndOptions() {
  const int base = state_.Language;
  const bool english = IsEnglish(base);
  face_.languageBase = base;
  face_.languageFont = UsesLanguageFont(base);
  face_.caption = state_.NAME + state_.VERSION + L" " + LanguageText(base, 2);
  face_.title.text = base == kLanguageRussian ? LanguageText(base, 3) + L" " + state_.NAME
                                              : state_.NAME + L" " + LanguageText(base, 3);
  face_.instructions.text =
      english ? L"Select the folder in which you wish to install " + state_.NAME +
                    L".  When you are ready, click the 'Install Now' button and " + state_.NAME +
                    L" will be installed."
              : LanguageText(base, 4);
  face_.driveLabel.text = LanguageText(base, 7);
  face_.folderLabel.text = LanguageText(base, 8);
  face_.selectedLabel.text = LanguageText(base, 9);
  face_.installNow.text = english ? L"Install\r\nNow!" : LanguageText(base, 10);
  face_.cancel.text = LanguageText(base, 11);
  face_.restoreDefaults.text = LanguageText(base, 15);
  face_.programs.text = LanguageText(base, 12);
  face_.startMenu.text = LanguageText(base, 13);
  face_.desktop.text = LanguageText(base, 14);
  face_.currentUser.text = LanguageText(base, 81);
  face_.allUsers.text = LanguageText(base, 82);
  PlaceControls();
  ApplyLanguageFont();
  ApplyCheckBoxes();
  ApplyUpgradeMode();
}

// The places of the design, moved once: everything below the instructions
// up 360 twips, the instructions 360 lower, the window 260 lower.
void ClassicInstall::PlaceControls() {
  const int up = kShift;
  const int label2Top = state_.Language == kLanguageSpanish ? 4560 : 4320;
  Set(face_.title, {120, 120, 8415, 495}, 15.75, true).darkBlue = true;
  Set(face_.instructions, {120, 600, 8415, 495 - up}, 9.75);
  Set(face_.frame, {120, 1200 - up, 6972, 3612}, 0);
  Set(face_.driveLabel, {240, 1680 - up, 1575, 375}, 9).rightAligned = true;
  Set(face_.drive, {2040, 1680 - up, 4932, 345}, 0);
  Set(face_.folderLabel, {240, 2280 - up, 1575, 375}, 9).rightAligned = true;
  Set(face_.folderList, {2040, 2160 - up, 4935, 1875}, 0);
  Set(face_.selectedLabel, {240, label2Top - up, 1575, 375}, 9.75).rightAligned = true;
  Set(face_.folderText, {2040, 4200 - up, 4935, 375}, 9.75).darkBlue = true;
  Set(face_.restoreDefaults, {7200, 1200 - up, 1452, 975}, 9.75);
  Set(face_.installNow, {7200, 2880 - up, 1452, 1212}, 12, true);
  Set(face_.cancel, {7200, 4200 - up, 1455, 612}, 9.75, true);
  face_.width = kDesignWidth;
  face_.height = kDesignHeight - kWindowReduction;
}

void ClassicInstall::ApplyLanguageFont() {
  if (!UsesLanguageFont(state_.Language)) return;
  const bool traditional = state_.Language == kLanguageChineseTraditional;
  face_.instructions.points = traditional ? 16 : 14;
  for (ClassicControl* label : {&face_.selectedLabel, &face_.driveLabel, &face_.folderLabel})
    label->points = traditional ? 14 : 12;
  face_.cancel.points = face_.restoreDefaults.points = 11;
}

// The link boxes: visible and ticked as the settings say, side by side from
// the left; taller when a caption needs two lines. The all-users or
// current-user box below them grows the window.
void ClassicInstall::ApplyCheckBoxes() {
  const int top = 4920 - kShift;
  const bool tall = face_.programs.text.size() > 22 || face_.startMenu.text.size() > 19 || face_.desktop.text.size() > 15;
  const struct {
    ClassicControl& box;
    TwipRect design;
    bool visible, checked;
  } boxes[] = {{face_.programs, {120, top, 2412, 372}, state_.PROGRAMSCHECKVISIBLE, state_.PROGRAMSCHECKVALUE},
               {face_.startMenu, {2640, top, 3012, 372}, state_.STARTMENUCHECKVISIBLE, state_.STARTMENUCHECKVALUE},
               {face_.desktop, {5760, top, 2812, 372}, state_.DESKTOPCHECKVISIBLE, state_.DESKTOPCHECKVALUE}};
  int visible = 0;
  for (const auto& b : boxes) visible += b.visible ? 1 : 0;
  int left = 120;
  for (const auto& b : boxes) {
    Set(b.box, b.design, UsesLanguageFont(state_.Language) ? 10 : 9);
    if (tall) b.box.place.height = kTallLinkBox;
    b.box.visible = b.visible;
    b.box.checked = b.checked;
    if (!b.visible || visible == 3) continue;
    b.box.place.left = left;
    left += b.box.place.width + 100;
  }
  const LinkLocationBox linkBox =
      LinkLocationBoxFor(state_.SHOWLINKCHANGEOPTION, state_.installScope, state_.LinkScope);
  for (ClassicControl* box : {&face_.allUsers, &face_.currentUser}) {
    Set(*box, {120, 5680 - 250 - kShift, 8415, 495}, UsesLanguageFont(state_.Language) ? 10 : 9);
    box->visible = false;
    box->checked = true;
  }
  face_.allUsers.visible = linkBox == LinkLocationBox::AllUsers;
  face_.currentUser.visible = linkBox == LinkLocationBox::CurrentUser;
  if (linkBox != LinkLocationBox::None) face_.height += kLinkBoxGrowth;
}

bool ClassicInstall::UpgradeFolderMode(long long mode) const {
  return IsUpgrade(state_) && state_.UPGRADEFOLDERMODE == mode;
}

// The folder controls as the upgrade allows them: mode 2 keeps the folder
// shown, mode 3 installs into the old version's folder.
void ClassicInstall::ApplyUpgradeMode() {
  if (!IsUpgrade(state_) || state_.UPGRADEFOLDERMODE < 1 || state_.UPGRADEFOLDERMODE > 3) return;
  face_.instructions.text = UpgradeInstructions(state_.Language, state_.UPGRADEFOLDERMODE, state_.OldName);
  if (state_.UPGRADEFOLDERMODE == 1) return;
  if (state_.UPGRADEFOLDERMODE == 3) {
    face_.drive.text = DriveOf(state_.OldVersionFolder);
    face_.folderList.text = face_.folderText.text = state_.OldVersionFolder;
    face_.restoreDefaults.visible = false;
  }
  face_.drive.enabled = face_.folderList.enabled = false;
  face_.folderText.locked = true;
}

// ---- the folder controls ----

void ClassicInstall::EditFolder(const std::wstring& text) {
  if (ended_ || installing_ || face_.folderText.locked) return;
  face_.folderText.text = text;
  FolderChanged();
  Refresh();
}

void ClassicInstall::ChooseFolder(const std::wstring& folder) {
  if (ended_ || installing_ || !face_.folderList.enabled) return;
  face_.folderList.text = folder;
  EditFolder(folder);
}

void ClassicInstall::ChooseDrive(const std::wstring& drive) {
  if (ended_ || installing_ || !face_.drive.enabled) return;
  face_.drive.text = drive;
  const std::wstring root = DriveOf(drive) + L"\\";
  if (DriveOf(drive).empty() || !services_.files.FolderExists(root)) {
    face_.folderList.visible = false;
    face_.folderText.text.clear();
    Refresh();
    notices_.ShowNotice(kNoDisk);
    return;
  }
  face_.folderList.visible = true;
  ChooseFolder(root);
}

// A folder other than the default: the package's notice and the per-user
// warning, once, on the first such edit (not at every keystroke); Restore
// Defaults offered.
void ClassicInstall::FolderChanged() {
  const std::wstring& text = face_.folderText.text;
  if (UpgradeFolderMode(3) || state_.DefaultInstallFolder.empty() || text.empty() ||
      EqualsNoCase(text, state_.DefaultInstallFolder))
    return;
  face_.restoreDefaults.visible = true;
  if (folderNoticesShown_) return;
  folderNoticesShown_ = true;
  Refresh();
  if (!state_.MSGONFOLDERCHANGE.empty()) notices_.ShowNotice(state_.MSGONFOLDERCHANGE);
  const std::wstring warning = PerUserFolderWarning(state_);
  if (!warning.empty()) notices_.ShowNotice(warning);
}

void ClassicInstall::Tick(ClassicBox box, bool checked) {
  if (ended_) return;
  ClassicControl* control = box == ClassicBox::Programs    ? &face_.programs
                            : box == ClassicBox::StartMenu ? &face_.startMenu
                            : box == ClassicBox::Desktop   ? &face_.desktop
                            : box == ClassicBox::AllUsers  ? &face_.allUsers
                                                           : &face_.currentUser;
  if (!control->visible) return;
  control->checked = checked;
  face_.restoreDefaults.visible = true;
  Refresh();
}

void ClassicInstall::RestoreDefaults() {
  if (ended_ || installing_) return;
  Guarded([&] {
    face_.drive.enabled = face_.folderList.enabled = true;
    face_.folderText.locked = false;
    FillFolderControls();
    SetCaptionsAndOptions();
    face_.focusDrive = face_.drive.enabled;
    face_.restoreDefaults.visible = false;
    Refresh();
    face_.focusDrive = false;
  });
}

// ---- Cancel and the close box ----

void ClassicInstall::Cancel() {
  if (ended_ || installing_) return;
  log_.DeleteLog();
  state_.ExitCode = exit_code::kCancelled;
  End();
}

// The close box cannot stop a running install half-way (nothing would undo
// it): it is ignored then, and is Cancel otherwise.
void ClassicInstall::Close() { Cancel(); }

// ---- Install Now ----

void ClassicInstall::InstallNow() {
  if (ended_ || installing_) return;
  installing_ = true;
  Guarded([&] { Install(); });
  installing_ = false;
}

void ClassicInstall::Install() {
  CheckAlreadyInstalled(state_, machine_, services_);
  if (!AgreedToDisclaimer()) return;
  if (!PrepareFolder()) return;
  if (StaysAfter([&] { CheckUpgradeFolder(state_); })) return;
  CopyLinkChoice();
  RunInstall();
}

// The disclaimer of the language, when the package has one: its file must be
// there in every mode; a Normal run shows it and goes on only on Install.
bool ClassicInstall::AgreedToDisclaimer() {
  const std::wstring path = DisclaimerFilePath(state_);
  if (path.empty() && state_.DisclaimerText.empty()) return true;
  if (!path.empty()) CheckDisclaimerFile(state_, services_);
  if (!window_) return true;
  const std::wstring text = path.empty() ? state_.DisclaimerText : ReadDisclaimerFile(services_, path);
  if (window_->ShowDisclaimer(DisclaimerFaceFor(state_, text, !path.empty())) == DisclaimerAnswer::Install)
    return true;
  log_.DeleteLog();
  state_.ExitCode = exit_code::kCancelled;
  End();
  return false;
}

// A check whose refusal leaves the user in the window to choose again; a run
// without a window cannot choose again, so there the refusal ends Setup.
bool ClassicInstall::StaysAfter(const std::function<void()>& check) {
  if (!window_) {
    check();
    return false;
  }
  try {
    check();
  } catch (const FatalCondition& refused) {
    notices_.ShowNotice(refused.text);
    return true;
  }
  return false;
}

// The folder chosen, completed, measured and made. False: the user stays in
// the window (or, without one, Setup has ended).
bool ClassicInstall::PrepareFolder() {
  const FolderChoice choice = ChooseFolderOnMachine(state_, machine_, face_.folderText.text);
  if (choice.refusal != FolderRefusal::None) {
    FatalCondition refused;
    refused.text = choice.notice;
    refused.exitCode = exit_code::kCritical;
    if (!window_) throw refused;
    notices_.ShowNotice(choice.notice);
    return false;
  }
  state_.InstallFolder = choice.folder;
  if (StaysAfter([&] { CheckDiskSpace(state_, machine_, services_); })) return false;
  return CreateFolderIfMissing(choice.folder);
}

// The default folder is made without asking, and so is every folder of a
// run without a window; the user is asked for any other.
bool ClassicInstall::CreateFolderIfMissing(const std::wstring& folder) {
  if (services_.files.FolderExists(folder)) return true;
  const bool isDefault = EqualsNoCase(folder, StripTrailingBackslash(state_.DefaultInstallFolder));
  if (window_ && !isDefault && !window_->AskCreateFolder()) return false;
  MakeInstallFolder(state_, services_);
  return true;
}

// The link boxes as the user left them are what the link phase reads.
void ClassicInstall::CopyLinkChoice() {
  if (face_.programs.visible) state_.PROGRAMSCHECKVALUE = face_.programs.checked;
  if (face_.startMenu.visible) state_.STARTMENUCHECKVALUE = face_.startMenu.checked;
  if (face_.desktop.visible) state_.DESKTOPCHECKVALUE = face_.desktop.checked;
}

void ClassicInstall::SwitchLinkLocations() {
  if (!state_.SHOWLINKCHANGEOPTION) return;
  if (state_.LinkScope == L"ALL" && face_.allUsers.visible && !face_.allUsers.checked)
    SwitchLinkScope(state_, machine_.system, LinkScopeDirection::ToCurrentUser);
  else if (state_.LinkScope == L"USER" && face_.currentUser.visible && !face_.currentUser.checked)
    SwitchLinkScope(state_, machine_.system, LinkScopeDirection::ToAllUsers);
}

void ClassicInstall::Pump() {
  if (window_) window_->ProcessMessages();
  else notices_.ProcessMessages();
}

void ClassicInstall::RunInstall() {
  state_.ExitCode = exit_code::kSuccess;  // a stopped attempt's code no longer holds
  face_.waitCursor = true;
  Refresh();
  InstallRun run(state_, machine_, services_, notices_, log_, [this] { Pump(); });
  InstallOutcome outcome;
  {
    InstallMessage message(state_, notices_);
    SwitchLinkLocations();
    outcome = run.Run();
  }
  face_.waitCursor = false;
  switch (outcome) {
    case InstallOutcome::Failed:
    case InstallOutcome::Cancelled:
      run.Report();
      return End();
    case InstallOutcome::OtherFolder:
      // In the window the user picks another folder, with the settings as the
      // file gives them; without one the run ends with 35.
      if (!window_) return End();
      if (initialLoad_) initialLoad_();
      FillFolderControls();
      face_.restoreDefaults.visible = false;
      SetCaptionsAndOptions();
      return Refresh();
    case InstallOutcome::Completed:
      break;
  }
  // No animation in this build, so no minimum display time either.
  run.RemoveRunFolder();
  FinishInstall();
}

// After the sequence nothing may undo the install any more: a log that
// cannot be kept is given up, and the install stands.
void ClassicInstall::FinishInstall() {
  try {
    log_.FinishLog();
  } catch (const std::exception&) {
  }
  Refresh();
  if (!window_) {
    FinishUnattended();
  } else if (!HasSwitch(state_.SwitchText, L"/NOINSTSUCCESSMSG") && state_.SHOWSUCCESSFUL) {
    ShowSuccessWindow();
  } else {
    // Nothing offered the program or the readme to the user: neither opens.
    state_.OpenProgramChecked = state_.OpenReadmeChecked = false;
    if (state_.REBOOT == 1) state_.ExitCode = exit_code::kRestartNeeded;
  }
  End();
}

// A restart due restarts Windows unless the command line forbids it (exit
// code 3010 then). Otherwise the program is to be opened unless "/NOAUTORUN"
// says not to; starting it is the programs-to-run module's work, which reads
// the wish from OpenProgramChecked once it exists.
void ClassicInstall::FinishUnattended() {
  state_.OpenReadmeChecked = false;
  state_.OpenProgramChecked = false;
  if (state_.REBOOT == 1) {
    if (HasSwitch(state_.SwitchText, L"/IU") || HasSwitch(state_.SwitchText, L"/NORESTART") ||
        !services_.os.Restart().accepted)
      state_.ExitCode = exit_code::kRestartNeeded;
    return;
  }
  state_.OpenProgramChecked = !state_.OPENPROGRAM.empty() && !HasSwitch(state_.SwitchText, L"/NOAUTORUN");
}

// The finish window. Its close box means "restart later", never a restart.
void ClassicInstall::ShowSuccessWindow() {
  const SuccessFace face = SuccessFaceFor(state_);
  if (FinishTitleFor(state_.Language, state_.NAME, state_.VERSION).russianSplitMissing)
    services_.log.Line(L" - Note: the success text of this language has no \"...\" for the program name");
  const SuccessAnswer answer = window_->ShowSuccess(face);
  if (!state_.MSGONSUCCESSEND.empty()) notices_.ShowNotice(state_.MSGONSUCCESSEND);
  if (face.restartLater.visible) {
    state_.OpenProgramChecked = state_.OpenReadmeChecked = false;
    if (answer.closed || answer.restartLater || !services_.os.Restart().accepted)
      state_.ExitCode = exit_code::kRestartNeeded;
    return;
  }
  // Starting the program and opening the readme belong to the programs-to-run
  // module, which reads these wishes.
  state_.OpenProgramChecked = face.openProgram.visible && answer.openProgram;
  state_.OpenReadmeChecked = face.readme.visible && answer.readme;
}

// ---- the dialogs' faces ----

DisclaimerFace DisclaimerFaceFor(const InstallerState& state, const std::wstring& text, bool fromFile) {
  const int base = state.Language;
  DisclaimerFace face;
  face.languageBase = base;
  face.languageFont = UsesLanguageFont(base);
  face.caption = state.NAME + state.VERSION + L" " + LanguageText(base, 25);
  ClassicControl& title = Set(face.title, {0, 120, 8535, 855}, 15.75, true);
  title.text = face.caption;
  title.darkBlue = title.underlined = true;
  // A long text scrolls; a short one reads better in the label unless the package asks for the box.
  const long long type = state.DisclaimerType;
  const bool scrolling = fromFile ? !(type == 0 && text.size() < 526) : text.size() > 525 ? type != 0 : type == 1;
  Set(face.textBox, {240, 960, 8052, 2052}, 9.75).visible = scrolling;
  Set(face.label, {240, 960, 8175, 2175}, 12).visible = !scrolling;
  (scrolling ? face.textBox : face.label).text = text;
  Set(face.agree, {3240, 3120, 5055, 375}, 9.75, true).text = LanguageText(base, 45);
  Set(face.disagree, {3240, 3720, 5055, 375}, 9.75, true).text = LanguageText(base, 46);
  Set(face.cancel, {360, 4320, 1815, 615}, 12, true).text = LanguageText(base, 11);
  const bool longName = base <= kLanguagePortuguese && state.NAME.size() > 15;
  Set(face.install, {3240, 4320, 4935, 615}, longName ? 14 : 12, true).text = LanguageText(base, 29);
  face.install.enabled = false;
  return face;
}

void SelectDisclaimerOption(DisclaimerFace& face, bool agree) {
  face.agree.checked = agree;
  face.disagree.checked = !agree;
  face.install.enabled = agree;
}

SuccessFace SuccessFaceFor(const InstallerState& state) {
  const int base = state.Language;
  SuccessFace face;
  face.languageBase = base;
  face.languageFont = UsesLanguageFont(base);
  face.caption = LanguageText(base, 30);
  Set(face.title, {240, 240, 5295, 855}, 11.25, true).text = FinishTitleFor(base, state.NAME, state.VERSION).text;
  Set(face.ok, {2220, 2280, 1455, 495}, 9.75).text = LanguageText(base, 33);
  const bool restart = state.REBOOT == 1;
  ClassicControl& program = Set(face.openProgram, {240, 1200, 5415, 375}, 9.75);
  program.text = OpenProgramCaption(base, state.NAME);
  program.visible = !restart && !state.OPENPROGRAM.empty();
  program.checked = state.OpenProgramChecked;
  ClassicControl& readme = Set(face.readme, {240, 1800, 5415, 375}, 9.75);
  readme.text = LanguageText(base, 63);
  readme.visible = !restart && !state.OPENREADME.empty();
  readme.checked = state.OpenReadmeChecked;
  Set(face.restartTitle, {240, 1080, 5415, 975}, 9.75).text = LanguageText(base, 47);
  Set(face.restartLater, {240, 1800, 5415, 375}, 9.75).text = LanguageText(base, 41);
  face.restartTitle.visible = face.restartLater.visible = restart;
  face.restartLater.checked = false;
  if (!restart && !program.visible && !readme.visible) {
    face.ok.place.top = program.place.top;
    face.height = 2580;
  }
  return face;
}

}  // namespace tovak
