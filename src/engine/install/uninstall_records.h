// What Setup leaves for the uninstaller at the end of an install: the
// uninstall definition file in the program folder ("Tovakun.dat", or
// "Tovakun1.dat" ... when that name is taken) and the program's entry in the
// Windows list of installed programs, whose uninstall command names the file.
//
// The file is written under a temporary name in the same folder and moved
// over its name once complete, so the entry never names a half-written file
// and an earlier file of the name is never lost to a failed write. For a
// per-machine install the file, the backup index files and the copies they
// name get an access list that only Administrators and SYSTEM may write: the
// elevated uninstaller replays them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/installer_state.h"
#include "core/numbered_error.h"
#include "core/uninstall_definition.h"
#include "engine/setup/setup_exit.h"
#include "platform/machine.h"
#include "services/services.h"

namespace tovak {

// What the file phase and the backups leave for the file.
struct InstallRecords {
  std::vector<std::wstring> InstalledFileList;  // in install order
  std::vector<std::wstring> CreatedFolderList;  // in creation order
  std::vector<std::wstring> LinkFiles;          // the link files of the link phase, in its order
  int OverwriteBackupNumber = 0;                // 0: no overwrite backup made
  int SystemBackupNumber = 0;                   // 0: no system-file backup made
  std::vector<std::wstring> BackupIndexFiles;
};

// The text of the notice when the file could not be written.
extern const wchar_t kUninstallFileError[];

// The program folder's uninstall definition file for UninstallFileNumber,
// or for another number (0 "Tovakun.dat", n "Tovakun<n>.dat").
std::wstring UninstallFilePath(const InstallerState& state);
std::wstring UninstallFilePath(const InstallerState& state, int number);

// The record the file carries for this install.
UninstallDefinition BuildUninstallDefinition(const InstallerState& state, const InstallRecords& records,
                                             bool is64BitWindows, RunLog& log);

class UninstallInfo {
 public:
  UninstallInfo(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices);

  // The file's name: the first of "Tovakun.dat", "Tovakun1.dat" ...
  // "Tovakun999.dat" that is free (the last one when none is); sets
  // UninstallFileNumber.
  void ChooseUninstallFileName();
  // The entry in the list of installed programs (with uninstall support):
  // every value, in the install's registry view; a value that cannot be
  // written is skipped. The uninstaller's line that deletes the entry is
  // added as soon as the key exists.
  void RegisterUninstallEntry();
  // The file (with uninstall support, or without it unless NOWRITETOVAKFILES).
  // A failure leaves no file, tells the user (Silent: the log and the
  // return-error file), and the install goes on.
  void WriteUninstallDefinition(const InstallRecords& records);

 private:
  void Line(const std::wstring& text) { services_.log.Line(text); }
  void WriteEntry();
  void WriteFile(const std::wstring& path, const std::vector<std::wstring>& lines);
  void ReportFailure(const NumberedError& error);
  void Protect(const std::wstring& path);
  void ProtectBackups(const std::wstring& index);

  InstallerState& state_;
  platform::Machine& machine_;
  Services& services_;
  SetupNotices& notices_;
};

}  // namespace tovak
