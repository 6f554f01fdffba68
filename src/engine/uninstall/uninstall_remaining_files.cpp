#include "engine/uninstall/uninstall_remaining_files.h"

#include <algorithm>
#include <climits>

#include "core/paths.h"
#include "core/text_case.h"

namespace tovak {

namespace {

// Files that programs and the system leave by themselves, known by their
// own name only: a user's "city.gidx" or a folder "My.Fts.Backup" is no
// leftover, nor is anything inside such a folder.
constexpr const wchar_t* kLeftoverExtensions[] = {L".GID", L".FTS", L".CHW"};
constexpr const wchar_t* kLeftoverNames[] = {L"THUMBS.DB",          L"DESKTOP.INI", L"TOVAKPATCH.DAT",
                                             L"TOVAKINTUPDRET.DAT", L"ENABLETOVAKIUDEBUGLOG.TXT"};
// Anything below an in-use processing folder (but this run's, which is never
// listed) is a helper file of ours; the mark names whole folders.
constexpr wchar_t kInUseProcessingFolder[] = L"\\TOVAK SETUP INSTALLER PLATFORM\\INUSEPROCESSING\\";

bool IsLeftover(const std::wstring& path) {
  const PathParts parts = SplitFolderAndName(path);
  for (const wchar_t* extension : kLeftoverExtensions)
    if (EndsWithNoCase(parts.name, extension)) return true;
  for (const wchar_t* name : kLeftoverNames)
    if (EqualsNoCase(parts.name, name)) return true;
  return ToUpper(parts.folder + L"\\").find(kInUseProcessingFolder) != std::wstring::npos;
}

bool Listed(const std::vector<std::wstring>& list, const std::wstring& path) {
  return std::any_of(list.begin(), list.end(), [&](const std::wstring& p) { return EqualsNoCase(p, path); });
}

void AppendTree(Services& services, const std::wstring& folder, std::vector<std::wstring>& entries) {
  if (folder.empty() || !services.files.FolderExists(folder)) return;
  services.files.ListFiles(folder, L"*.*", kListFilesAndFolders, true, false, false, false, INT_MAX, INT_MAX);
  const std::vector<std::wstring>& found = services.files.ListA();
  entries.insert(entries.end(), found.begin(), found.end());
  services.files.ClearListings();
}

bool InsideAny(const std::wstring& path, const std::vector<std::wstring>& folders) {
  return std::any_of(folders.begin(), folders.end(), [&](const std::wstring& f) { return IsInside(path, f); });
}

// `path` is a kept path, lies inside one, or is a folder above one.
bool NearKeptPath(const std::wstring& path, const std::vector<std::wstring>& kept) {
  return std::any_of(kept.begin(), kept.end(), [&](const std::wstring& k) {
    return IsInsideOrEqual(path, k) || IsInside(k, path);
  });
}

bool InProgramFolderOrMirror(const UninstallRunState& state, const std::wstring& path) {
  return IsInside(path, state.ProgramFolder) ||
         (!state.VirtualStoreFolder.empty() && IsInside(path, state.VirtualStoreFolder));
}

// The leftovers go without asking; each one's folder is then emptied of the
// folders the removal left empty.
void RemoveLeftovers(UninstallRunState& state, platform::Machine& machine, Services& services,
                     const RemainingFilesOptions& options,
                     std::vector<std::wstring>& entries) {
  std::vector<std::wstring> parents;
  for (std::size_t i = entries.size(); i-- > 0;) {
    const std::wstring path = entries[i];
    if (!IsLeftover(path)) continue;
    const bool own = InProgramFolderOrMirror(state, path);
    if (own ? !options.removeProgramFolder : !InsideAny(path, state.FolderList)) continue;
    const DeleteOutcome outcome = DeletePath(state, machine, services, path);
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
      if (services.files.FolderExists(entries[i])) DeletePath(state, machine, services, entries[i]);
      if (services.files.PathKind(entries[i]) == 0) entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

bool DecideRemoveFiles(const RemainingFilesOptions& options, const std::vector<std::wstring>& entries) {
  const bool ask = options.autoMode ? options.promptRemaining : !options.autoKeepExtraFiles;
  return ask && options.askRemoveFiles && options.askRemoveFiles(entries);
}

// Whether all that is left below `folder` waits for the restart, so that the
// folder can go after it.
bool OnlyWaitingInside(UninstallRunState& state, Services& services, const std::wstring& folder) {
  std::vector<std::wstring> inside;
  AppendTree(services, folder, inside);
  return !inside.empty() && std::all_of(inside.begin(), inside.end(), [&](const std::wstring& path) {
    return Listed(state.RestartList, path);
  });
}

// Removes `path`; only what is in use, or a folder that holds nothing but what
// waits for the restart, is scheduled. A folder that still holds what the user
// kept, or another program's files, simply stays: no restart for it.
void RemoveOrWait(UninstallRunState& state, platform::Machine& machine, Services& services,
                  const std::wstring& path) {
  const DeleteResult result = DeletePath(state, machine, services, path).result;
  const bool waits = result == DeleteResult::InUse ||
                     (result == DeleteResult::NotEmpty && OnlyWaitingInside(state, services, path));
  if (!waits || (services.files.FolderExists(path) && Listed(state.LockedFolders, path))) return;
  ScheduleAtRestart(state, machine, services, path);
}

void RemoveEntries(UninstallRunState& state, platform::Machine& machine, Services& services,
                   const std::vector<std::wstring>& entries) {
  for (std::size_t i = entries.size(); i-- > 0;)
    if (!entries[i].empty()) RemoveOrWait(state, machine, services, entries[i]);
}

void RemoveProgramFolderParents(UninstallRunState& state, platform::Machine& machine, Services& services,
                                const RemainingFilesOptions& options) {
  if (options.removeProgramFolders.empty()) return;
  if (options.processMessages) options.processMessages();
  machine.system.Sleep(500);
  for (const std::wstring& folder : options.removeProgramFolders) services.files.SetAttributes(folder, 0);
  for (const std::wstring& folder : options.removeProgramFolders) RemoveOrWait(state, machine, services, folder);
}

// With nothing left (or all of it removed): the folders Setup created, the
// locked ones at the restart, the program folder, and its created parents.
void RemoveFolders(UninstallRunState& state, platform::Machine& machine, Services& services,
                   const RemainingFilesOptions& options) {
  for (const std::wstring& folder : state.FolderList) DeletePath(state, machine, services, folder);
  for (const std::wstring& folder : state.LockedFolders) ScheduleAtRestart(state, machine, services, folder);
  if (options.removeProgramFolder) {
    DeletePath(state, machine, services, state.ProgramFolder + L"\\*.*");
    RemoveOrWait(state, machine, services, state.ProgramFolder);
  }
  RemoveProgramFolderParents(state, machine, services, options);
}

}  // namespace

std::vector<std::wstring> ListRemainingEntries(UninstallRunState& state, platform::Machine& machine,
                                               Services& services, const RemainingFilesOptions& options) {
  std::vector<std::wstring> entries;
  // Only what the install may have put there: never the files of a folder that
  // was there before it, nor of a folder no uninstall may clear.
  if (options.removeProgramFolder && MayRemovePath(state, machine, state.ProgramFolder)) {
    AppendTree(services, state.ProgramFolder, entries);
    AppendTree(services, state.VirtualStoreFolder, entries);
  }
  for (const std::wstring& folder : state.FolderList)
    if (!EqualsNoCase(folder, options.inUseProcessingFolder) && MayRemovePath(state, machine, folder))
      AppendTree(services, folder, entries);
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const std::wstring& path) {
                                 return Listed(state.RestartList, path) ||
                                        (!options.inUseProcessingFolder.empty() &&
                                         IsInsideOrEqual(path, options.inUseProcessingFolder)) ||
                                        NearKeptPath(path, options.keptPaths);
                               }),
                entries.end());
  RemoveLeftovers(state, machine, services, options, entries);
  return entries;
}

void RemoveRemainingFiles(UninstallRunState& state, platform::Machine& machine, Services& services,
                          const RemainingFilesOptions& options) {
  const std::vector<std::wstring> entries = ListRemainingEntries(state, machine, services, options);
  if (entries.empty() && !options.countAsOneEntry) return RemoveFolders(state, machine, services, options);
  if (DecideRemoveFiles(options, entries)) {
    RemoveEntries(state, machine, services, entries);
    return RemoveFolders(state, machine, services, options);
  }
  if (!options.removeProgramFolder) return;
  services.files.SetAttributes(state.ProgramFolder, 0);
  DeletePath(state, machine, services, state.ProgramFolder);
}

}  // namespace tovak
