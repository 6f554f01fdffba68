#include "engine/uninstall_remaining_files.h"

#include <algorithm>
#include <climits>

#include "core/paths.h"
#include "core/text_case.h"

namespace tovak {

namespace {

// Files that programs and the system leave by themselves.
constexpr const wchar_t* kLeftoverMarks[] = {
    L".GID", L".FTS", L".CHW", L"THUMBS.DB", L"DESKTOP.INI", L"TOVAKPATCH.DAT", L"TOVAKINTUPDRET.DAT",
    L"ENABLETOVAKIUDEBUGLOG.TXT", L"\\TOVAK SETUP INSTALLER PLATFORM\\INUSEPROCESSING\\"};

bool IsLeftover(const std::wstring& path) {
  const std::wstring upper = ToUpper(path);
  for (const wchar_t* mark : kLeftoverMarks)
    if (upper.find(mark) != std::wstring::npos) return true;
  return false;
}

bool Listed(const std::vector<std::wstring>& list, const std::wstring& path) {
  return std::any_of(list.begin(), list.end(), [&](const std::wstring& p) { return EqualsNoCase(p, path); });
}

void AppendTree(UninstallMachine& machine, const std::wstring& folder, std::vector<std::wstring>& entries) {
  if (folder.empty() || !machine.files.FolderExists(folder)) return;
  machine.files.ListFiles(folder, L"*.*", kListFilesAndFolders, true, false, false, false, INT_MAX, INT_MAX);
  const std::vector<std::wstring>& found = machine.files.ListA();
  entries.insert(entries.end(), found.begin(), found.end());
  machine.files.ClearListings();
}

bool InsideAny(const std::wstring& path, const std::vector<std::wstring>& folders) {
  return std::any_of(folders.begin(), folders.end(), [&](const std::wstring& f) { return IsInside(path, f); });
}

bool InProgramFolderOrMirror(const UninstallRunState& state, const std::wstring& path) {
  return IsInside(path, state.ProgramFolder) ||
         (!state.VirtualStoreFolder.empty() && IsInside(path, state.VirtualStoreFolder));
}

// The leftovers go without asking; each one's folder is then emptied of the
// folders the removal left empty.
void RemoveLeftovers(UninstallRunState& state, UninstallMachine& machine, const RemainingFilesOptions& options,
                     std::vector<std::wstring>& entries) {
  std::vector<std::wstring> parents;
  for (std::size_t i = entries.size(); i-- > 0;) {
    const std::wstring path = entries[i];
    if (!IsLeftover(path)) continue;
    const bool own = InProgramFolderOrMirror(state, path);
    if (own ? !options.removeProgramFolder : !InsideAny(path, state.FolderList)) continue;
    const DeleteOutcome outcome = DeletePath(state, machine, path);
    if (outcome.result != DeleteResult::Deleted && outcome.result != DeleteResult::Missing) continue;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    const std::wstring parent = SplitFolderAndName(path).folder;
    if (!EqualsNoCase(parent, state.ProgramFolder) && !EqualsNoCase(parent, state.VirtualStoreFolder) &&
        !Listed(parents, parent))
      parents.push_back(parent);
  }
  for (const std::wstring& parent : parents) {
    for (std::size_t i = entries.size(); i-- > 0;) {
      if (!IsInsideOrEqual(entries[i], parent)) continue;
      if (machine.files.FolderExists(entries[i])) DeletePath(state, machine, entries[i]);
      if (machine.files.PathKind(entries[i]) == 0) entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

bool DecideRemoveFiles(const RemainingFilesOptions& options, const std::vector<std::wstring>& entries) {
  const bool ask = options.autoMode ? options.promptRemaining : !options.autoKeepExtraFiles;
  return ask && options.askRemoveFiles && options.askRemoveFiles(entries);
}

void RemoveEntries(UninstallRunState& state, UninstallMachine& machine, const std::vector<std::wstring>& entries) {
  for (std::size_t i = entries.size(); i-- > 0;) {
    const std::wstring& path = entries[i];
    if (path.empty()) continue;
    const DeleteOutcome outcome = DeletePath(state, machine, path);
    if (outcome.result != DeleteResult::InUse) continue;
    if (machine.files.FolderExists(path) && Listed(state.LockedFolders, path)) continue;
    ScheduleAtRestart(state, machine, path);
  }
}

void RemoveProgramFolderParents(UninstallRunState& state, UninstallMachine& machine,
                                const RemainingFilesOptions& options) {
  if (options.removeProgramFolders.empty()) return;
  if (options.processMessages) options.processMessages();
  machine.machine.system.Sleep(500);
  for (const std::wstring& folder : options.removeProgramFolders) machine.files.SetAttributes(folder, 0);
  for (const std::wstring& folder : options.removeProgramFolders) {
    const DeleteOutcome outcome = DeletePath(state, machine, folder);
    if (outcome.result != DeleteResult::Refused && machine.files.FolderExists(folder))
      ScheduleAtRestart(state, machine, folder);
  }
}

// With nothing left (or all of it removed): the folders Setup created, the
// locked ones at the restart, the program folder, and its created parents.
void RemoveFolders(UninstallRunState& state, UninstallMachine& machine, const RemainingFilesOptions& options) {
  for (const std::wstring& folder : state.FolderList) DeletePath(state, machine, folder);
  for (const std::wstring& folder : state.LockedFolders) ScheduleAtRestart(state, machine, folder);
  if (options.removeProgramFolder) {
    DeletePath(state, machine, state.ProgramFolder + L"\\*.*");
    const DeleteOutcome outcome = DeletePath(state, machine, state.ProgramFolder);
    if (outcome.result != DeleteResult::Refused && machine.files.FolderExists(state.ProgramFolder))
      ScheduleAtRestart(state, machine, state.ProgramFolder);
  }
  RemoveProgramFolderParents(state, machine, options);
}

}  // namespace

std::vector<std::wstring> ListRemainingEntries(UninstallRunState& state, UninstallMachine& machine,
                                               const RemainingFilesOptions& options) {
  std::vector<std::wstring> entries;
  // Only what the install may have put there: never the files of a folder that
  // was there before it, nor of a folder no uninstall may clear.
  if (options.removeProgramFolder && MayRemovePath(state, state.ProgramFolder)) {
    AppendTree(machine, state.ProgramFolder, entries);
    AppendTree(machine, state.VirtualStoreFolder, entries);
  }
  for (const std::wstring& folder : state.FolderList)
    if (!EqualsNoCase(folder, options.inUseProcessingFolder) && MayRemovePath(state, folder))
      AppendTree(machine, folder, entries);
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const std::wstring& path) {
                                 return Listed(state.RestartList, path) ||
                                        (!options.inUseProcessingFolder.empty() &&
                                         IsInsideOrEqual(path, options.inUseProcessingFolder));
                               }),
                entries.end());
  RemoveLeftovers(state, machine, options, entries);
  return entries;
}

void RemoveRemainingFiles(UninstallRunState& state, UninstallMachine& machine, const RemainingFilesOptions& options) {
  const std::vector<std::wstring> entries = ListRemainingEntries(state, machine, options);
  if (entries.empty() && !options.countAsOneEntry) return RemoveFolders(state, machine, options);
  if (DecideRemoveFiles(options, entries)) {
    RemoveEntries(state, machine, entries);
    return RemoveFolders(state, machine, options);
  }
  if (!options.removeProgramFolder) return;
  machine.files.SetAttributes(state.ProgramFolder, 0);
  DeletePath(state, machine, state.ProgramFolder);
}

}  // namespace tovak
