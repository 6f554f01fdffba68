// What the uninstaller's start-up works with and fills: the run's state, the
// few values of the uninstall definition file that start-up needs, and the
// interfaces to the rest of the program (the uninstall itself, its windows,
// the desktop user, the helper tasks).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/uninstaller_command_line.h"
#include "core/uninstaller_look.h"
#include "platform/machine.h"
#include "services/desktop_user.h"
#include "services/services.h"

namespace tovak {

// The uninstaller's exit codes: 0 done (also "No", help, a notice), 2 refused
// or, in auto mode, failed.
namespace uninstaller_exit {
constexpr int kDone = 0, kRefused = 2;
}

// The values of the uninstall definition file that start-up reads.
struct UninstallDefinitionFacts {
  std::wstring NAME;
  std::wstring VERSION;  // with its leading blank when not empty
  bool ADMINREQ = false;
  bool ADMREQTHREAD = false;
  int USEDINSTALLMODE = 0;
  int Mode64Bit = 0;  // 64BITMODE: 0 32-bit, 1 and 2 64-bit installs
  int LANGUAGE = 0;
  std::wstring UNINSTDIAG;
  std::wstring LOGGEDON_USER_ACCOUNT;
  bool ImpersonatingAclLine = false;  // an ACLCUSTOMLINE with "<IMP>"
  std::wstring ADDEDAUTORUNUNINSTALLTO;
};

enum class DefinitionLoad { Loaded, SectionsMissing, InformationMissing };

struct UninstallerFolders {
  std::wstring Windows, System, Fonts, CommonAppData, LocalAppData, Temp, ProgramFiles;
  std::wstring System32;  // the 32-bit system folder on 64-bit Windows, else empty
};

// The state of one run of the uninstaller, shared with the uninstall sequence.
struct UninstallerState {
  UninstallerSwitches switches;  // AutoUninstallMode, UninstallSettingsFile and the switch flags
  std::wstring OwnPath, OwnFolder, OwnName;  // the running file; OwnName without ".exe"
  int VersionMajor = 0, VersionMinor = 0, VersionRevision = 0;
  UninstallerFolders folders;
  int LanguageBase = 100;
  UninstallDefinitionFacts facts;
  std::wstring TheCaptionLine;
  platform::RegistryView RegistryView = platform::RegistryView::Default;
  int RestartState = 0;            // 0 none, 1 may be needed, 2 required
  bool KeepOwnExecutable = false;  // in-use processing at the next logon still needs it
  bool RelaunchPending = false;
  bool ActingAsDesktopUser = false;
  bool ProcessClosingWait = false;  // programs are being closed: UninstQuestion refuses its close box
};

// The uninstall itself: reading the definition file and the sequence.
class UninstallSession {
 public:
  virtual ~UninstallSession() = default;
  // Reads the definition file into the session and gives start-up its values.
  virtual DefinitionLoad Load(const std::wstring& definitionPath, UninstallDefinitionFacts& facts) = 0;
  // The uninstall sequence (the Yes button, or at once in auto mode); true
  // when it failed.
  virtual bool Run(UninstallerState& state) = 0;
};

struct QuestionTexts {
  std::wstring caption, label, yes, no;
  int languageBase = 100;
};

// The uninstaller's windows as start-up uses them; none in auto mode.
class UninstallerWindows {
 public:
  virtual ~UninstallerWindows() = default;
  // Before the first window: the common controls, no "not responding" ghost.
  virtual void PrepareWindows() = 0;
  // Text n of the uninstaller's string table in a language.
  virtual std::wstring Text(int languageBase, int n) = 0;
  // Fonts and pictures for the run; returns the language the windows can
  // show: English when the language's font cannot be had.
  virtual int UseLook(const UninstallerLook& look) = 0;
  virtual void ShowNotice(const std::wstring& caption, const std::wstring& text) = 0;  // Notice2, modal
  // UninstQuestion brought to the front; true for Yes, false for No or closed.
  virtual bool AskQuestion(const QuestionTexts& texts) = 0;
  virtual void ShowHelp(const std::wstring& caption, const std::wstring& text) = 0;  // OK only
  // A Yes/No box with the question icon and No as default; true for Yes.
  virtual bool ConfirmWarning(const std::wstring& caption, const std::wstring& text) = 0;
  virtual void ProcessMessages() = 0;
  // The windows of the uninstall's run: whether replaced system files are put
  // back; whether the files left in the program's folders are removed; and
  // the end of the uninstall, which offers the restart the state asks for
  // (true: the user chose to restart now).
  virtual bool AskRestoreSystemFiles(int languageBase) = 0;
  virtual bool AskRemoveRemainingFiles(int languageBase, const std::wstring& program,
                                       const std::vector<std::wstring>& entries) = 0;
  virtual bool ShowComplete(int languageBase, const std::wstring& program, int restartState) = 0;
  // Whether the programs named (which hold files of the uninstall but are not
  // its own) may be closed; true for Yes.
  virtual bool AskCloseApplications(int languageBase, const std::vector<std::wstring>& names) = 0;
};

// The helper tasks of in-use processing (folder "\").
class HelperTaskRemover {
 public:
  virtual ~HelperTaskRemover() = default;
  virtual bool DeleteTask(const std::wstring& name, bool stopFirst) = 0;
};

// The uninstaller's own collaborators, beside the machine and the services.
struct UninstallerParts {
  UninstallerWindows& windows;
  UninstallSession* session;  // set before the start-up runs
  HelperTaskRemover* tasks;  // none: the helper tasks are left alone
};

// How a step ends the uninstaller; the exit routine is run where it is caught.
struct UninstallerEnded {
  int code;
};

// Shows `text` in Notice2 (never in auto mode, where no window may wait for a
// click) and ends with `code`.
[[noreturn]] inline void EndWithNotice(UninstallerState& state, UninstallerWindows& windows,
                                       const std::wstring& caption, const std::wstring& text, int code) {
  state.TheCaptionLine = text;
  if (!state.switches.AutoUninstallMode) windows.ShowNotice(caption, text);
  throw UninstallerEnded{code};
}

}  // namespace tovak
