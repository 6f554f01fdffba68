#include "engine/uninstall_run_state.h"

#include <algorithm>
#include <climits>
#include <cwctype>

#include "core/paths.h"
#include "core/text_case.h"
#include "services/restart_operations.h"

namespace tovak {

namespace {

constexpr std::size_t npos = std::wstring::npos;
constexpr uint32_t kErrorSharingViolation = 32;
constexpr uint32_t kErrorLockViolation = 33;
constexpr uint32_t kErrorDirNotEmpty = 145;

void Log(UninstallMachine& machine, const std::wstring& line) {
  if (machine.log) machine.log(line);
}

// The path with forward slashes turned, without its long-path prefix and trailing backslashes.
std::wstring Plain(const std::wstring& path) {
  std::wstring p = RemoveLongPathPrefix(path);
  std::replace(p.begin(), p.end(), L'/', L'\\');
  while (p.size() > 1 && p.back() == L'\\') p.pop_back();
  return p;
}

std::vector<std::wstring> Components(const std::wstring& path) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = path.find(L'\\', start);
    parts.push_back(path.substr(start, end == npos ? npos : end - start));
    if (end == npos) return parts;
    start = end + 1;
  }
}

// A full path below a drive root or a share, without "." or ".." steps.
bool IsFullPathBelowRoot(const std::wstring& path) {
  bool unc = path.rfind(L"\\\\", 0) == 0;
  bool drive = path.size() >= 3 && path[1] == L':' && path[2] == L'\\' && std::iswalpha(path[0]);
  if (!unc && !drive) return false;
  std::vector<std::wstring> parts = Components(unc ? path.substr(2) : path);
  for (const std::wstring& part : parts)
    if (part.empty() || part == L"." || part == L"..") return false;
  return parts.size() > (unc ? 2u : 1u);
}

std::vector<std::wstring> ProtectedFolders(const UninstallRunState& s) {
  std::vector<std::wstring> folders = {s.WindowsFolder,       s.SystemFolder,         s.SystemFolder32,
                                       s.FontsFolder,         s.ProgramFilesFolder,   s.ProgramFilesFolder64,
                                       s.CommonFilesFolder,   s.CommonFilesFolder64,  s.CommonAppDataFolder};
  folders.insert(folders.end(), s.ProfileFolders.begin(), s.ProfileFolders.end());
  return folders;
}

// A single path that is none of the protected folders nor a folder above one.
bool MayRemoveSingle(const UninstallRunState& state, const std::wstring& path) {
  if (!IsFullPathBelowRoot(path)) return false;
  for (const std::wstring& folder : ProtectedFolders(state))
    if (!folder.empty() && IsInsideOrEqual(Plain(folder), path)) return false;
  return true;
}

DeleteResult DeleteSingle(UninstallMachine& machine, const std::wstring& path) {
  UnicodeFile& files = machine.files;
  const int kind = files.PathKind(path);
  if (kind == 0) return DeleteResult::Missing;
  try {
    files.SetAttributes(path, 0);
    if (kind == 2) files.UniRemoveEmptyFolder(path);
    else if (!files.UniRemoveFile(path)) return DeleteResult::Refused;
    return DeleteResult::Deleted;
  } catch (const NumberedError& e) {
    const uint32_t systemError = files.LastSystemError();
    if (e.number() == kErrFileNotFound) return DeleteResult::Missing;
    if (systemError == kErrorDirNotEmpty) return DeleteResult::NotEmpty;
    return IsInUseError(e, systemError) ? DeleteResult::InUse : DeleteResult::Failed;
  }
}

DeleteOutcome DeleteWildcard(UninstallRunState& state, UninstallMachine& machine, const std::wstring& path) {
  const PathParts parts = SplitFolderAndName(path);
  machine.files.ListFiles(parts.folder, parts.name, kListFiles, false, false, false, false, INT_MAX, INT_MAX);
  const std::vector<std::wstring> matches = machine.files.ListA();
  DeleteOutcome outcome;
  for (const std::wstring& file : matches) {
    if (IsKept(state.KeepList, file)) continue;
    DeleteResult r = DeleteSingle(machine, file);
    if (r == DeleteResult::InUse) outcome.inUse.push_back(file);
    if (r == DeleteResult::Deleted && outcome.result == DeleteResult::Missing) outcome.result = r;
    if (r == DeleteResult::InUse || r == DeleteResult::Failed) outcome.result = r;
  }
  return outcome;
}

}  // namespace

bool IsInsideOrEqual(const std::wstring& path, const std::wstring& folder) {
  const std::wstring p = Plain(path), f = Plain(folder);
  if (f.empty() || !StartsWithNoCase(p, f)) return false;
  return p.size() == f.size() || p[f.size()] == L'\\';
}

bool IsInside(const std::wstring& path, const std::wstring& folder) {
  return IsInsideOrEqual(path, folder) && Plain(path).size() > Plain(folder).size();
}

bool MayRemovePath(const UninstallRunState& state, const std::wstring& pathIn) {
  const std::wstring path = Plain(pathIn);
  const std::size_t star = path.find(L"*.");
  if (star == npos) return MayRemoveSingle(state, path);
  const PathParts parts = SplitFolderAndName(path);
  if (parts.folder.find(L'*') != npos || !MayRemoveSingle(state, parts.folder)) return false;
  for (const std::wstring& folder : {state.WindowsFolder, state.SystemFolder, state.SystemFolder32})
    if (!folder.empty() && IsInsideOrEqual(parts.folder, folder)) return false;
  return true;
}

bool IsKept(const std::vector<std::wstring>& keepList, const std::wstring& path) {
  const std::size_t star = path.find(L"*.");
  for (const std::wstring& keep : keepList) {
    if (star == npos) {
      if (EqualsNoCase(keep, path)) return true;
      continue;
    }
    const PathParts kept = SplitFolderAndName(keep), wildcard = SplitFolderAndName(path);
    if (!EqualsNoCase(kept.folder, wildcard.folder)) continue;
    const std::size_t dot = kept.name.rfind(L'.');
    const std::wstring keptExtension = dot == npos ? std::wstring() : kept.name.substr(dot);
    const std::wstring extension = path.substr(star + 1);
    if (extension == L".*" || keptExtension == L".*" || EqualsNoCase(extension, keptExtension)) return true;
  }
  return false;
}

DeleteOutcome DeletePath(UninstallRunState& state, UninstallMachine& machine, const std::wstring& path) {
  DeleteOutcome outcome;
  if (!MayRemovePath(state, path)) {
    Log(machine, L" - Not removed (a protected location): " + path);
    outcome.result = DeleteResult::Refused;
    return outcome;
  }
  if (IsKept(state.KeepList, path)) {
    outcome.result = DeleteResult::Refused;
    return outcome;
  }
  if (path.find(L"*.") != npos) return DeleteWildcard(state, machine, path);
  outcome.result = DeleteSingle(machine, path);
  if (outcome.result == DeleteResult::InUse) outcome.inUse.push_back(path);
  return outcome;
}

void ScheduleAtRestart(UninstallRunState& state, UninstallMachine& machine, const std::wstring& path,
                       const std::wstring& target) {
  if (target.empty() && !MayRemovePath(state, path)) return;
  RestartMachine restart{machine.machine.files, machine.os, machine.redirection, machine.log};
  const uint32_t platformId = machine.os.Version().platformId;
  // The restart runs without redirection: a deletion names the file it sees now.
  if (target.empty()) RegisterRestartMove(restart, platformId, RestartTargetOf(restart, state.SystemFolder, path), L"");
  else ScheduleRestartReplace(restart, platformId, state.SystemFolder, path, target);
  state.RestartList.push_back(path);
  if (!target.empty()) state.RestartList.push_back(target);
  state.RestartState = std::max(state.RestartState, 1);
}

void DeferInUsePath(UninstallRunState& state, UninstallMachine& machine, const std::wstring& path) {
  if (machine.files.FolderExists(path)) {
    state.LockedFolders.push_back(path);
    return;
  }
  ScheduleAtRestart(state, machine, path);
}

bool IsInUseError(const NumberedError& e, uint32_t systemError) {
  return e.number() == kErrPermissionDenied || e.number() == kErrPathFileAccess ||
         systemError == kErrorSharingViolation || systemError == kErrorLockViolation;
}

}  // namespace tovak
