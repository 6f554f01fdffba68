// Copying, moving and deleting files.
#include <cmath>
#include <sstream>

#include "core/paths.h"
#include "core/text_case.h"
#include "services/unicode_file.h"

namespace tovak {

using namespace platform;

namespace {

constexpr uint32_t kShellMoveFlags =
    kFofSilent | kFofNoConfirmation | kFofNoConfirmMkdir | kFofNoErrorUi | kFofNoCopySecurityAttribs;
constexpr uint32_t kStreamChunk = 1u << 20;
const wchar_t kNameUSource[] = L"NameU function";

// 200 for 209,715,200 bytes; 1.5 for 1,572,864.
std::wstring Megabytes(int64_t bytes) {
  std::wostringstream out;
  // Fifteen significant digits keep fractions that the default six would round away, so 1,048,577
  // bytes prints as 1.00000095367432 and not as 1.
  out.precision(15);
  out << static_cast<double>(bytes) / 1024.0 / 1024.0;
  return out.str();
}

// Closes a raw file handle on every way out.
struct HandleCloser {
  FileSystem& files;
  FileHandle handle = 0;
  // Only a nonzero handle is closed, so an Open that failed and left the handle at 0 closes
  // nothing, whether the copy returns or throws.
  ~HandleCloser() {
    if (handle) files.Close(handle);
  }
};

}  // namespace

bool UnicodeFile::DeleteFileLong(const std::wstring& path, bool useLongPath) {
  // Unlike CopyFileLong, which passes 0, the delete passes 260 to Prefixed along with the caller's
  // useLongPath choice.
  return TrySystem(files_.Delete(Prefixed(path, useLongPath, 260)));
}

// A path containing "*." is split into folder and name and handed to DeleteMatching; any other
// path is one delete. Protected paths return false before anything is deleted.
bool UnicodeFile::UniRemoveFile(const std::wstring& path) {
  bool ok;
  if (path.find(L"*.") == std::wstring::npos) {
    if (IsProtected(path)) return false;
    ok = DeleteFileLong(path, longPathMode_);
  } else {
    if (IsProtected(path)) return false;
    PathParts parts = SplitFolderAndName(path);
    ok = DeleteMatching(parts.folder, false, true, parts.name, std::wstring());
    // The pattern branch throws only when DeleteMatching recorded file-not-found; every other
    // failure comes back as false.
    if (!ok && recordedError_ == kErrFileNotFound) throw MakeError(kErrFileNotFound, L"Kill (overloaded) function");
    return ok;
  }
  if (ok) return true;
  uint32_t e = lastSystemError_;
  // A folder at the path is reported as file-not-found, so removing a folder through this call
  // never shows the delete's own access error.
  if (FolderExists(path)) e = kErrorFileNotFound;
  lastSystemError_ = e;  // the delete's own error, not the folder check's
  throw SystemCallError(e, ErrorMapping::Standard, L"Kill (overloaded) function", L"UniRemoveFile error ");
}

bool UnicodeFile::CopyFileLong(const std::wstring& source, const std::wstring& target, bool failIfExists) {
  // The target takes the long-path prefix only when destinationPrefixing_ is set as well; the
  // source needs only longPathMode_.
  return TrySystem(files_.Copy(Prefixed(source, longPathMode_, 0),
                               Prefixed(target, longPathMode_ && destinationPrefixing_, 0), failIfExists));
}

// Copies without overwriting, then deletes the source. `copied` tells the caller which step
// failed: false with `copied` false means nothing changed, and false with `copied` true means the
// target exists but the source could not be deleted.
bool UnicodeFile::CopyThenDelete(const std::wstring& source, const std::wstring& target, bool& copied) {
  copied = CopyFileLong(source, target, true);
  if (!copied) return false;
  if (DeleteFileLong(source, longPathMode_)) return true;
  uint32_t e = lastSystemError_;
  // The copy is undone only while the source is still there, so exactly one of the two remains;
  // the delete's error is then put back over whatever these calls left.
  if (FileExists(source)) DeleteFileLong(target, longPathMode_);
  lastSystemError_ = e;
  return false;
}

// PathKind 0 throws not-found, 1 is treated as a file and any other value as a folder. The call
// returns false only when a file was copied but its source stayed; every other failure throws.
bool UnicodeFile::NameU(const std::wstring& sourceIn, const std::wstring& targetIn, bool preferCopyForLongFiles) {
  std::wstring source = StripTrailingBackslash(sourceIn), target = StripTrailingBackslash(targetIn);
  int kind = PathKind(source);
  if (kind == 0) throw MakeError(kErrFileNotFound, kNameUSource);
  bool isFile = kind == 1, copied = false;
  // Short paths, or any path when longPathMode_ is off, go through the shell move; in long path
  // mode a 300-character source takes the MoveFileExW route below.
  if (!longPathMode_ || (source.size() < 260 && target.size() < 260)) {
    // The shell move is never allowed to merge into or replace an existing target of the same
    // kind.
    if (isFile ? FileExists(target) : FolderExists(target)) throw MakeError(kErrFileExists, kNameUSource);
    SysError shell = files_.ShellMove(source, target, kShellMoveFlags);
    lastSystemError_ = shell;
    if (shell == kOk) return true;
    if (isFile) {
      if (CopyThenDelete(source, target, copied)) return true;
      // The target now exists but so does the source, so false is returned instead of an error.
      if (copied) return false;
    }
    // A file whose copy also failed is still reported with the shell move's error, not the copy's.
    throw SystemCallError(shell, ErrorMapping::ShellMove, kNameUSource, L"SHFileOperationW move error ");
  }
  std::wstring route = L"MoveFileExW";
  if (!isFile || !preferCopyForLongFiles) {
    // The move resets the target's access list and moves back if that reset fails.
    if (UniMoveFile(source, target, longPathMode_, true, true)) return true;
    // A folder has no copy fallback. A file falls through to copy-and-delete, and the message
    // still names MoveFileExW.
    if (!isFile) throw SystemCallError(lastSystemError_, ErrorMapping::Move, kNameUSource, route + L" move error ");
  } else {
    route = L"CopyFileW/DeleteFileW";
  }
  if (CopyThenDelete(source, target, copied)) return true;
  if (copied) return false;
  throw SystemCallError(lastSystemError_, ErrorMapping::Move, kNameUSource, route + L" move error ");
}

// Moves with copying allowed across volumes. When resetSecurity is set it then gives the target an
// empty, unprotected access list. If that fails and undoOnSecurityFailure is set, the move is
// reversed and the call reports the security error.
bool UnicodeFile::UniMoveFile(const std::wstring& source, const std::wstring& target, bool useLongPath,
                              bool resetSecurity, bool undoOnSecurityFailure) {
  std::wstring from = Prefixed(source, useLongPath, 260);
  std::wstring to = Prefixed(target, useLongPath && destinationPrefixing_, 260);
  if (!TrySystem(files_.Move(from, to, kMoveCopyAllowed))) return false;
  if (!resetSecurity) return true;
  // The result of enabling the privilege is not checked; a missing privilege shows up only as a
  // failed access-list change.
  EnablePrivilege(true, L"SeRestorePrivilege");
  // An empty list that is not protected leaves only what the new folder
  // passes down; a protected empty list would lock everybody out.
  SysError e = files_.SetEmptyAccessList(to, kDaclSecurityInformation | kUnprotectedDaclSecurityInformation);
  if (e == kOk || !undoOnSecurityFailure) return true;
  // The reverse move's own result is ignored; lastSystemError_ then holds the access-list error,
  // not this move's.
  files_.Move(to, from, kMoveCopyAllowed);
  lastSystemError_ = e;
  return false;
}

// Copies byte by byte when the API copy has failed. The source is opened shared for reading and
// writing and the target with no sharing; newFileOnly makes an existing target an error instead of
// truncating it. Every failure throws.
void UnicodeFile::StreamCopy(const std::wstring& source, const std::wstring& target, bool newFileOnly) {
  auto fail = [](SysError e) {
    return SystemCallError(e, ErrorMapping::StreamCopy, L"FileCopy", L"FileCopy error ");
  };
  HandleCloser in{files_}, out{files_};
  if (SysError e = files_.Open(source, FileAccess::Read, FileCreation::OpenExisting, kShareRead | kShareWrite, in.handle))
    throw fail(e);
  const FileCreation creation = newFileOnly ? FileCreation::CreateNew : FileCreation::CreateAlways;
  if (SysError e = files_.Open(target, FileAccess::Write, creation, 0, out.handle)) throw fail(e);
  std::string buffer(kStreamChunk, '\0');
  for (;;) {
    uint32_t got = 0, put = 0;
    if (SysError e = files_.Read(in.handle, &buffer[0], kStreamChunk, got)) throw fail(e);
    // A read of zero bytes marks the end of the source and is the only normal way out of the loop.
    if (got == 0) return;
    SysError e = files_.Write(out.handle, buffer.data(), got, put);
    // A short write that still reports success is turned into kErrorDiskFull, so the thrown error
    // is never kOk.
    if (e != kOk || put != got) throw fail(e ? e : kErrorDiskFull);
  }
}

// Tries a move first when the size rule asks for one, then the API copy, then StreamCopy. `verify`
// is in and out: it is cleared when StreamCopy leaves no target. When it stays set, the two sizes
// are compared and the target's size in KB is added to installedSizeKb_.
bool UnicodeFile::BestFileCopy(const std::wstring& source, const std::wstring& target, bool& verify,
                               bool clearAttributes, int64_t attributes, int64_t moveThreshold, bool newFileOnly) {
  bool moved = false, result = false;
  int64_t sourceSize = -1;
  // The source size is read only when a later step needs it; otherwise it stays -1.
  if (verify || moveThreshold > 0) sourceSize = FileSize(source);
  auto tryMove = [&] {
    try {
      return NameU(source, target, false);
    } catch (const NumberedError&) {
      return false;
    }
  };
  auto applyAttributes = [&] {
    if (attributes < 0) return;
    SetAttributes(target, static_cast<uint32_t>(attributes));
    Log(L" - File attributes set on " + target + L" is " + std::to_wstring(attributes));
  };
  // Threshold 1 always tries a move. A larger threshold moves only bigger files: 209,715,200 with
  // a 300 MB source moves and logs "> 200MB". Zero or below never moves.
  if (moveThreshold == 1) {
    moved = tryMove();
  } else if (moveThreshold > 1 && sourceSize > moveThreshold) {
    moved = tryMove();
    Log(L" - File is > " + Megabytes(moveThreshold) +
        (moved ? L"MB; Move performed instead and it succeeded." : L"MB; Move attempt performed instead but it failed, so trying copy."));
  }
  // When the move succeeded, no copy is made.
  const bool copied = moved || CopyFileLong(source, target, newFileOnly);
  // With newFileOnly, an existing target is an error here and does not fall through to StreamCopy.
  if (!copied && newFileOnly && IsAlreadyExists(lastSystemError_)) throw MakeError(kErrFileExists, L"BestFileCopy function");
  if (copied) {
    // Clearing comes first, so attributes of zero or more then replace the cleared set.
    if (clearAttributes) SetAttributes(target, 0);
    applyAttributes();
    result = true;
  } else {
    Log(L" - Warning: File failed to be copied with API.");
    bool existedBefore = FileExists(target);
    StreamCopy(source, target, newFileOnly);
    bool existsAfter = FileExists(target);
    // Success counts only when StreamCopy created the target; a target that was already there
    // might be the old file, so the result stays false while verification still runs.
    if (!existsAfter) {
      verify = false;
    } else if (!existedBefore) {
      applyAttributes();
      result = true;
    } else {
      Log(L" - Warning: File possibly was failed to be copied.");
    }
  }
  if (!verify) return result;
  int64_t targetSize = FileSize(target);
  // A source size below zero skips the comparison and adds nothing to the total.
  if (sourceSize < 0) return result;
  // A 1,572,864-byte target adds 1536 KB.
  if (targetSize >= 0) installedSizeKb_ += static_cast<double>(targetSize) / 1024.0;
  // A target whose size could not be read has a negative size, so it never matches a known source
  // size and throws.
  if (targetSize != sourceSize)
    throw NumberedError(kErrOperation, L"BestFileCopy function",
                        L"FileCopy source and target bytes do not match or could not be verified to match.");
  return result;
}

}  // namespace tovak
