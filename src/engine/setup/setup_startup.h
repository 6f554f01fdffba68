// Setup's start-up, from the first check of Windows to the first window: the
// load of the welcome splash (command line, definition file, first settings
// pass, the splash's own decisions), the initial load (the checks of Windows,
// rights and machine, the full settings pass, the default install folder) and
// the launch of the installer. Every step that ends Setup throws: a
// FatalCondition for the fatal-condition convention, SetupEnded for an end
// with the exit code as it stands.
#pragma once

#include <string>

#include "core/definition_file.h"
#include "core/installer_state.h"
#include "engine/install/install_log.h"
#include "engine/setup/setup_exit.h"
#include "platform/machine.h"
#include "services/services.h"

namespace tovak {

struct SetupEnded {};

// Setup.exe's own path and version resource.
struct SetupIdentity {
  std::wstring folder, baseName;
  int major = 0, minor = 0, revision = 0;
  std::wstring fileDescription, comments, comments2;
};

// The welcome splash: shown (then faded, then the initial load follows after
// its timers), or not shown (the initial load follows at once).
struct SplashPlan {
  bool visible = false;
  std::wstring welcome, name;
  int namePoints = 24;
};

// The application's title from the version resource's description; empty
// keeps the built-in title.
std::wstring ApplicationTitle(const std::wstring& fileDescription);
// Setup's own starts (the animation helper, Notepad with a log): `program`,
// a full path, with `arguments` in a normal window from the program's folder.
void StartInNormalWindow(ProgramLauncher& launcher, const std::wstring& program, const std::wstring& arguments,
                         bool wait);
// "major.minor", or the version written in the Comments strings when the
// version resource gives major 0.
std::wstring SetupVersionText(const SetupIdentity& identity);

class SetupWindows;

class SetupStartup {
 public:
  SetupStartup(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices,
               InstallLog& log, SetupIdentity identity);

  // The program's install windows; none (the tests' unattended runs): a
  // Normal run that needs one ends with exit code 28.
  void UseWindows(SetupWindows* windows) { windows_ = windows; }

  SplashPlan Load();
  void RunInitialLoad();
  void LaunchInstaller();

 private:
  void RunWizard();
  void RunClassic();
  void CheckOldWindows();
  void ReadCommandLine();
  void LoadDefinition();
  void RecoverFailedUpgrade();
  void PrepareAnimation();
  void CheckWindowsVersion();
  void DecideAdministrator();
  bool ActForInteractiveUser();
  void DecideElevation();
  void ReadFullSettings();
  void DecideBaseFolder();
  std::wstring PerUserBaseFolder();
  void DecideShortcutScope();
  void DecideInstallFolder(const std::wstring& base);
  void ShowWarnings(const std::vector<std::wstring>& warnings);
  bool Switch(const wchar_t* name) const;
  [[noreturn]] void Fatal(const std::wstring& text, const std::wstring& shortText, int exitCode);

  InstallerState& state_;
  platform::Machine& machine_;
  Services& services_;
  SetupNotices& notices_;
  InstallLog& log_;
  SetupIdentity identity_;
  DefinitionLines definition_;
  bool adminForUser_ = false;  // an administrator installs for a standard user
  long long allowNonAdminFromFile_ = 0;
  SetupWindows* windows_ = nullptr;
};

}  // namespace tovak
