/*
 * Guards and carries out every deletion of an uninstall run, and fills the profile folders that
 * the guard protects. DeletePath checks a path in a fixed order before touching it: MayRemovePath
 * (the canonical form against the protected folders and the profiles), then links below the
 * program folder or its VirtualStore mirror, then the keep list. Only after that do DeleteSingle
 * or DeleteWildcard run. FindProfileFolders must run before any deletion, since the guard reads
 * ProfileFolders, UserProfileFolder and ProfileRoots from the shared UninstallRunState. Paths
 * found in use go through DeferInUsePath: folders wait in LockedFolders, and anything else goes to
 * ScheduleAtRestart, which fills RestartList and raises RestartState.
 */
#include "engine/uninstall/uninstall_run_state.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "core/paths.h"
#include "core/text_case.h"
#include "engine/uninstall/canonical_path.h"
#include "services/restart_operations.h"

namespace tovak {

namespace {

constexpr std::size_t npos = std::wstring::npos;
// System codes compared with LastSystemError: sharing and lock violations count as in use
// (IsInUseError), and the folder-not-empty code gives NotEmpty.
constexpr uint32_t kErrorSharingViolation = 32;
constexpr uint32_t kErrorLockViolation = 33;
constexpr uint32_t kErrorDirNotEmpty = 145;


// The path with forward slashes turned, without its long-path prefix and trailing backslashes.
std::wstring Plain(const std::wstring& path) {
  std::wstring p = RemoveLongPathPrefix(path);
  std::replace(p.begin(), p.end(), L'/', L'\\');
  while (p.size() > 1 && p.back() == L'\\') p.pop_back();
  // Example: "C:/Tools/" gives "C:\Tools", and "C:\" gives "C:"; a lone "\" stays, since the loop
  // keeps at least one character.
  return p;
}

// Empty entries (folders unknown on this machine) stay in the list; IsOrHoldsProtected skips them.
std::vector<std::wstring> ProtectedFolders(const UninstallRunState& s) {
  std::vector<std::wstring> folders = {s.WindowsFolder,       s.SystemFolder,         s.SystemFolder32,
                                       s.FontsFolder,         s.ProgramFilesFolder,   s.ProgramFilesFolder64,
                                       s.CommonFilesFolder,   s.CommonFilesFolder64,  s.CommonAppDataFolder,
                                       s.UserProfileFolder};
  folders.insert(folders.end(), s.ProfileFolders.begin(), s.ProfileFolders.end());
  folders.insert(folders.end(), s.ProfileRoots.begin(), s.ProfileRoots.end());
  return folders;
}

// The protected folder is tested as lying inside the path, so a path equal to a protected folder
// or above one is caught: "C:\Users" holds "C:\Users\me\Documents".
bool IsOrHoldsProtected(const std::vector<std::wstring>& protectedFolders, const std::wstring& path) {
  return std::any_of(protectedFolders.begin(), protectedFolders.end(), [&](const std::wstring& folder) {
    return !folder.empty() && IsInsideOrEqual(folder, path);
  });
}

// Another user's profile, or a folder of it that stands where a protected
// folder stands in this user's: "C:\Users\other\Documents" as
// "C:\Users\user\Documents".
bool IsInAnyUsersProfile(const UninstallRunState& state, const std::wstring& path) {
  for (const std::wstring& root : state.ProfileRoots) {
    if (root.empty() || !IsInside(path, root)) continue;
    const std::wstring below = Plain(path).substr(Plain(root).size() + 1);  // "other\Documents"
    const std::size_t slash = below.find(L'\\');
    // No backslash below the root means the path is a whole profile, such as "C:\Users\other".
    if (slash == npos) return true;
    // The rest is grafted onto this user's profile and tested there:
    // "C:\Users\other\Documents\Tool" becomes "<profile>\Documents\Tool", which holds no protected
    // folder and may go.
    if (!state.UserProfileFolder.empty() &&
        IsOrHoldsProtected(state.ProfileFolders, Plain(state.UserProfileFolder) + below.substr(slash)))
      return true;
  }
  return false;
}

// A single path that is none of the protected folders nor a folder above one,
// however it is spelt.
bool MayRemoveSingle(const UninstallRunState& state, platform::Machine& machine, const std::wstring& path) {
  // The raw path is refused before CanonicalPath runs when it is relative or a root. The canonical
  // form is then checked again, so that another spelling cannot resolve onto a protected folder.
  if (!IsFullPathBelowRoot(path)) return false;
  const std::wstring canonical = CanonicalPath(machine.files, path);
  return IsFullPathBelowRoot(canonical) && !IsOrHoldsProtected(ProtectedFolders(state), canonical) &&
         !IsInAnyUsersProfile(state, canonical);
}

// Whether a folder from `base` down to the last folder before `path`'s own
// name (its folder too, for a wildcard) is a junction or symbolic link: what
// lies below one is not what the install put there.
bool LeadsThroughLink(UnicodeFile& files, const std::wstring& base, const std::wstring& path) {
  if (base.empty() || !IsInside(path, base)) return false;
  std::wstring folder = Plain(base);
  // Example: base "C:\P" and path "C:\P\a\b\f.txt" give rest "a\b\f.txt". The loop tests "C:\P",
  // "C:\P\a" and "C:\P\a\b", then stops when no backslash is left.
  const std::wstring rest = Plain(path).substr(folder.size() + 1);
  for (std::size_t start = 0;;) {
    try {
      // The base is tested first, so a program folder that is itself a link refuses everything
      // below it.
      if (files.GetAttr(folder) & platform::kAttrReparsePoint) return true;
    } catch (const NumberedError&) {
      return false;  // not there: nothing to follow
    }
    const std::size_t end = rest.find(L'\\', start);
    if (end == npos) return false;
    folder += L"\\" + rest.substr(start, end - start);
    start = end + 1;
  }
}

DeleteResult DeleteSingle(UnicodeFile& files, const std::wstring& path) {
  // Kind 0 is reported as Missing without any call that could fail; kind 2 is removed as an empty
  // folder, and any other kind as a file.
  const int kind = files.PathKind(path);
  if (kind == 0) return DeleteResult::Missing;
  try {
    // Attributes are cleared first, because a read-only file or folder would refuse removal.
    files.SetAttributes(path, 0);
    if (kind == 2) files.UniRemoveEmptyFolder(path);
    else if (!files.UniRemoveFile(path)) return DeleteResult::Refused;
    return DeleteResult::Deleted;
  } catch (const NumberedError& e) {
    // A layer file-not-found counts as Missing, so a path that vanished after PathKind is not
    // reported as a failure.
    const uint32_t systemError = files.LastSystemError();
    if (e.number() == kErrFileNotFound) return DeleteResult::Missing;
    if (systemError == kErrorDirNotEmpty) return DeleteResult::NotEmpty;
    return IsInUseError(e, systemError) ? DeleteResult::InUse : DeleteResult::Failed;
  }
}

DeleteOutcome DeleteWildcard(UninstallRunState& state, UnicodeFile& files, const std::wstring& path) {
  const PathParts parts = SplitFolderAndName(path);
  files.ListFiles(parts.folder, parts.name, kListFiles, false, false, false, false, INT_MAX, INT_MAX);
  const std::vector<std::wstring> matches = files.ListA();
  DeleteOutcome outcome;
  for (const std::wstring& file : matches) {
    if (IsKept(state.KeepList, file)) continue;
    DeleteResult r = DeleteSingle(files, file);
    if (r == DeleteResult::InUse) outcome.inUse.push_back(file);
    // Priority: Missing (nothing deleted) < Deleted < InUse/Failed, and the last failure wins.
    // Example: matches a deleted, b in use, c deleted give InUse with inUse = {b}. If every match
    // is kept, the result stays Missing.
    if (r == DeleteResult::Deleted && outcome.result == DeleteResult::Missing) outcome.result = r;
    if (r == DeleteResult::InUse || r == DeleteResult::Failed) outcome.result = r;
  }
  return outcome;
}

// The known folders of the user and of all users: the shell folders by their
// CSIDL numbers, then those that have none.
constexpr int kProfileCsidls[] = {
    0x02, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0B, 0x0D, 0x0E, 0x10, 0x13, 0x15, 0x16, 0x17, 0x18, 0x19,
    0x1A, 0x1B, 0x1C, 0x1F, 0x20, 0x21, 0x22, 0x27, 0x2D, 0x2E, 0x2F, 0x30, 0x35, 0x36, 0x37, 0x3B};
// The user's profile, stored apart in UserProfileFolder rather than in ProfileFolders.
constexpr int kCsidlProfile = 0x28;
constexpr platform::KnownFolderId kProfileKnownFolders[] = {
    platform::KnownFolderId::Downloads, platform::KnownFolderId::SavedGames,
    platform::KnownFolderId::Contacts,  platform::KnownFolderId::Links,
    platform::KnownFolderId::Searches,  platform::KnownFolderId::Public,
    platform::KnownFolderId::PublicDownloads, platform::KnownFolderId::LocalAppDataLow};

// Order-keeping and case-insensitive; an empty folder is dropped.
void AddOnce(std::vector<std::wstring>& list, const std::wstring& folder) {
  if (folder.empty()) return;
  for (const std::wstring& listed : list)
    if (EqualsNoCase(listed, folder)) return;
  list.push_back(folder);
}

}  // namespace

void FindProfileFolders(UninstallRunState& state, platform::Machine& machine) {
  // An empty folder stays empty, so CanonicalPath is never asked to resolve an unknown folder.
  const auto canonical = [&](const std::wstring& folder) {
    return folder.empty() ? folder : CanonicalPath(machine.files, folder);
  };
  // Both lists are cleared before they are filled, so a second call adds no duplicates.
  state.ProfileFolders.clear();
  for (int csidl : kProfileCsidls) AddOnce(state.ProfileFolders, canonical(machine.system.SpecialFolder(csidl)));
  for (platform::KnownFolderId id : kProfileKnownFolders)
    AddOnce(state.ProfileFolders, canonical(machine.system.KnownFolder(id)));
  state.UserProfileFolder = canonical(machine.system.SpecialFolder(kCsidlProfile));
  // Before Windows Vista the profiles lie in "Documents and Settings"; from
  // then on that name leads to them too.
  state.ProfileRoots.clear();
  AddOnce(state.ProfileRoots, canonical(machine.system.KnownFolder(platform::KnownFolderId::UserProfiles)));
  const PathParts profile = SplitFolderAndName(state.UserProfileFolder);
  // The parent of the user's profile is a root too: "C:\Users\me" adds "C:\Users". It is added
  // only when a path below that parent counts as a full path below a root.
  if (!profile.name.empty() && IsFullPathBelowRoot(profile.folder + L"\\x")) AddOnce(state.ProfileRoots, profile.folder);
  // Taken from the drive of the Windows folder, whether or not the folder exists: "C:\Windows"
  // adds "C:\Documents and Settings".
  if (state.WindowsFolder.size() >= 2 && state.WindowsFolder[1] == L':')
    AddOnce(state.ProfileRoots, state.WindowsFolder.substr(0, 2) + L"\\Documents and Settings");
}

std::wstring VirtualStoreMirror(const UninstallRunState& state, platform::Machine& machine, Services& services,
                                const std::wstring& localAppData) {
  if (localAppData.empty() || state.ProgramFolder.empty()) return std::wstring();
  const std::wstring program = CanonicalPath(machine.files, state.ProgramFolder);
  const std::wstring virtualisedFolders[] = {state.ProgramFilesFolder, state.ProgramFilesFolder64,
                                             state.WindowsFolder, state.CommonAppDataFolder};
  const bool virtualised = std::any_of(std::begin(virtualisedFolders), std::end(virtualisedFolders),
                                       [&](const std::wstring& folder) { return IsInside(program, folder); });
  // substr(2) keeps the leading backslash: "C:\Program Files\Vendor\Tool" gives "\Program
  // Files\Vendor\Tool" after "\VirtualStore". UNC and other drive-less program folders get no
  // mirror.
  if (!virtualised || program.size() < 3 || program[1] != L':' || program[2] != L'\\') return std::wstring();
  const std::wstring mirror = Plain(localAppData) + L"\\VirtualStore" + program.substr(2);
  return services.files.FolderExists(mirror) ? mirror : std::wstring();
}

bool IsInsideOrEqual(const std::wstring& path, const std::wstring& folder) {
  const std::wstring p = Plain(path), f = Plain(folder);
  if (f.empty() || !StartsWithNoCase(p, f)) return false;
  // The next character must be a backslash, so "C:\Tool2" is not inside "C:\Tool"; an empty folder
  // matches nothing.
  return p.size() == f.size() || p[f.size()] == L'\\';
}

bool IsInside(const std::wstring& path, const std::wstring& folder) {
  // Equal paths are excluded by comparing the plain lengths.
  return IsInsideOrEqual(path, folder) && Plain(path).size() > Plain(folder).size();
}

bool MayRemovePath(const UninstallRunState& state, platform::Machine& machine, const std::wstring& pathIn) {
  const std::wstring path = Plain(pathIn);
  // Only "*." marks a wildcard; any other path is checked as a single path.
  const std::size_t star = path.find(L"*.");
  if (star == npos) return MayRemoveSingle(state, machine, path);
  const PathParts parts = SplitFolderAndName(path);
  // "C:\Tool\*.log" checks its folder "C:\Tool" as a single path; a "*" in the folder part is
  // refused.
  if (parts.folder.find(L'*') != npos || !MayRemoveSingle(state, machine, parts.folder)) return false;
  const std::wstring folder = CanonicalPath(machine.files, parts.folder);
  // A wildcard is refused at or below the Windows and system folders, while a single file named
  // there can pass the single-path test.
  for (const std::wstring& system : {state.WindowsFolder, state.SystemFolder, state.SystemFolder32})
    if (!system.empty() && IsInsideOrEqual(folder, system)) return false;
  return true;
}

bool IsKept(const std::vector<std::wstring>& keepList, const std::wstring& path) {
  const std::size_t star = path.find(L"*.");
  for (const std::wstring& keep : keepList) {
    if (star == npos) {
      // A single path must equal an entry, ignoring case; a kept folder does not keep the files
      // below it.
      if (EqualsNoCase(keep, path)) return true;
      continue;
    }
    // Example: keep "C:\T\data.db" and wildcard "C:\T\*.db" give the same folder and ".db" on both
    // sides, so the wildcard is kept. "C:\T\*.*" is kept by any entry in C:\T.
    const PathParts kept = SplitFolderAndName(keep), wildcard = SplitFolderAndName(path);
    if (!EqualsNoCase(kept.folder, wildcard.folder)) continue;
    const std::size_t dot = kept.name.rfind(L'.');
    const std::wstring keptExtension = dot == npos ? std::wstring() : kept.name.substr(dot);
    const std::wstring extension = path.substr(star + 1);
    if (extension == L".*" || keptExtension == L".*" || EqualsNoCase(extension, keptExtension)) return true;
  }
  return false;
}

DeleteOutcome DeletePath(UninstallRunState& state, platform::Machine& machine, Services& services,
                         const std::wstring& path) {
  DeleteOutcome outcome;
  // Order of checks: guard, then links, then keep list. A path that is both protected and kept is
  // logged as protected, and a kept path is refused without a log line.
  if (!MayRemovePath(state, machine, path)) {
    services.log.Line(L" - Not removed (a protected location): " + path);
    outcome.result = DeleteResult::Refused;
    return outcome;
  }
  if (LeadsThroughLink(services.files, state.ProgramFolder, path) ||
      LeadsThroughLink(services.files, state.VirtualStoreFolder, path)) {
    services.log.Line(L" - Not removed (reached through a link): " + path);
    outcome.result = DeleteResult::Refused;
    return outcome;
  }
  if (IsKept(state.KeepList, path)) {
    outcome.result = DeleteResult::Refused;
    return outcome;
  }
  // DeleteWildcard applies the keep list again to each matched file.
  if (path.find(L"*.") != npos) return DeleteWildcard(state, services.files, path);
  outcome.result = DeleteSingle(services.files, path);
  if (outcome.result == DeleteResult::InUse) outcome.inUse.push_back(path);
  return outcome;
}

void ScheduleAtRestart(UninstallRunState& state, platform::Machine& machine, Services& services,
                       const std::wstring& path, const std::wstring& target) {
  // Only a deletion is guarded; a move with a target is registered without this check.
  if (target.empty() && !MayRemovePath(state, machine, path)) return;
  const uint32_t platformId = services.os.Version().platformId;
  // The restart runs without redirection: a deletion names the file it sees now.
  if (target.empty())
    RegisterRestartMove(machine, services, platformId, RestartTargetOf(services, state.SystemFolder, path), L"");
  else
    ScheduleRestartReplace(machine, services, platformId, state.SystemFolder, path, target);
  // The path comes first in RestartList, then its target.
  state.RestartList.push_back(path);
  if (!target.empty()) state.RestartList.push_back(target);
  // max keeps a restart state of 2 that is already set.
  state.RestartState = std::max(state.RestartState, 1);
}

void DeferInUsePath(UninstallRunState& state, platform::Machine& machine, Services& services,
                    const std::wstring& path) {
  // A folder is only collected here; End, and Run's error path, schedule each locked folder for
  // the restart later.
  if (services.files.FolderExists(path)) {
    state.LockedFolders.push_back(path);
    return;
  }
  ScheduleAtRestart(state, machine, services, path);
}

bool IsInUseError(const NumberedError& e, uint32_t systemError) {
  // Two layer error numbers and two system codes count as in use; file-not-found is handled before
  // this in DeleteSingle.
  return e.number() == kErrPermissionDenied || e.number() == kErrPathFileAccess ||
         systemError == kErrorSharingViolation || systemError == kErrorLockViolation;
}

}  // namespace tovak
