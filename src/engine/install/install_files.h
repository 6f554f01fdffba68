// The file phase of the install: every item of <INSTALL> put in place.
// Target folders are created (and remembered for the uninstaller), files are
// copied or moved out of a temporary package copy, existing files are kept,
// overwritten after a backup, or replaced by a newer version, wildcard items
// are expanded (optionally through every subfolder), files bound for the
// Windows system folders are written with the 64-bit redirection switched as
// they need, and every decision goes to the installation log.
//
// Components (DLL and OCX files) are registered and their shared DLL counters
// kept, and fonts installed, through ComponentServices; without them an item
// that needs them is the item's error rather than a silent success. Backups
// come from FileBackups; without one no existing file is ever deleted.
// A file in use is handed to InUseFiles and replaced at the next restart;
// without it, a file in use is the item's error.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/file_install_rules.h"
#include "core/installer_state.h"
#include "engine/component_services.h"
#include "engine/install/in_use_files.h"
#include "engine/setup/setup_exit.h"
#include "services/services.h"

namespace tovak {

// The copies that must exist before the file phase deletes a file it
// replaces. Each backup returns the full path of the copy it made, or raises.
class FileBackups {
 public:
  virtual ~FileBackups() = default;
  virtual std::wstring BackupOverwrittenFile(const std::wstring& path) = 0;
  virtual std::wstring BackupSystemFile(const std::wstring& path, bool is64Bit) = 0;
  // Puts the copy that BackupSystemFile returned back over `path`; true when it is back.
  virtual bool RestoreSystemFile(const std::wstring& path, const std::wstring& backup) = 0;
  // End of the phase: the indexes are closed, and after a normal end made
  // read-only with their folders hidden.
  virtual void CloseIndexes(bool phaseEndedNormally) = 0;
};

// The phase's own collaborators, beside the services; the caller keeps them
// for the phase's life.
struct FilePhaseParts {
  FileBackups* backups = nullptr;           // none: no existing file is replaced
  ComponentServices* components = nullptr;  // none: components and fonts that need them fail
  std::function<void()> advance;            // one step of the progress bar; may be empty
  InUseFiles* inUse = nullptr;              // none: a file in use is the item's error
};

// The progress bar gets this many steps from the phase.
constexpr int kFilePhaseProgressPoints = 11;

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

class FilePhase {
 public:
  FilePhase(InstallerState& state, Services& services, SetupNotices& notices, FilePhaseParts& parts);

  // The whole phase. Raises the NumberedError of an item that failed with
  // ErrorMode 1 or more; ChooseOtherFolder set (with ExitCode 35 and the
  // notice given) when files of the package already lie in the program folder;
  // raises the FatalCondition (exit code 28) when the uninstaller could not be
  // written. After a raise the caller rolls back the backups.
  void InstallFiles();
  const FilePhaseResult& Result() const { return result_; }

  // A folder made for this install elsewhere (the in-use processing folder).
  void RecordCreatedFolder(const std::wstring& folder) { result_.CreatedFolderList.push_back(folder); }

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
  void InstallUninstaller(Item& item);
  void InstallComponent(Item& item, const std::wstring& source, const std::wstring& target, bool wildcard);
  void KeepExistingComponent(Item& item, const std::wstring& target, const std::wstring& counted, bool wish,
                             VersionOrder order);
  void LogKept(VersionOrder order);
  std::wstring PhysicalSystemPath(const std::wstring& path);
  void ReplaceComponent(Item& item, const std::wstring& source, const std::wstring& target,
                        const std::wstring& counted, bool wish, const std::wstring& copyLine);
  void CountComponent(Item& item, const std::wstring& counted, bool wish, bool existedBefore);
  bool RegisterComponent(Item& item, const std::wstring& path);
  void RestoreRegisteredOriginal(Item& item, const std::wstring& target, const std::wstring& backup,
                                 uint32_t attributes);
  void InstallFont(const std::wstring& target, bool wildcard);
  void CopyPatchAttributes(const std::wstring& target, uint32_t attributes);
  // The replaced file's backup and attributes.
  struct Replaced {
    std::wstring backup;
    uint32_t attributes = 0;
  };
  Replaced ReplaceWithBackup(Item& item, const std::wstring& source, const std::wstring& target, bool systemBackup,
                             const std::wstring& deleteLine, const std::wstring& copyLine);
  ComponentServices& Components();
  void Advance();
  void EndPhase();
  void InstallWildcard(Item& item);
  void InstallWildcardFile(Item& item, const std::wstring& source, const std::wstring& target);
  void CopyChecked(Item& item, const std::wstring& source, const std::wstring& target);
  void CreateLikeSource(const std::wstring& folder, const std::wstring& sourceFolder);
  std::vector<std::wstring> WildcardFolders(const std::wstring& sourceFolder, bool recursive);
  void ReplaceAtRestart(const Item& item);
  void HandleItemError(const Item& item, const NumberedError& error, uint32_t systemError);
  void Log(const std::wstring& text) { services_.log.Line(text); }

  InstallerState& state_;
  Services& services_;
  SetupNotices& notices_;
  FilePhaseParts& parts_;
  UnicodeFile& files_;
  FilePhaseResult result_;
  int64_t moveThreshold_ = 0;
  uint16_t inUseCount_ = 0;  // the files in use so far: each gets its own number
  bool redirectionToggled_ = false;
  bool phaseRedirectionOff_ = false;
  int progressPoints_ = 0, sparePoints_ = 0;

};

}  // namespace tovak
