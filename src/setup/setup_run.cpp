#include "setup/setup_run.h"

#include <string>

#include "core/dep_policy.h"
#include "core/language_text.h"
#include "core/numbered_error.h"
#include "engine/setup/setup_startup.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/system_library.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_machine.h"
#include "resource_ids.h"
#include "services/console_desktop_user.h"
#include "services/os_info_reboot.h"
#include "services/unicode_file.h"
#include "setup/install_message_window.h"
#include "setup/install_question_window.h"
#include "setup/notice_window.h"
#include "setup/setup_identity.h"
#include "setup/setup_windows32.h"
#include "setup/welcome_window.h"

#include <commctrl.h>

namespace tovak::setup {
namespace {

// The flat pictures from Windows 6.0 on, the glossy ones before.
DialogPictureIds DialogPicturesFor(const WindowsVersion& windows) {
  return windows.major >= 6 ? kSetupFlatPictures : kSetupGlossyPictures;
}

class WindowNotices final : public SetupNotices {
 public:
  WindowNotices(const InstallerState& state, const WindowsVersion& windows)
      : state_(state), pictures_(DialogPicturesFor(windows)) {}
  void ShowNotice(const std::wstring& text) override {
    NoticeRequest request;
    request.text = text;
    request.language = state_.Language;
    request.picture = pictures_.information;
    ShowNoticeWindow(request);
  }
  void ShowMessageBox(const std::wstring& text, const std::wstring& caption) override {
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
  }
  void ShowInformationBox(const std::wstring& text, const std::wstring& caption) override {
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
  }
  void ShowInstallMessage(const std::wstring& caption, const std::wstring& text) override {
    installMessage_.Show(caption, text);
  }
  void CloseInstallMessage() override { installMessage_.Close(); }
  bool AskClosePrograms(const CloseProgramsQuestion& question) override {
    return AskInstallQuestion(question, pictures_.question);
  }
  void ProcessMessages() override { InstallMessageWindow::ProcessPendingMessages(); }

 private:
  const InstallerState& state_;
  DialogPictureIds pictures_;
  InstallMessageWindow installMessage_;
};

// The window-side steps of the load: the common controls, and a Setup whose
// windows never look hung while it works.
void PrepareWindows() {
  platform::win32::InitCommonControlClasses(ICC_USEREX_CLASSES | ICC_STANDARD_CLASSES);
  using DisableGhostingFn = void(WINAPI*)();
  if (auto disable = platform::win32::SystemExport<DisableGhostingFn>(L"user32.dll", "DisableProcessWindowsGhosting")) disable();
}

// The visual style and the DEP policy, kept for the windows.
void RecordDisplayFacts(InstallerState& state, const OSInfoReboot& os, platform::System& system) {
  const WindowsVersion& windows = os.Version();
  if (windows.major > 5 || (windows.major == 5 && windows.minor >= 1)) state.ThemeActive = system.ThemeActive() ? 1 : 0;
  if (windows.major >= 5) {
    state.DepPolicyValue = system.DepPolicy();
    state.DepPolicy = DepPolicyState(state.DepPolicyValue);
  }
}

std::wstring UnknownErrorNumber(const std::exception& error) {
  auto* numbered = dynamic_cast<const NumberedError*>(&error);
  return std::to_wstring(numbered ? numbered->number() : 0);
}

// Removes what Setup left in the temp folders, gives back the desktop user's
// token, closes every file, shows the log when asked, and gives the exit code
// to end with.
int EndSetup(InstallerState& state, UnicodeFile& files, platform::System& system, ProgramLauncher& launcher,
             ConsoleDesktopUser& desktopUser) {
  DeleteSetupTemporaryFiles(files,
                            SetupTemporaryFiles(system.TempFolder(), state.UninstallerName, desktopUser.TempFolder()));
  desktopUser.Release();
  files.CloseFile(UnicodeFile::kAllSlots);
  bool showLog = HasSwitch(state.SwitchText, L"/SHOWLOG") || state.ShowLogAtEnd;
  if (showLog && !state.LogPath.empty()) {
    constexpr int kCsidlWindows = 0x24;
    StartInNormalWindow(launcher, system.SpecialFolder(kCsidlWindows) + L"\\notepad.exe", L"\"" + state.LogPath + L"\"",
                        false);
  }
  return state.ExitCode;
}

}  // namespace

int RunSetup() {
  platform::Win32Machine real;
  platform::System& system = real.system;
  UnicodeFile files(real.machine);
  files.SetDefaultCodePage(0);
  files.SetLongPathMode(true);
  PrepareWindows();
  OSInfoReboot os(system);
  os.Detect();
  Win64Redirection redirection(system);
  ProgramLauncher launcher(files, system, real.programStart, &real.processes);
  InstallerState state;
  RecordDisplayFacts(state, os, system);
  WindowNotices notices(state, os.Version());
  InstallLog log(state, real.machine, files, os);
  ConsoleDesktopUser desktopUser(real.accounts, real.processes, files, launcher);
  Services services{files, os, redirection, launcher, log, &desktopUser};
  SetupStartup startup(state, real.machine, services, notices, log, ReadSetupIdentity());
  Win32SetupWindows windows(state, DialogPicturesFor(os.Version()).question);
  startup.UseWindows(&windows);
  WelcomeWindow splash;
  bool initialLoad = false;
  try {
    SplashPlan plan = startup.Load();
    if (plan.visible) splash.ShowAndFade(plan.welcome, plan.name, plan.namePoints);
    initialLoad = true;
    startup.RunInitialLoad();
    splash.Close();
    startup.LaunchInstaller();
  } catch (const FatalCondition& fatal) {
    splash.Close();
    ReportFatal(state, fatal, notices, files, system.TempFolder());
  } catch (const SetupEnded&) {
  } catch (const std::exception& error) {
    splash.Close();
    FatalCondition fatal;
    if (initialLoad) {
      fatal.text = L"An unknown error occurred in the initial loading of Setup. The program cannot be installed. "
                   L"Error #" + UnknownErrorNumber(error) + L".";
      fatal.exitCode = exit_code::kCritical;
    } else {
      fatal.text = L"ERROR: An unknown serious error occurred which prevents Setup from launching.  This program "
                   L"cannot be installed on your computer. Error #: " + UnknownErrorNumber(error) + L".";
      fatal.exitCode = exit_code::kLaunchError;
    }
    ReportFatal(state, fatal, notices, files, system.TempFolder());
  }
  return EndSetup(state, files, system, launcher, desktopUser);
}

}  // namespace tovak::setup
