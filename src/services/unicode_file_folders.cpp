// Folders: creating and removing them, the writability test, listings and
// pattern deletion.
#include "core/name_pattern.h"
#include "core/paths.h"
#include "core/text_case.h"
#include "services/unicode_file.h"

namespace tovak {

using namespace platform;

namespace {

// Skipping "." and ".." keeps a walk from re-entering the same folder or climbing to its parent.
bool IsDotEntry(const FindEntry& e) { return e.name == L"." || e.name == L".."; }

// A junction or symbolic link (a reparse point). Walks never follow one, not
// even as the folder they were asked for: what it leads to is not that
// folder's own, and may be anywhere (a user's documents, another drive).
bool IsLink(FileSystem& files, const std::wstring& path) {
  FileAttributeData data;
  // A failed query counts as "not a link".
  return files.GetAttributes(path, data) == kOk && (data.attributes & kAttrReparsePoint);
}

// The levels of a path from its root down: "C:", "C:\a", "C:\a\b".
std::vector<std::wstring> PathLevels(const std::wstring& path) {
  // On a drive path the root ends at the first backslash. On a network path the root is
  // "\\server\share", so "\\s\h\a" gives "\\s\h" and "\\s\h\a". A path with no separator after its
  // root is a single level.
  std::size_t rootEnd = path.find(L'\\');
  if (path.compare(0, 2, L"\\\\") == 0) {
    std::size_t server = path.find(L'\\', 2);
    rootEnd = server == std::wstring::npos ? std::wstring::npos : path.find(L'\\', server + 1);
  }
  std::vector<std::wstring> levels;
  std::size_t end = rootEnd;
  for (;;) {
    levels.push_back(path.substr(0, end));
    if (end == std::wstring::npos) break;
    end = path.find(L'\\', end + 1);
  }
  return levels;
}

}  // namespace

// One instance is shared by every level of a DeleteWalk. `failures` counts files and folders that
// could not be removed. `seen` counts entries for the pump and, with foundAny, tells the first
// call apart.
struct UnicodeFile::WalkState {
  bool recurse = false;
  bool filesOnly = false;
  std::wstring pattern;
  std::wstring skipText;
  int failures = 0;
  std::size_t seen = 0;
  bool foundAny = false;
};

bool UnicodeFile::CreateFolderLong(const std::wstring& path, bool useLongPath) {
  // Prefixing needs both useLongPath and destination prefixing, and applies only from 248
  // characters; removal uses 260 and useLongPath alone.
  return TrySystem(files_.CreateFolder(Prefixed(StripTrailingBackslash(path), useLongPath && destinationPrefixing_, 248)));
}

void UnicodeFile::UniCreateFolder(const std::wstring& path) {
  if (!CreateFolderLong(path, longPathMode_))
    throw SystemCallError(lastSystemError_, ErrorMapping::Folder, L"MkDir (overloaded) function",
                          L"UniCreateFolder error ");
}

bool UnicodeFile::RemoveFolderLong(const std::wstring& path, bool useLongPath) {
  return TrySystem(files_.RemoveFolder(Prefixed(StripTrailingBackslash(path), useLongPath, 260)));
}

void UnicodeFile::UniRemoveEmptyFolder(const std::wstring& path) {
  if (!RemoveFolderLong(path, longPathMode_))
    throw SystemCallError(lastSystemError_, ErrorMapping::Folder, L"RmDir (overloaded) function",
                          L"UniRemoveEmptyFolder error ");
}

bool UnicodeFile::CreateFolderPath(const std::wstring& path, bool setAttributes, uint32_t attributes,
                                   bool firstMissingOnly) {
  createdFolders_.clear();
  std::vector<std::wstring> levels = PathLevels(StripTrailingBackslash(path));
  std::size_t start = levels.size();
  while (start > 0 && !FolderExists(levels[start - 1])) --start;
  // Not even the root exists. When the whole path exists, the loop is skipped and true is returned
  // with createdFolders_ empty.
  if (start == 0) return false;
  std::size_t end = firstMissingOnly ? std::min(start + 1, levels.size()) : levels.size();
  try {
    for (std::size_t i = start; i < end; ++i) {
      UniCreateFolder(levels[i]);
      createdFolders_.push_back(levels[i]);
      if (setAttributes) SetAttributes(levels[i], attributes);
    }
  } catch (const NumberedError&) {
    // Levels created before the failure stay on disk and stay listed in createdFolders_; the
    // result of SetAttributes is ignored.
    return false;
  }
  return true;
}

bool UnicodeFile::TestFolderWritable(const std::wstring& folderIn, int mode) {
  std::wstring folder = StripTrailingBackslash(folderIn);
  // Mode 1 tests a folder only, mode 2 a file only, and other modes both; for a path shorter than
  // four characters, such as "C:", mode 3 falls back to a folder only.
  if (mode == 3 && folder.size() < 4) mode = 1;
  std::wstring made;
  if (!FolderExists(folder)) {
    if (!CreateFolderPath(folder, false, 0, true) || createdFolders_.empty()) return false;
    // Only the first missing level is created and tested, then removed at the end; that removal
    // succeeds only while the folder is empty.
    made = folder = createdFolders_.front();
  }
  const std::wstring testFolder = folder + L"\\1928283Test", testFile = folder + L"\\kdjkfjpop76.dat";
  // Leftovers from an earlier test are cleared first, so the create steps cannot fail on them.
  DeleteFileLong(testFile, longPathMode_);
  RemoveFolderLong(testFolder, longPathMode_);
  bool ok = true;
  try {
    if (mode != 2) UniCreateFolder(testFolder);
    if (mode != 1) {
      SlotGuard slot(*this);
      OpenForOutput(testFile, slot.Number(), kCpAnsi, false);
      WriteText(slot.Number(), L"H");
      slot.Close();  // an open file cannot be removed
      UniRemoveFile(testFile);
    }
    if (mode != 2) UniRemoveEmptyFolder(testFolder);
  } catch (const NumberedError&) {
    DeleteFileLong(testFile, longPathMode_);
    RemoveFolderLong(testFolder, longPathMode_);
    ok = false;
  }
  if (!made.empty()) RemoveFolderLong(made, longPathMode_);
  return ok;
}

void UnicodeFile::ClearListings() {
  listA_.clear();
  listB_.clear();
}

void UnicodeFile::ListFiles(const std::wstring& folderIn, const std::wstring& pattern, int kind, bool recurse,
                            bool append, bool skipSpecialFolders, bool includeRoot, int capacityA, int capacityB) {
  if (folderIn.empty()) return;
  std::vector<std::wstring>& list = kind == kListFolders ? listB_ : listA_;
  // Folders and non-recursive file lists use capacityB, all others capacityA; a capacity of zero
  // or less lists nothing.
  int capacity = kind == kListFolders ? capacityB : (kind == kListFiles && !recurse) ? capacityB : capacityA;
  std::size_t limit = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
  if (!append) list.clear();
  // The other list is cleared even when appending; the size total and ticks are reset on every
  // call.
  if (kind == kListFilesAndFolders) listB_.clear();
  if (kind == kListFolders) listA_.clear();
  listingTotalSize_ = 0;
  listingStartTick_ = system_.TickCount();
  const std::wstring top = StripTrailingBackslash(folderIn);
  const bool link = top.size() > 2 && IsLink(files_, Prefixed(top, true, 0));  // "C:" is a drive, never a link
  if (list.size() < limit && !link) {
    std::size_t seen = 0;
    ListWalk(EnsureTrailingBackslash(folderIn), pattern, kind, recurse, skipSpecialFolders, limit, seen);
    // The root is added after its contents, and only while there is room.
    if (includeRoot && list.size() < limit) list.push_back(folderIn);
  }
  listingEndTick_ = system_.TickCount();
}

void UnicodeFile::ListWalk(const std::wstring& folder, const std::wstring& pattern, int kind, bool recurse,
                           bool skipSpecialFolders, std::size_t limit, std::size_t& seen) {
  std::vector<FindEntry> entries;
  // `folder` already ends in a backslash; a failed search silently ends this level.
  if (files_.FindFiles(folder + L"*.*", entries) != kOk) return;
  std::vector<std::wstring>& list = kind == kListFolders ? listB_ : listA_;
  for (const auto& e : entries) {
    if (IsDotEntry(e) || (e.attributes & kAttrReparsePoint)) continue;
    Pump(++seen);
    std::wstring full = folder + e.name;
    if (e.attributes & kAttrDirectory) {
      // Folders are listed before their contents. Past the limit the walk goes on, so
      // listingTotalSize_ still sums every matching file.
      if (kind != kListFiles && list.size() < limit) list.push_back(full);
      // The whole path is tested, so a start folder whose path contains one of the words keeps
      // every subfolder from being entered; such folders are still listed.
      std::wstring upper = ToUpper(full);
      bool special = upper.find(L"DISTRIBUTIONS") != std::wstring::npos ||
                     upper.find(L"_$BACKUPS$_") != std::wstring::npos;
      if (recurse && !(skipSpecialFolders && special))
        ListWalk(full + L"\\", pattern, kind, recurse, skipSpecialFolders, limit, seen);
    } else if (kind != kListFolders && NameMatchesPattern(e.name, pattern)) {
      if (list.size() < limit) list.push_back(full);
      listingTotalSize_ += e.size;
    }
  }
}

bool UnicodeFile::DeleteMatching(const std::wstring& folderIn, bool recurse, bool filesOnly,
                                 const std::wstring& pattern, const std::wstring& skipText) {
  recordedError_ = 0;
  std::wstring folder = StripTrailingBackslash(folderIn);
  // A missing folder returns false with recordedError_ left at 0.
  if (!FolderExists(folder)) return false;
  if (IsLink(files_, Prefixed(folder, true, 0))) {
    if (!filesOnly) return RemoveFolderLong(folder, longPathMode_);  // the link itself, never what it leads to
    recordedError_ = kErrFileNotFound;
    return false;
  }
  WalkState state;
  state.recurse = recurse;
  state.filesOnly = filesOnly;
  state.pattern = pattern;
  state.skipText = skipText;
  DeleteWalk(folder, state);
  if (!state.foundAny) {
    recordedError_ = kErrFileNotFound;
    return false;
  }
  if (state.failures > 0) return false;
  // Without recursion or in files-only mode, success means no failures. Otherwise the walk should
  // have removed the folder itself, which is checked after a one-second wait.
  if (filesOnly || !recurse) return true;
  WaitSeconds(1);
  return !FolderExists(folder);
}

// Deletes what the walk accepts below `folder`, and `folder` itself when it
// is no longer needed. True when `folder` was removed.
bool UnicodeFile::DeleteWalk(const std::wstring& folder, WalkState& state) {
  // True only on the first call: any nested call comes after at least one entry has been counted.
  bool top = state.seen == 0 && !state.foundAny;
  std::vector<FindEntry> entries;
  // A failed search leaves the list empty, and the folder is still tried for removal below.
  files_.FindFiles(folder + L"\\*.*", entries);
  bool subfolderLeft = false;
  for (const auto& e : entries) {
    if (IsDotEntry(e)) continue;
    Pump(++state.seen);
    std::wstring full = folder + L"\\" + e.name;
    if (e.attributes & kAttrDirectory) {
      bool entered = state.recurse && !(e.attributes & kAttrReparsePoint);
      // At the top level an entered subfolder counts as found, but matches inside subfolders never
      // set foundAny.
      if (entered && top) state.foundAny = true;
      // A subfolder that is not entered, or not removed, keeps its parent from being removed.
      if (!entered || !DeleteWalk(full, state)) subfolderLeft = true;
      continue;
    }
    if (!NameMatchesPattern(e.name, state.pattern)) continue;
    if (top) state.foundAny = true;
    // Protected and skipped files count as found but stay. Like non-matching files, they then make
    // the folder removal fail, which adds a failure.
    if (IsProtected(full)) continue;
    if (!state.skipText.empty() && FindNoCase(e.name, state.skipText) != std::wstring::npos) continue;
    // Clearing to normal lets read-only files be deleted; the result is ignored.
    SetAttributes(full, 0);
    if (!DeleteFileLong(full, longPathMode_)) ++state.failures;
  }
  if (state.filesOnly || subfolderLeft) return false;
  SetAttributes(folder, 0);
  // A second removal is tried only when the first fails.
  if (RemoveFolderLong(folder, longPathMode_) || RemoveFolderLong(folder, longPathMode_)) return true;
  ++state.failures;
  return false;
}

}  // namespace tovak
