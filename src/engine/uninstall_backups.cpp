#include "engine/uninstall_backups.h"

#include <climits>

#include "core/paths.h"
#include "core/text_case.h"
#include "engine/backup_index.h"

namespace tovak {

namespace {

constexpr wchar_t kOverwriteFolder[] = L"OverwriteFileBackups";
constexpr wchar_t kSystemFolder[] = L"SystemFileBackups";

void Log(UninstallMachine& machine, const std::wstring& line) {
  if (machine.log) machine.log(line);
}

// Copies `backup` over `target`. True when the file is back; otherwise
// `inUse` tells whether the target was in use or locked.
bool CopyBack(UninstallMachine& machine, const std::wstring& backup, const std::wstring& target, bool& inUse) {
  inUse = false;
  bool verify = true;
  try {
    return machine.files.BestFileCopy(backup, target, verify, false, -1, 0);
  } catch (const NumberedError& e) {
    inUse = IsInUseError(e, machine.files.LastSystemError());
    return false;
  }
}

bool IsFontPath(const UninstallRunState& state, const std::wstring& path) {
  return (!state.FontsFolder.empty() && FindNoCase(path, state.FontsFolder) != std::wstring::npos) ||
         FindNoCase(path, L".TTF") != std::wstring::npos;
}

// A folder that still holds something stays; only one in use waits for the restart.
void RemoveFolderOrSchedule(UninstallRunState& state, UninstallMachine& machine, const std::wstring& folder) {
  if (DeletePath(state, machine, folder).result == DeleteResult::InUse) ScheduleAtRestart(state, machine, folder);
}

// The index's lines; false (and the copies stay, with the log saying where)
// when it cannot be read.
bool ReadIndex(UninstallMachine& machine, const std::wstring& index, std::vector<BackupIndexLine>& lines) {
  try {
    lines = ReadBackupIndex(machine.files, index);
    return true;
  } catch (const NumberedError&) {
    Log(machine, L" - The backup index " + index + L" could not be read; the copies it names stay beside it");
    return false;
  }
}

}  // namespace

std::wstring UninstallBackupFolder(const std::wstring& programFolder, const wchar_t* kindFolder, int number) {
  std::wstring folder = programFolder + L"\\" + kindFolder;
  if (number != 0) folder += L"\\" + std::to_wstring(number);
  return folder;
}

// ---- overwrite backups ----

void RestoreOverwriteBackups(UninstallRunState& state, UninstallMachine& machine, int folderNumber) {
  const std::wstring parent = state.ProgramFolder + L"\\" + kOverwriteFolder;
  const std::wstring folder = UninstallBackupFolder(state.ProgramFolder, kOverwriteFolder, folderNumber);
  const std::wstring index = folder + L"\\" + kBackupIndexName;
  if (!machine.files.FolderExists(folder) || !machine.files.FileExists(index)) return;
  machine.files.SetAttributes(index, 0);
  std::vector<BackupIndexLine> lines;
  if (!ReadIndex(machine, index, lines)) return;
  bool scheduled = false, kept = false;
  for (const BackupIndexLine& line : lines) {
    const std::wstring backup = folder + L"\\" + line.name;
    bool inUse = false;
    if (CopyBack(machine, backup, line.path, inUse)) {
      if (IsFontPath(state, line.path)) machine.components.InstallFont(line.path, SplitFolderAndName(line.path).name);
      DeletePath(state, machine, backup);
    } else if (inUse) {
      ScheduleAtRestart(state, machine, backup, line.path);
      scheduled = true;
    } else {
      Log(machine, L" - The original file " + line.path + L" could not be put back; its copy stays in " + backup);
      kept = true;
    }
  }
  // A copy that could not be put back keeps its folder and index.
  if (kept) return;
  if (!scheduled) {
    DeletePath(state, machine, index);
    DeletePath(state, machine, folder);
  } else {
    ScheduleAtRestart(state, machine, index);
    ScheduleAtRestart(state, machine, folder);
  }
  if (folder != parent) RemoveFolderOrSchedule(state, machine, parent);
  for (const std::wstring& path : {index, folder, parent}) state.RestartList.push_back(path);
}

// ---- system file backups ----

namespace {

// File-system redirection as a system file of the given bitness needs it,
// put back at the end of the scope.
class SystemFileRedirection {
 public:
  SystemFileRedirection(UninstallMachine& machine, bool is64Bit)
      : redirection_(machine.redirection), wasDisabled_(redirection_.IsDisabled()) {
    if (is64Bit && machine.os.Is64BitWindows() && !wasDisabled_) changed_ = redirection_.Disable();
    if (!is64Bit && wasDisabled_) changed_ = redirection_.Revert();
  }
  ~SystemFileRedirection() {
    if (changed_) wasDisabled_ ? redirection_.Disable() : redirection_.Revert();
  }
  SystemFileRedirection(const SystemFileRedirection&) = delete;
  SystemFileRedirection& operator=(const SystemFileRedirection&) = delete;

 private:
  Win64Redirection& redirection_;
  bool wasDisabled_;
  bool changed_ = false;
};

std::vector<std::wstring> BackupFiles(UninstallMachine& machine, const std::wstring& folder) {
  machine.files.ListFiles(folder, L"*.*", kListFiles, false, false, false, false, INT_MAX, INT_MAX);
  std::vector<std::wstring> files = machine.files.ListA();
  machine.files.ClearListings();
  return files;
}

// One index line: the newer file unregistered and replaced by its copy, which
// is registered again. False when the copy had to stay.
bool RestoreSystemFile(UninstallRunState& state, UninstallMachine& machine, const std::wstring& folder,
                       const BackupIndexLine& line, std::vector<RestartRegistration>& atRestart) {
  SystemFileRedirection redirection(machine, line.is64Bit);
  const std::wstring backup = folder + L"\\" + line.name;
  if (!machine.files.FileExists(backup)) return true;
  machine.files.SetAttributes(backup, 0);
  machine.files.SetAttributes(line.path, 0);
  machine.components.Unregister(line.path, line.is64Bit);
  DeletePath(state, machine, line.path);
  bool inUse = false;
  if (CopyBack(machine, backup, line.path, inUse)) {
    machine.components.Register(line.path, line.is64Bit);
    DeletePath(state, machine, backup);
    return true;
  }
  if (!inUse) {
    Log(machine, L" - The system file " + line.path + L" could not be put back; its copy stays in " + backup);
    return false;
  }
  ScheduleAtRestart(state, machine, backup, line.path);
  state.RestartState = 2;
  atRestart.push_back({line.path, line.is64Bit});
  return true;
}

void RemoveSystemBackupFolders(UninstallRunState& state, UninstallMachine& machine, const std::wstring& folder,
                               int number) {
  RemoveFolderOrSchedule(state, machine, folder);
  if (number == 1) RemoveFolderOrSchedule(state, machine, state.ProgramFolder + L"\\" + kSystemFolder);
}

}  // namespace

std::vector<RestartRegistration> ProcessSystemFileBackups(UninstallRunState& state, UninstallMachine& machine,
                                                          const SystemBackupOptions& options) {
  std::vector<RestartRegistration> atRestart;
  const std::wstring folder = UninstallBackupFolder(state.ProgramFolder, kSystemFolder, options.folderNumber);
  machine.files.SetAttributes(folder, 0);
  const std::vector<std::wstring> copies = BackupFiles(machine, folder);
  if (copies.empty() && !options.countAsOneFile) {
    RemoveSystemBackupFolders(state, machine, folder, options.folderNumber);
    return atRestart;
  }
  if (!options.chooseRestore || !options.chooseRestore()) {
    for (const std::wstring& copy : copies) DeletePath(state, machine, copy);
    DeletePath(state, machine, folder + L"\\*.*");
    RemoveSystemBackupFolders(state, machine, folder, options.folderNumber);
    return atRestart;
  }
  const std::wstring index = folder + L"\\" + kBackupIndexName;
  std::vector<BackupIndexLine> lines;
  if (!ReadIndex(machine, index, lines)) return atRestart;
  bool kept = false;
  for (const BackupIndexLine& line : lines)
    if (!RestoreSystemFile(state, machine, folder, line, atRestart)) kept = true;
  if (kept) return atRestart;  // the copies that stay keep their index and folder
  machine.files.SetAttributes(index, 0);
  DeletePath(state, machine, index);
  RemoveSystemBackupFolders(state, machine, folder, options.folderNumber);
  return atRestart;
}

}  // namespace tovak
