// The file phase of the install: every item of <INSTALL> put in place.
// Target folders are created (and remembered for the uninstaller), files are
// copied or moved out of a temporary package copy, existing files are kept,
// overwritten after a backup, or replaced by a newer version, wildcard items
// are expanded (optionally through every subfolder), files bound for the
// Windows system folders are written with the 64-bit redirection switched as
// they need, and every decision goes to the installation log.
//
// Not here yet, and refused rather than pretended: registering components and
// counting shared DLLs (a DLL or OCX that would need either is the item's
// error), fonts, the uninstaller's own item, patch installs, and replacing a
// file in use at the next restart (ScheduleInUseReplacement reports the
// item's error until that step exists). Backups come from FileBackups; without
// one no existing file is ever deleted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/file_install_rules.h"
#include "core/installer_state.h"
#include "engine/setup_exit.h"
#include "services/os_info_reboot.h"
#include "services/unicode_file.h"

namespace tovak {

// The copies that must exist before the file phase deletes a file it
// replaces. Each returns the full path of the copy it made, or raises.
class FileBackups {
 public:
  virtual ~FileBackups() = default;
  virtual std::wstring BackupOverwrittenFile(const std::wstring& path) = 0;
  virtual std::wstring BackupSystemFile(const std::wstring& path, bool is64Bit) = 0;
};

struct FilePhaseMachine {
  UnicodeFile& files;
  OSInfoReboot& os;
  Win64Redirection& redirection;
  SetupNotices& notices;
  std::function<void(const std::wstring&)> log;  // one line: the text that follows the date and time
  FileBackups* backups = nullptr;                // none: no existing file is replaced
};

// What the phase leaves for the later phases and the uninstall definition file.
struct FilePhaseResult {
  std::vector<std::wstring> InstalledFileList;
  std::vector<std::wstring> CreatedFolderList;
  int OverwriteCount = 0;
  bool ChooseOtherFolder = false;
};

// The move threshold of the phase in bytes (0 copy, 1 move everything) and the line that logs it.
struct FileMoveMode {
  int64_t threshold = 0;
  std::wstring logLine;
};
FileMoveMode DecideFileMoveMode(const InstallerState& state);

// The most folders the phase creates, and the most subfolders a recursive item walks.
constexpr std::size_t kFolderLimit = 30000;

// Error numbers of the item errors the phase raises itself.
constexpr int32_t kErrRedirection = 250;
constexpr int32_t kErrTargetFolder = 255;

extern const wchar_t kFilesExistReturnError[];

// A file the phase met in use. Until replacement at the next restart exists
// this raises the item's error, so that no file in use passes as installed.
void ScheduleInUseReplacement(const std::wstring& source, const std::wstring& target, bool is64Bit);

class FilePhase {
 public:
  FilePhase(InstallerState& state, FilePhaseMachine& machine);

  // The whole phase. Raises the NumberedError of an item that failed with
  // ErrorMode 1 or more; ChooseOtherFolder set (with ExitCode 35 and the
  // notice given) when files of the package already lie in the program folder.
  void InstallFiles();
  const FilePhaseResult& Result() const { return result_; }

  // Creates the missing levels of `path` and records each in CreatedFolderList.
  void CreateTargetFolder(const std::wstring& path, uint32_t attributes, bool copyAttributes);

 private:
  struct Item;
  bool ExistingFilesInProgramFolder();
  void ReportFilesExist();
  bool IsPatchInstall() const { return state_.OriginalType == ProgramType::Patch; }
  void ProcessItem(Item& item);
  void RestoreRedirection(bool phaseEnd);
  bool ReadVersions(const std::wstring& source, const std::wstring& target, bool systemFile, VersionOrder& order);
  bool PrepareSystemTarget(Item& item);
  void InstallNormalFile(Item& item);
  void InstallSystemFile(Item& item);
  void InstallPlainFile(Item& item, const std::wstring& source, const std::wstring& target);
  void InstallComponent(Item& item, const std::wstring& source, const std::wstring& target);
  void ReplaceWithBackup(Item& item, const std::wstring& source, const std::wstring& target, bool systemBackup,
                         const std::wstring& deleteLine, const std::wstring& copyLine);
  void InstallWildcard(Item& item);
  void InstallWildcardFile(Item& item, const std::wstring& source, const std::wstring& target);
  void CopyChecked(Item& item, const std::wstring& source, const std::wstring& target);
  void CreateLikeSource(const std::wstring& folder, const std::wstring& sourceFolder);
  std::vector<std::wstring> WildcardFolders(const std::wstring& sourceFolder, bool recursive);
  void HandleItemError(const Item& item, const NumberedError& error, uint32_t systemError);
  void Log(const std::wstring& text) { if (machine_.log) machine_.log(text); }

  InstallerState& state_;
  FilePhaseMachine& machine_;
  UnicodeFile& files_;
  FilePhaseResult result_;
  int64_t moveThreshold_ = 0;
  bool redirectionToggled_ = false;
  bool phaseRedirectionOff_ = false;
};

}  // namespace tovak
