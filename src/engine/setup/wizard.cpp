/*
 * Drives the graphical install wizard through its screens: the folder screen, an information
 * screen that has to be agreed to when there is text for it, the progress screen and the finish
 * screen. Every change edits face_, the description of all controls, and Refresh hands all of it
 * to the window, so the screens' rules live here rather than in the window. User actions come in
 * through the public methods, which check which_, busy_, ended_ and run_ first and wrap their work
 * in Guarded, so a stopping condition is reported once and ends the wizard. Next leads to Install,
 * which prepares the folder, runs the install with Step as its progress callback, and then shows
 * the finish screen or ends.
 */
#include "engine/setup/wizard.h"

#include <exception>

#include "core/command_line.h"
#include "core/language_text.h"
#include "core/paths.h"
#include "core/text_case.h"
#include "core/text_codec.h"
#include "core/text_helpers.h"
#include "core/wizard_check_boxes.h"
#include "core/wizard_folder_label.h"
#include "core/wizard_install_folder.h"
#include "core/wizard_progress.h"
#include "core/wizard_texts.h"
#include "engine/install/links.h"
#include "engine/setup/disclaimer_text.h"
#include "engine/setup/install_checks.h"
#include "engine/setup/install_folder_choice.h"
#include "engine/setup/setup_startup.h"

namespace tovak {
namespace {

// Where the texts of the screens stand, in twips of the window as designed
// (scale 0); the larger layout moves them down and widens them with the panel.
struct DesignPlace {
  // Top and height in twips; the left edge and width come from the geometry of the chosen scale in
  // Placed.
  int top, height;
};
// The tops are for the designed window height of 5340 twips that Placed scales from; for example
// kFolder at 1620 sits 1620 twips down at scale 0.
constexpr DesignPlace kTitle{240, 735}, kInstructions{1080, 495}, kFolder{1620, 255}, kChange{1935, 255},
    kMoreInstructions{2400, 495}, kInfoText{960, 1815}, kAgree{2865, 255}, kDisagree{3180, 255},
    kRestartTitle{1200, 975}, kReboot{2400, 255}, kOpenProgram{1320, 255}, kReadme{1680, 255};

}  // namespace

// initialLoad_ reloads the settings from the definition file; RunInstall calls it before another
// attempt, and it may be empty.
Wizard::Wizard(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices,
               InstallLog& log, WizardWindow& window, WizardScreenSize screen, std::function<void()> initialLoad)
    : state_(state),
      machine_(machine),
      services_(services),
      notices_(notices),
      log_(log),
      window_(window),
      screen_(screen),
      initialLoad_(std::move(initialLoad)) {}

Wizard::~Wizard() = default;

// Every action ends here: a condition that ends Setup is reported and the
// wizard ends; so does an error nobody expected (as the install's own error).
template <typename Action>
void Wizard::Guarded(Action action) {
  // Once End has run, nothing more happens, so a late click or a queued message cannot restart
  // work.
  if (ended_) return;
  try {
    action();
  } catch (const FatalCondition& fatal) {
    // The condition's own text and exit code are reported, then the wizard ends.
    ReportFatal(state_, fatal, notices_, services_.files, machine_.system.TempFolder());
    End();
  } catch (const SetupEnded&) {
    End();
  } catch (const std::exception&) {
    // Any other exception is reported as the install's own error in the current language.
    ReportFatal(state_, InstallError(state_.Language), notices_, services_.files, machine_.system.TempFolder());
    End();
  }
}

void Wizard::End() {
  ended_ = true;
  // Clears the taskbar progress so the button does not keep showing a half-full bar after the
  // wizard ends.
  window_.SetTaskbarProgress(0, 0);
}

// ---- load and the folder screen ----

void Wizard::Load() {
  Guarded([&] {
    const WindowsVersion& windows = services_.os.Version();
    // WizardLook, when set, takes precedence over GUITYPE.
    const std::wstring guiType = state_.WizardLook.empty() ? state_.GUITYPE : state_.WizardLook;
    choice_ = WizardStyleAtLoad(ResolveWizardStyle(guiType, windows.major, windows.minor), windows.major,
                                windows.minor, false);
    // No animation control in this build: the progress indicator shows the install.
    state_.AnimationOff = true;
    // The classic bar is used when it is forced, before Windows 6 (Vista), or when no theme is
    // active; the classic bar has no percent text.
    face_.classicProgress = state_.FORCEOLDPROGRESSBAR || windows.major < 6 || state_.ThemeActive != 1;
    face_.languageBase = state_.Language;
    face_.pictures = WizardPicturesFor(choice_, BesideFolder(state_.SourceFolder, state_.WIZARDLEFTIMAGE),
                                       BesideFolder(state_.SourceFolder, state_.WIZARDSMALLIMAGE));
    face_.buttons = WizardButtonsFor(choice_);
    // The folder label starts at the default folder; Change may replace it later.
    SetLabelFolder(state_.DefaultInstallFolder);
    // This check may throw, and Guarded then reports it and ends the wizard before any screen is
    // shown.
    CheckAlreadyInstalled(state_, machine_, services_);
    ShowFolderScreen();
  });
}

// Chosen again on each folder screen from the requested scale, the screen size and which link
// boxes show; the geometry, the boldness of the agreement options and the picture resampling all
// follow from the chosen scale.
void Wizard::SettleScale() {
  const WindowsVersion& windows = services_.os.Version();
  ScaleRequest request;
  request.requested = state_.HIRESOLUTIONSCALE;
  request.screenWidth = screen_.width;
  request.screenHeight = screen_.height;
  request.windowsMajor = windows.major;
  request.linkLocationBoxShown =
      LinkLocationBoxFor(state_.SHOWLINKCHANGEOPTION, state_.installScope, state_.LinkScope) != LinkLocationBox::None;
  request.programsVisible = state_.PROGRAMSCHECKVISIBLE;
  request.startMenuVisible = state_.STARTMENUCHECKVISIBLE;
  request.desktopVisible = state_.DESKTOPCHECKVISIBLE;
  const ScaleDecision decision = SettleLayoutScale(request);
  face_.scale = decision.scale;
  // Writing this into state_ hides the box in ApplyCheckBoxes as well, and the value stays set for
  // the rest of the run.
  if (decision.hideProgramsBox) state_.PROGRAMSCHECKVISIBLE = false;
  face_.agree.bold = face_.disagree.bold = !decision.agreeOptionsLoseBold;
  // The second argument is true from Windows 6.1 (7) on, the same test used for the buttons and
  // the taskbar.
  face_.geometry = WizardGeometryFor(face_.scale, windows.major > 6 || (windows.major == 6 && windows.minor >= 1));
  face_.resampleLeftPicture =
      ResampleLeftPicture(choice_, face_.scale, !state_.WIZARDLEFTIMAGE.empty(), windows.major);
}

// The folder screen as after load, Back, and every refusal (ResetObjectsToFirstScreen).
void Wizard::ShowFolderScreen() {
  which_ = Screen::Folder;
  SettleScale();
  for (WizardControl* hidden : {&face_.infoText, &face_.agree, &face_.disagree, &face_.progress, &face_.percent,
                                &face_.restartTitle, &face_.reboot, &face_.openProgram, &face_.readme})
    hidden->visible = false;
  // Agreement is reset to "disagree", so a later information screen opens locked.
  face_.agree.checked = false;
  face_.disagree.checked = true;
  // The folder screen never needs agreement; only the information screen sets this again.
  nextLocked_ = false;
  face_.progressValue = 0;
  face_.waitCursor = false;
  for (WizardControl* shown : {&face_.title, &face_.instructions, &face_.folder, &face_.change, &face_.moreInstructions})
    shown->visible = true;
  ApplyCaptions();
  ApplyCheckBoxes();
  ApplyButtons(WizardScreen::Folder);
  face_.next.enabled = true;
  face_.focusNext = true;
  Refresh();
}

// Places a text control of the panel at its designed height, moved for the larger layout.
static WizardControl& Placed(WizardControl& control, DesignPlace place, const WizardFace& face) {
  const WizardGeometry& g = face.geometry;
  const int designedHeight = 5340;
  // Only the top is scaled: at a windowHeight of 6000, kFolder's 1620 becomes 1620*6000/5340 =
  // 1820 in integer division, while the height stays 255.
  const int top = face.scale == 0 ? place.top : place.top * g.windowHeight / designedHeight;
  // The width runs from the controls' left edge to 240 twips short of the panel's right edge.
  control.place = {g.controlsLeft, top, g.panel.left + g.panel.width - g.controlsLeft - 240, place.height};
  // Zero leaves the window's default point size.
  control.points = UsesLargeTexts(face.scale) ? kLargeTextPoints : 0;
  return control;
}

void Wizard::ApplyCaptions() {
  const WizardCaptions c = WizardCaptionsFor(state_, choice_.style);
  face_.caption = c.window;
  Placed(face_.title, kTitle, face_).text = c.mainTitle;
  // The title stops short of the small picture at the panel's upper right.
  face_.title.place.width = face_.geometry.smallPicture.left - 120 - face_.geometry.controlsLeft;
  face_.title.points = c.mainTitleAt12Points ? 12 : 14;
  face_.title.bold = true;
  Placed(face_.instructions, kInstructions, face_).text = c.mainInstructions;
  // A long title (the finish screen's) takes a third line where the instructions would stand.
  face_.title.place.height = face_.instructions.place.top - face_.title.place.top - 60;
  Placed(face_.moreInstructions, kMoreInstructions, face_).text = c.moreInstructions;
  Placed(face_.change, kChange, face_).text = c.changeLink;
  // The change link shows only on the folder screen, and only when the captions do not hide it.
  face_.change.visible = which_ == Screen::Folder && !c.changeHidden;
  // Some captions bring their own folder label, which replaces the chosen folder in the text.
  if (c.folderLabel) SetLabelFolder(*c.folderLabel);
  // The folder text is taken from realCaption_, shortened to fit the label for the language and
  // scale.
  Placed(face_.folder, kFolder, face_).text = MakeSureLocLabelFits(realCaption_, state_.Language, face_.scale);
  face_.folder.bold = true;
  face_.programs.text = c.programs;
  face_.startMenu.text = c.startMenu;
  face_.desktop.text = c.desktop;
  face_.allUsers.text = c.allUsers;
  face_.currentUser.text = c.currentUser;
  Placed(face_.agree, kAgree, face_).text = c.agree;
  Placed(face_.disagree, kDisagree, face_).text = c.disagree;
  Placed(face_.restartTitle, kRestartTitle, face_).text = c.restart;
  Placed(face_.reboot, kReboot, face_).text = c.reboot;
  Placed(face_.readme, kReadme, face_).text = c.readme;
  Placed(face_.openProgram, kOpenProgram, face_).text = OpenProgramCaption(state_.Language, state_.NAME);
  // The information text keeps its own text; only its place is set here.
  Placed(face_.infoText, kInfoText, face_);
}

void Wizard::ApplyCheckBoxes() {
  CheckBoxRequest request;
  request.programs = state_.PROGRAMSCHECKVISIBLE;
  request.startMenu = state_.STARTMENUCHECKVISIBLE;
  request.desktop = state_.DESKTOPCHECKVISIBLE;
  request.linkBox = LinkLocationBoxFor(state_.SHOWLINKCHANGEOPTION, state_.installScope, state_.LinkScope);
  request.scale = face_.scale;
  request.languageBase = state_.Language;
  const CheckBoxLayout layout = CheckBoxLayoutFor(request);
  const struct {
    WizardControl& control;
    const CheckBoxPlace& place;
    bool initial;
  } boxes[] = {{face_.programs, layout.programs, state_.PROGRAMSCHECKVALUE},
               {face_.startMenu, layout.startMenu, state_.STARTMENUCHECKVALUE},
               {face_.desktop, layout.desktop, state_.DESKTOPCHECKVALUE},
               {face_.allUsers, layout.allUsers, true},
               {face_.currentUser, layout.currentUser, true}};
  for (const auto& box : boxes) {
    const bool wasVisible = box.control.visible;
    box.control.visible = box.place.visible;
    if (!box.place.visible) continue;
    box.control.place = {face_.geometry.controlsLeft, box.place.top,
                         face_.geometry.panel.left + face_.geometry.panel.width - face_.geometry.controlsLeft - 240,
                         box.place.height ? box.place.height : 255};
    box.control.points = UsesLargeTexts(face_.scale) ? kLargeTextPoints : 0;
    // The starting value is set only when a box newly appears on the folder screen before any
    // progress, so ticks survive a redraw. After Back from the information screen the boxes were
    // hidden, so they come back with the values Next copied into the state.
    if (!wasVisible && which_ == Screen::Folder && face_.progressValue == 0) box.control.checked = box.initial;
  }
}

void Wizard::ApplyButtons(WizardScreen screen) {
  const WindowsVersion& windows = services_.os.Version();
  // The two "second set" button kinds use their own row placement; all others use the standard
  // row.
  const bool secondSet = face_.buttons == WizardButtons::SecondSetPictures || face_.buttons == WizardButtons::SecondSetText;
  const WizardButtonRow row =
      secondSet ? SecondButtonSetOn(screen, face_.scale, state_.Language,
                                    windows.major > 6 || (windows.major == 6 && windows.minor >= 1))
                : StandardButtonsOn(screen, face_.scale);
  const WizardButtonCaptions captions = WizardButtonCaptionsFor(choice_, state_.Language);
  const int top = secondSet ? face_.geometry.secondSetTop : face_.geometry.standardButtonsTop;
  const struct {
    WizardControl& control;
    const ButtonPlace& place;
    const std::wstring& text;
  } buttons[] = {{face_.cancel, row.cancel, captions.cancel},
                 {face_.back, row.back, captions.back},
                 {face_.next, row.next, captions.next},
                 {face_.ok, row.ok, captions.ok}};
  for (const auto& b : buttons) {
    b.control.visible = b.place.visible;
    b.control.text = b.text;
    b.control.place = b.place.place;
    // Standard buttons all get the same 1215 by 375 size on the common button top; only their left
    // edge comes from the row.
    if (!secondSet) b.control.place = {b.place.place.left, top, 1215, 375};
    b.control.points = b.place.points;
  }
}

// realCaption_ is what PrepareFolder installs to, not just what the label shows.
void Wizard::SetLabelFolder(const std::wstring& folder) { realCaption_ = folder; }

void Wizard::Refresh() { window_.Show(face_); }

// ---- the user's actions ----

void Wizard::Tick(WizardBox box, bool checked) {
  // A box with no control in BoxControl is ignored.
  if (WizardControl* control = BoxControl(box)) control->checked = checked;
}

WizardControl* Wizard::BoxControl(WizardBox box) {
  switch (box) {
    case WizardBox::Programs: return &face_.programs;
    case WizardBox::StartMenu: return &face_.startMenu;
    case WizardBox::Desktop: return &face_.desktop;
    case WizardBox::AllUsers: return &face_.allUsers;
    case WizardBox::CurrentUser: return &face_.currentUser;
    case WizardBox::Reboot: return &face_.reboot;
    case WizardBox::OpenProgram: return &face_.openProgram;
    case WizardBox::Readme: return &face_.readme;
  }
  // Reached only for a value no case handles.
  return nullptr;
}

void Wizard::Agree() {
  // Agreement matters only while the information screen shows.
  if (which_ != Screen::Information) return;
  face_.agree.checked = true;
  face_.disagree.checked = false;
  // nextLocked_ is what stops Next; the enabled state of the button only changes for styles that
  // disable Next until agreement.
  nextLocked_ = false;
  if (NextDisabledUntilAgreement(choice_)) {
    face_.next.enabled = true;
    face_.focusNext = true;
  }
  Refresh();
}

void Wizard::Disagree() {
  if (which_ != Screen::Information) return;
  face_.agree.checked = false;
  face_.disagree.checked = true;
  // In styles that leave Next enabled, the button still looks active, but Next returns without
  // doing anything while this is set.
  nextLocked_ = true;
  if (NextDisabledUntilAgreement(choice_)) face_.next.enabled = false;
  Refresh();
}

void Wizard::Back() {
  // Back leads only from the information screen, and never during an install.
  if (busy_ || ended_ || which_ != Screen::Information) return;
  Guarded([&] { ShowFolderScreen(); });
}

void Wizard::Next() {
  // The install drives the window's message loop through Step, so clicks can arrive while Next is
  // still running; busy_ makes such a second Next do nothing.
  if (busy_ || ended_ || nextLocked_) return;
  if (which_ != Screen::Folder && which_ != Screen::Information) return;
  busy_ = true;
  Guarded([&] {
    // Copied before anything else, so both the information screen (and Back from it) and the
    // install see the user's ticks.
    CopyLinkChoice();
    const std::wstring info = InformationText();
    // From the folder screen, any information text comes first; from the information screen, or
    // when there is no text, Next installs.
    if (which_ == Screen::Folder && !info.empty()) {
      ShowInformationScreen(info);
      return;
    }
    Install();
  });
  // Reset after Guarded, which catches everything, so this line is always reached.
  busy_ = false;
}

// The link boxes as the user left them are what the link phase reads.
void Wizard::CopyLinkChoice() {
  if (face_.programs.visible) state_.PROGRAMSCHECKVALUE = face_.programs.checked;
  if (face_.startMenu.visible) state_.STARTMENUCHECKVALUE = face_.startMenu.checked;
  if (face_.desktop.visible) state_.DESKTOPCHECKVALUE = face_.desktop.checked;
}

// The information text of the language: its file (or the DEFAULT one) beside
// Setup, else the text of the definition file. A named file that is missing
// or unreadable ends Setup (exit code 26).
std::wstring Wizard::InformationText() {
  const std::wstring path = DisclaimerFilePath(state_);
  // An empty path means no file is named, so the text comes from the definition file.
  if (path.empty()) return state_.DisclaimerText;
  // Throws the FatalCondition for a missing or unreadable file, and Guarded then ends the wizard.
  CheckDisclaimerFile(state_, services_);
  return ReadDisclaimerFile(services_, path);
}

void Wizard::ShowInformationScreen(const std::wstring& text) {
  which_ = Screen::Information;
  for (WizardControl* hidden : {&face_.change, &face_.instructions, &face_.folder, &face_.moreInstructions,
                                &face_.programs, &face_.startMenu, &face_.desktop, &face_.allUsers, &face_.currentUser})
    hidden->visible = false;
  ApplyButtons(WizardScreen::Information);
  // Opening with "disagree" ticked (the folder screen's reset) locks Next until Agree.
  nextLocked_ = !face_.agree.checked;
  face_.next.enabled = !(NextDisabledUntilAgreement(choice_) && nextLocked_);
  face_.title.text = InformationTitle(state_.Language, state_.NAME, state_.VERSION);
  face_.infoText.text = text;
  for (WizardControl* shown : {&face_.infoText, &face_.agree, &face_.disagree}) shown->visible = true;
  face_.focusNext = false;
  // Wizard1 keeps focus off both buttons; the other styles put the focus on "disagree".
  face_.focusDisagree = choice_.style != WizardStyle::Wizard1;
  Refresh();
  // Focus is a one-time request: cleared after this Refresh so later refreshes do not move it
  // again.
  face_.focusDisagree = false;
}

// ---- the install (Next on the last screen before it) ----

void Wizard::Install() {
  // The progress screen shows before the folder checks, so refusals appear over it and then go
  // back to the folder screen.
  ShowProgressScreen();
  if (!PrepareFolder()) return ShowFolderScreen();
  // Cancel can still come through the close box and reaches Cancel, which hands it to the running
  // install.
  face_.cancel.visible = false;  // from here the close box is the only way to cancel
  try {
    CheckUpgradeFolder(state_);
  } catch (const FatalCondition& refused) {
    notices_.ShowNotice(refused.text);
    return ShowFolderScreen();
  }
  face_.waitCursor = true;
  face_.progress.visible = true;
  face_.progress.place = face_.geometry.progress;
  // Only the themed bar shows a percent text.
  face_.percent.visible = !face_.classicProgress;
  face_.percent.place = {face_.geometry.progressPercentLeft, face_.geometry.progress.top, 600,
                         face_.geometry.progress.height};
  face_.title.text = ProgressTitle(state_.Language, state_.NAME);
  Refresh();
  if (state_.SHOWLINKCHANGEOPTION) {
    // Unticking the option for the scope the package uses moves the shortcuts to the other scope:
    // ALL becomes the current user, USER becomes all users.
    if (state_.LinkScope == L"ALL" && face_.allUsers.visible && !face_.allUsers.checked)
      SwitchLinkScope(state_, machine_.system, LinkScopeDirection::ToCurrentUser);
    else if (state_.LinkScope == L"USER" && face_.currentUser.visible && !face_.currentUser.checked)
      SwitchLinkScope(state_, machine_.system, LinkScopeDirection::ToAllUsers);
  }
  RunInstall();
}

// Steps 5 to 9 of Next: the progress screen's buttons, then the folder checked,
// completed, measured and made. False: back to the folder screen.
void Wizard::ShowProgressScreen() {
  which_ = Screen::Progress;
  for (WizardControl* hidden : {&face_.change, &face_.instructions, &face_.folder, &face_.moreInstructions,
                                &face_.programs, &face_.startMenu, &face_.desktop, &face_.allUsers,
                                &face_.currentUser, &face_.infoText, &face_.agree, &face_.disagree})
    hidden->visible = false;
  ApplyButtons(WizardScreen::Progress);
  Refresh();
}

bool Wizard::PrepareFolder() {
  const FolderChoice choice = ChooseFolderOnMachine(state_, machine_, realCaption_);
  if (choice.refusal != FolderRefusal::None) {
    notices_.ShowNotice(choice.notice);
    return false;
  }
  state_.InstallFolder = choice.folder;
  try {
    CheckDiskSpace(state_, machine_, services_);
  } catch (const FatalCondition& refused) {
    notices_.ShowNotice(refused.text);
    return false;
  }
  return CreateFolderIfMissing(choice.folder);
}

// The default folder is made without asking, as is one the user agreed to
// while choosing it; any other missing folder is made only on Yes.
bool Wizard::CreateFolderIfMissing(const std::wstring& folder) {
  if (services_.files.FolderExists(folder)) return true;
  const bool isDefault = EqualsNoCase(folder, StripTrailingBackslash(state_.DefaultInstallFolder));
  if (!isDefault && !folderAgreed_ && !window_.AskCreateFolder()) return false;
  MakeInstallFolder(state_, services_);
  return true;
}

void Wizard::RunInstall() {
  // Cleared so an attempt that went back to the folder screen does not leave its code on a later
  // success.
  state_.ExitCode = exit_code::kSuccess;  // a stopped attempt's code no longer holds
  const uint64_t started = machine_.system.TickCount();
  // Each install step calls Step, which moves the bar and handles the window's messages.
  InstallRun run(state_, machine_, services_, notices_, log_, [this] { Step(); });
  struct Running {
    InstallRun*& slot;
    ~Running() { slot = nullptr; }
  } running{run_ = &run};
  const InstallOutcome outcome = run.Run();
  switch (outcome) {
    case InstallOutcome::Failed:
    case InstallOutcome::Cancelled:
      // The run reports its own failure or cancellation before the wizard ends.
      run.Report();
      return End();
    // The install asked for another folder: the settings are reloaded and the user starts again at
    // the folder screen.
    case InstallOutcome::OtherFolder:
      // The settings as the file gives them, for the next attempt.
      if (initialLoad_) initialLoad_();
      return ShowFolderScreen();
    case InstallOutcome::Completed:
      break;
  }
  // Elapsed milliseconds as seconds: 2500 ticks gives 2.5.
  WaitMinimum((machine_.system.TickCount() - started) / 1000.0);
  // The run folder is removed only once the minimum display time has passed.
  run.RemoveRunFolder();
  FinishInstall();
}

// After the sequence, nothing may undo the install any more: what fails here
// is logged, and the install stands.
void Wizard::FinishInstall() {
  face_.progress.visible = face_.percent.visible = false;
  face_.progressValue = 0;
  face_.waitCursor = false;
  window_.SetTaskbarProgress(0, 0);
  try {
    log_.FinishLog();
  } catch (const std::exception&) {
    // the log could not be kept; the install is complete all the same
  }
  // The switch or a SHOWSUCCESSFUL that is off skips the finish screen, but a needed restart still
  // sets the restart exit code.
  if (HasSwitch(state_.SwitchText, L"/NOINSTSUCCESSMSG") || !state_.SHOWSUCCESSFUL) {
    if (state_.REBOOT == 1) state_.ExitCode = exit_code::kRestartNeeded;
    return End();
  }
  ShowFinishScreen();
}

void Wizard::WaitMinimum(double seconds) {
  // MinimumDisplayTime decides from the time the install took whether to hold the window, and
  // whether to show one more step before closing.
  const MinimumDisplay wait = MinimumDisplayTime(seconds, state_.AnimationOff, state_.SHOWPROGRESSBAR);
  if (wait.waitMs > 0) window_.Wait(wait.waitMs);
  if (!wait.extraStep) return;
  Step();
  if (wait.afterStepMs > 0) window_.Wait(wait.afterStepMs);
}

// One step of the progress indicator (UpdateProgBar), mirrored on the
// taskbar button; then the window handles what the user did meanwhile.
void Wizard::Step() {
  if (state_.SHOWPROGRESSBAR) {
    if (face_.classicProgress) {
      classic_ = ClassicProgressStep(classic_);
      face_.progressValue = classic_.value;
    } else {
      // The themed bar moves toward progressMax by ThemedProgressStep; the classic bar keeps its
      // own step state in classic_.
      face_.progressValue = ThemedProgressStep(face_.progressValue, face_.progressMax);
    }
    face_.percent.text = ProgressPercentText(face_.progressValue, face_.progressMax);
    const WindowsVersion& windows = services_.os.Version();
    // Taskbar progress exists only from Windows 6.1 (7) on.
    if (state_.SHOWTASKPROGRESSBAR && (windows.major > 6 || (windows.major == 6 && windows.minor >= 1)))
      window_.SetTaskbarProgress(face_.progressValue, face_.progressMax);
    Refresh();
  }
  // Runs even when the bar is hidden, so the window stays responsive and a Cancel can reach run_
  // during the install.
  window_.ProcessMessages();
}

// ---- the finish screen ----

void Wizard::ShowFinishScreen() {
  which_ = Screen::Finish;
  ApplyButtons(WizardScreen::Finish);
  const FinishTitle title = FinishTitleFor(state_.Language, state_.NAME, state_.VERSION);
  // Such a text is logged and then used as it is.
  if (title.russianSplitMissing)
    services_.log.Line(L" - Note: the success text of this language has no \"...\" for the program name");
  face_.title.text = title.text;
  const bool restart = state_.REBOOT == 1;
  // A pending restart hides the open-program and readme choices; the restart box starts unticked,
  // meaning restart now.
  face_.restartTitle.visible = face_.reboot.visible = restart;
  face_.reboot.checked = false;
  face_.openProgram.visible = !restart && !state_.OPENPROGRAM.empty();
  face_.openProgram.checked = state_.OpenProgramChecked;
  face_.readme.visible = !restart && !state_.OPENREADME.empty();
  face_.readme.checked = state_.OpenReadmeChecked;
  face_.focusNext = false;
  Refresh();
}

void Wizard::Ok() {
  // finishPressed_ makes a second OK do nothing.
  if (ended_ || which_ != Screen::Finish || finishPressed_) return;
  Guarded([&] {
    if (!state_.MSGONSUCCESSEND.empty()) notices_.ShowNotice(state_.MSGONSUCCESSEND);
    if (face_.reboot.visible) {
      // Unticked "restart later": restart now; ticked: the restart is pending.
      if (face_.reboot.checked || !services_.os.Restart().accepted) state_.ExitCode = exit_code::kRestartNeeded;
      return End();
    }
    // Choices are copied only from boxes that were shown, so hidden ones keep the values from the
    // definition.
    if (face_.openProgram.visible) state_.OpenProgramChecked = face_.openProgram.checked;
    if (face_.readme.visible) state_.OpenReadmeChecked = face_.readme.checked;
    finishPressed_ = true;
    face_.ok.enabled = false;
    Refresh();
    End();
  });
}

// ---- Change and Cancel ----

void Wizard::Change() {
  if (busy_ || ended_ || which_ != Screen::Folder || !face_.change.visible) return;
  Guarded([&] {
    if (!state_.MSGONFOLDERCHANGE.empty()) notices_.ShowNotice(state_.MSGONFOLDERCHANGE);
    const std::wstring warning = PerUserFolderWarning(state_);
    if (!warning.empty()) notices_.ShowNotice(warning);
    const std::optional<std::wstring> chosen = window_.BrowseFolder(state_.DefaultBaseFolder);
    // No value means the browse was cancelled, and the label stays as it was.
    if (!chosen) return;
    // An empty choice goes back to the default folder, which is made without asking.
    if (chosen->empty()) {
      SetLabelFolder(state_.DefaultInstallFolder);
      folderAgreed_ = false;
    } else {
      // A folder that neither exists nor equals the default (trailing backslashes ignored, any
      // case) must be agreed to now. folderAgreed_ then stops CreateFolderIfMissing from asking
      // again.
      const bool missing = !services_.files.FolderExists(*chosen) &&
                           !EqualsNoCase(StripTrailingBackslash(*chosen), StripTrailingBackslash(state_.DefaultInstallFolder));
      if (missing && !window_.AskCreateFolder()) return;
      folderAgreed_ = missing;
      SetLabelFolder(*chosen);
    }
    ApplyCaptions();
    Refresh();
  });
}

// Cancel and the close box. During the install the run carries the cancel
// out where the install allows it (and sets the exit code then); a click it
// cannot carry out changes nothing. Before the install Setup ends with 22;
// on the finish screen the install stands.
void Wizard::Cancel() {
  if (ended_) return;
  // While an install runs, the cancel is the run's decision; busy_ is not checked first, because
  // it is set for the whole install.
  if (run_) {
    if (run_->RequestCancel()) {
      face_.cancel.visible = face_.cancel.enabled = false;
      Refresh();
    }
    return;
  }
  // Cancel does nothing while Next is still working before the run exists.
  if (busy_) return;
  if (which_ == Screen::Finish) {
    // On the finish screen the install stands: the code is success, or restart-needed when the
    // restart choice is showing.
    state_.ExitCode = face_.reboot.visible ? exit_code::kRestartNeeded : exit_code::kSuccess;
  } else {
    state_.ExitCode = exit_code::kCancelled;
  }
  End();
}

}  // namespace tovak
