/*
 * Puts back, at uninstall, the copies the install left under "OverwriteFileBackups" and
 * "SystemFileBackups" below the program folder. For each folder the index is read through
 * ReadTrustedIndex, and every line is checked for a plain name and a trusted copy. PutBack then
 * swaps the copy over its file; a target in use is scheduled for the restart instead. A folder and
 * its index go only when no line kept its copy and CopiesRemain finds no other file there, where
 * files in state.RestartList count as handled; otherwise the folder is reported back to the
 * caller.
 */
#include "engine/uninstall/uninstall_backups.h"

#include <algorithm>
#include <climits>

#include "core/paths.h"
#include "core/text_case.h"
#include "engine/backup_index.h"
#include "services/file_swap.h"

namespace tovak {

namespace {

constexpr wchar_t kOverwriteFolder[] = L"OverwriteFileBackups";
constexpr wchar_t kSystemFolder[] = L"SystemFileBackups";

// Done lets the caller delete the copy, InUse sends the swap to the restart, and Failed leaves the
// copy where it is.
enum class PutBackResult { Done, InUse, Failed };

// `target` replaced by a copy of `backup`, made beside it and moved over it:
// until the move the target stays as it was.
PutBackResult PutBack(platform::Machine& machine, Services& services, const std::wstring& backup,
                      const std::wstring& target) {
  try {
    WriteBesideAndSwapIn(services.files, machine.files, target, CopyWriter(services.files, backup), SwapLook());
    return PutBackResult::Done;
  } catch (const NumberedError& e) {
    // Only a NumberedError is caught; whether it counts as InUse is decided from the error
    // together with the file service's last system error.
    return IsInUseError(e, services.files.LastSystemError()) ? PutBackResult::InUse : PutBackResult::Failed;
  }
}

bool IsFontPath(const UninstallRunState& state, const std::wstring& path) {
  // Case is ignored and ".TTF" may sit anywhere in the path: "D:\App\a.ttf" counts, and so does
  // any path inside the fonts folder when that folder is known.
  return (!state.FontsFolder.empty() && FindNoCase(path, state.FontsFolder) != std::wstring::npos) ||
         FindNoCase(path, L".TTF") != std::wstring::npos;
}

// A folder that still holds something stays; only one in use waits for the restart.
void RemoveFolderOrSchedule(UninstallRunState& state, platform::Machine& machine, Services& services,
                            const std::wstring& folder) {
  if (DeletePath(state, machine, services, folder).result == DeleteResult::InUse)
    ScheduleAtRestart(state, machine, services, folder);
}

bool Trusted(platform::Machine& machine, const std::wstring& path, BackupTrust trust) {
  return trust == BackupTrust::Any || machine.files.IsProtectedFile(AddLongPathPrefix(path, 260));
}

// The index's lines; false (and the copies stay, with the log saying why)
// when it is missing, cannot be trusted or cannot be read.
bool ReadTrustedIndex(platform::Machine& machine, Services& services, const std::wstring& index, BackupTrust trust,
                      std::vector<BackupIndexLine>& lines) {
  if (!services.files.FileExists(index)) return false;
  if (!Trusted(machine, index, trust)) {
    services.log.Line(L" - The backup index " + index +
                     L" can be changed by users who are not administrators; the copies it names stay beside it");
    return false;
  }
  try {
    lines = ReadBackupIndex(services.files, index);
    return true;
  } catch (const NumberedError&) {
    services.log.Line(L" - The backup index " + index + L" could not be read; the copies it names stay beside it");
    return false;
  }
}

bool HasPlainName(Services& services, const std::wstring& folder, const BackupIndexLine& line) {
  // Checked before the line's name is joined to its folder: a name that is not plain makes the
  // line skipped, and the log names it.
  if (IsPlainBackupName(line.name)) return true;
  services.log.Line(L" - The backup index in " + folder + L" names a copy outside its folder, which is not used: " +
                   line.name);
  return false;
}

std::vector<std::wstring> BackupFiles(Services& services, const std::wstring& folder) {
  services.files.ListFiles(folder, L"*.*", kListFiles, false, false, false, false, INT_MAX, INT_MAX);
  std::vector<std::wstring> files = services.files.ListA();
  services.files.ClearListings();
  return files;
}

// Whether `folder` still holds a copy that neither came back nor waits for
// the restart (one that no usable index line named, too): the folder and its
// index then stay.
bool CopiesRemain(const UninstallRunState& state, Services& services, const std::wstring& folder) {
  for (const std::wstring& file : BackupFiles(services, folder)) {
    // The index file is skipped; the first other file absent from state.RestartList (case ignored)
    // is logged and keeps the folder.
    if (EqualsNoCase(SplitFolderAndName(file).name, kBackupIndexName)) continue;
    if (std::none_of(state.RestartList.begin(), state.RestartList.end(),
                     [&](const std::wstring& path) { return EqualsNoCase(path, file); })) {
      services.log.Line(L" - The backup folder " + folder + L" still holds copies that were not put back: " + file);
      return true;
    }
  }
  return false;
}

bool TrustedCopy(platform::Machine& machine, Services& services, const std::wstring& copy, BackupTrust trust) {
  if (Trusted(machine, copy, trust)) return true;
  services.log.Line(L" - The copy " + copy +
                    L" can be changed by users who are not administrators; it is not put back");
  return false;
}

}  // namespace

// Example: ("C:\App", kSystemFolder, 2) gives "C:\App\SystemFileBackups\2"; number 0 gives
// "C:\App\SystemFileBackups" itself.
std::wstring UninstallBackupFolder(const std::wstring& programFolder, const wchar_t* kindFolder, int number) {
  std::wstring folder = programFolder + L"\\" + kindFolder;
  if (number != 0) folder += L"\\" + std::to_wstring(number);
  return folder;
}

// ---- overwrite backups ----

namespace {

// One index line; false when its copy has to stay.
bool RestoreOverwrittenFile(UninstallRunState& state, platform::Machine& machine, Services& services,
                            ComponentServices& components, const std::wstring& folder, const BackupIndexLine& line,
                            BackupTrust trust, bool& scheduled) {
  if (!HasPlainName(services, folder, line)) return false;
  const std::wstring backup = folder + L"\\" + line.name;
  if (!TrustedCopy(machine, services, backup, trust)) return false;
  switch (PutBack(machine, services, backup, line.path)) {
    case PutBackResult::Done:
      // A font file put back is installed again under its file name before its copy is deleted.
      if (IsFontPath(state, line.path)) components.InstallFont(line.path, SplitFolderAndName(line.path).name);
      DeletePath(state, machine, services, backup);
      return true;
    case PutBackResult::InUse:
      // The copy stays until the restart moves it over the file; the line counts as handled, and
      // `scheduled` makes the folder and index go at the restart too.
      ScheduleAtRestart(state, machine, services, backup, line.path);
      scheduled = true;
      return true;
    case PutBackResult::Failed:
      break;
  }
  services.log.Line(L" - The original file " + line.path + L" could not be put back; its copy stays in " + backup);
  return false;
}

}  // namespace

std::wstring RestoreOverwriteBackups(UninstallRunState& state, platform::Machine& machine, Services& services,
                                     ComponentServices& components, int folderNumber, BackupTrust trust) {
  const std::wstring parent = state.ProgramFolder + L"\\" + kOverwriteFolder;
  const std::wstring folder = UninstallBackupFolder(state.ProgramFolder, kOverwriteFolder, folderNumber);
  const std::wstring index = folder + L"\\" + kBackupIndexName;
  // No folder or no index means nothing to put back, and nothing is reported as kept.
  if (!services.files.FolderExists(folder) || !services.files.FileExists(index)) return std::wstring();
  std::vector<BackupIndexLine> lines;
  // An index that cannot be trusted or read keeps its whole folder, and the folder is returned.
  if (!ReadTrustedIndex(machine, services, index, trust, lines)) return folder;
  services.files.SetAttributes(index, 0);
  bool scheduled = false, kept = false;
  for (const BackupIndexLine& line : lines)
    if (!RestoreOverwrittenFile(state, machine, services, components, folder, line, trust, scheduled)) kept = true;
  // A copy that could not be put back keeps its folder and index.
  if (kept || CopiesRemain(state, services, folder)) return folder;
  // With a copy still waiting for the restart, the index and folder are scheduled behind it rather
  // than deleted now.
  if (!scheduled) {
    DeletePath(state, machine, services, index);
    DeletePath(state, machine, services, folder);
  } else {
    ScheduleAtRestart(state, machine, services, index);
    ScheduleAtRestart(state, machine, services, folder);
  }
  // Only a numbered folder has a separate parent; the parent goes only when empty, and one in use
  // waits for the restart.
  if (folder != parent) RemoveFolderOrSchedule(state, machine, services, parent);
  // All three paths are added to state.RestartList, which CopiesRemain treats as handled.
  for (const std::wstring& path : {index, folder, parent}) state.RestartList.push_back(path);
  return std::wstring();
}

// ---- system file backups ----

namespace {

// File-system redirection as a system file of the given bitness needs it:
// off for a 64-bit file on 64-bit Windows, on for a 32-bit file; put back at
// the end of the scope.
bool RedirectionOffFor(Services& services, bool is64Bit) {
  // A 32-bit file gets false. A 64-bit file gets true on 64-bit Windows or when redirection is
  // already disabled, so a 64-bit file on 32-bit Windows with redirection on gets false.
  if (!is64Bit) return false;
  return services.os.Is64BitWindows() || services.redirection.IsDisabled();
}

// One index line: the newer file unregistered and replaced by its copy, which
// is registered again. False when the copy had to stay; the newer file then
// stays registered in its place.
bool RestoreSystemFile(UninstallRunState& state, platform::Machine& machine, Services& services,
                       ComponentServices& components, const std::wstring& folder, const BackupIndexLine& line,
                       BackupTrust trust, std::vector<RestartRegistration>& atRestart) {
  if (!HasPlainName(services, folder, line)) return false;
  RedirectionScope redirection(services.redirection, RedirectionOffFor(services, line.is64Bit));
  const std::wstring backup = folder + L"\\" + line.name;
  // A copy the index names but that no longer exists leaves nothing to do, and the line counts as
  // done.
  if (!services.files.FileExists(backup)) return true;
  if (!TrustedCopy(machine, services, backup, trust)) return false;
  services.files.SetAttributes(backup, 0);
  services.files.SetAttributes(line.path, 0);
  // The newer file is unregistered before the swap, so the Failed path below must register it
  // again.
  components.Unregister(line.path, line.is64Bit);
  switch (PutBack(machine, services, backup, line.path)) {
    case PutBackResult::Done:
      components.Register(line.path, line.is64Bit);
      DeletePath(state, machine, services, backup);
      return true;
    case PutBackResult::InUse:
      ScheduleAtRestart(state, machine, services, backup, line.path);
      // In use: RestartState becomes 2 and the path goes into atRestart, whose registration the
      // caller does after the restart.
      state.RestartState = 2;
      atRestart.push_back({line.path, line.is64Bit});
      return true;
    case PutBackResult::Failed:
      break;
  }
  components.Register(line.path, line.is64Bit);
  services.log.Line(L" - The system file " + line.path + L" could not be put back; its copy stays in " + backup);
  return false;
}

void RemoveSystemBackupFolders(UninstallRunState& state, platform::Machine& machine, Services& services,
                               const std::wstring& folder, int number) {
  RemoveFolderOrSchedule(state, machine, services, folder);
  // The parent "SystemFileBackups" is tried only after folder number 1.
  if (number == 1) RemoveFolderOrSchedule(state, machine, services, state.ProgramFolder + L"\\" + kSystemFolder);
}

}  // namespace

SystemBackupResult ProcessSystemFileBackups(UninstallRunState& state, platform::Machine& machine, Services& services,
                                            ComponentServices& components, const SystemBackupOptions& options) {
  SystemBackupResult result;
  const std::wstring folder = UninstallBackupFolder(state.ProgramFolder, kSystemFolder, options.folderNumber);
  services.files.SetAttributes(folder, 0);
  const std::vector<std::wstring> copies = BackupFiles(services, folder);
  // No copies and no "SYS" word: the folders are removed without asking.
  if (copies.empty() && !options.countAsOneFile) {
    RemoveSystemBackupFolders(state, machine, services, folder, options.folderNumber);
    return result;
  }
  // Without a chooser, or when it says no, every copy is deleted, then "*.*" catches what is left,
  // such as the index, before the folders go.
  if (!options.chooseRestore || !options.chooseRestore()) {
    for (const std::wstring& copy : copies) DeletePath(state, machine, services, copy);
    DeletePath(state, machine, services, folder + L"\\*.*");
    RemoveSystemBackupFolders(state, machine, services, folder, options.folderNumber);
    return result;
  }
  const std::wstring index = folder + L"\\" + kBackupIndexName;
  std::vector<BackupIndexLine> lines;
  // An unusable index keeps the folder only when it has copies: with countAsOneFile and an empty
  // folder, kept stays false and the empty folder is removed.
  bool kept = !ReadTrustedIndex(machine, services, index, options.trust, lines) && !copies.empty();
  for (const BackupIndexLine& line : lines)
    if (!RestoreSystemFile(state, machine, services, components, folder, line, options.trust, result.atRestart))
      kept = true;
  if (kept || CopiesRemain(state, services, folder)) {
    result.keptFolder = folder;  // the copies that stay keep their index and folder
    return result;
  }
  services.files.SetAttributes(index, 0);
  DeletePath(state, machine, services, index);
  RemoveSystemBackupFolders(state, machine, services, folder, options.folderNumber);
  return result;
}

}  // namespace tovak
