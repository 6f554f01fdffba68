// How Setup ends: its exit codes, the return-error file that unattended runs
// leave for the script that started them, the fatal-condition convention, and
// the temporary files Setup removes before it ends.
#pragma once

#include <string>
#include <vector>

#include "core/definition_settings.h"
#include "core/installer_state.h"
#include "platform/system.h"
#include "services/services.h"
#include "services/unicode_file.h"

namespace tovak {

namespace exit_code {
constexpr int kSuccess = 0, kDefinitionMissing = 1, kDefinitionError = 2, kFolderMacros = 4, kProgramPaths = 5,
              kLog = 6, kProcessesNotClosed = 7, kOldUninstallInfo = 8, kOldNotRemoved = 9,
              kOldUninstallerTimeout = 10, kPatchSettings = 11,
              kAlreadyInstalled = 12, kOldRegistry = 13, kDiskSpace = 14, kRedirection = 15,
              kCustomPrerequisiteUnknown = 16, kComponentMissing = 17, kComponentInstallerFailed = 18,
              kComponentInstallerNotRun = 19, kNothingToUpgrade = 20, kLaunchError = 21, kCancelled = 22,
              kPatchError = 23, kPatchInstalled = 24, kNothingToPatch = 25, kLicenceMissing = 26,
              kVersionInFolder = 27, kCritical = 28, kWindowsUnsupported = 29, kAdminRequired = 30, kMemory = 31,
              kProcessor = 32, kDisplay = 33, kColours = 34, kFilesExist = 35, kRestartNeeded = 3010;
}  // namespace exit_code

extern const wchar_t kReturnErrorFile[];  // "\tovakreturnerror.dat", in the temp folder

// The question whether Setup may close the programs that hold its files
// (InstallQuestion), in the run's language.
struct CloseProgramsQuestion {
  std::wstring caption, text, yes, no;
  int language = 100;
};

// The windows the fatal conditions use; Silent runs never reach them.
class SetupNotices {
 public:
  virtual ~SetupNotices() = default;
  virtual void ShowNotice(const std::wstring& text) = 0;                                  // Notice1, modal
  virtual void ShowMessageBox(const std::wstring& text, const std::wstring& caption) = 0;  // error icon
  virtual void ShowInformationBox(const std::wstring& text, const std::wstring& caption) = 0;  // no icon
  // The modeless progress message of an install without the wizard (InstallMSG).
  virtual void ShowInstallMessage(const std::wstring& caption, const std::wstring& text) = 0;
  virtual void CloseInstallMessage() = 0;
  // InstallQuestion, modal: true when the user chose Yes.
  virtual bool AskClosePrograms(const CloseProgramsQuestion& question) = 0;
  // Lets the windows that are open paint and move while Setup works.
  virtual void ProcessMessages() = 0;
};

// Writes the one line of the return-error file; every error is ignored.
void WriteReturnError(UnicodeFile& files, const std::wstring& tempFolder, const std::wstring& text);

// A condition that ends Setup: what the user reads, the short text for the
// return-error file (empty: the same text), and the exit code.
struct FatalCondition {
  std::wstring text;
  std::wstring shortText;
  int exitCode = exit_code::kCritical;
  bool messageBox = false;
  std::wstring caption = L"Error";
  std::vector<std::wstring> warningsBefore;
  // A Passive run reports it as a Silent one does (the return-error file):
  // nothing in a Passive run may wait for a click.
  bool quietWhenPassive = false;
};

FatalCondition FatalFromProblem(const DefinitionProblem& problem);

// An error while installing, in the run's language (text 37, exit code 28).
FatalCondition InstallError(int languageBase);

// The uninstaller could not be written for the install (exit code 28).
FatalCondition UninstallerNotWritten();

// The fatal-condition convention up to EndSetup: NoticeText and ExitCode set;
// the window shown in Normal and Passive mode, the return-error file written in
// Silent mode (and in Passive mode for a condition that says so), where no
// window may block an unattended install. Warnings that
// precede the condition are shown, or in Silent mode written to `log`
// (dropped when there is no log).
void ReportFatal(InstallerState& state, const FatalCondition& fatal, SetupNotices& notices, UnicodeFile& files,
                 const std::wstring& tempFolder, RunLog* log = nullptr);

// The temporary files of Setup, deleted by EndSetup whatever happened.
std::vector<std::wstring> SetupTemporaryFiles(const std::wstring& tempFolder, const std::wstring& uninstallerName,
                                              const std::wstring& userTempFolder);
void DeleteSetupTemporaryFiles(UnicodeFile& files, const std::vector<std::wstring>& paths);

}  // namespace tovak
