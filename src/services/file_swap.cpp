#include "services/file_swap.h"

#include "core/paths.h"

namespace tovak {

namespace {

const wchar_t kSwapSource[] = L"WriteBesideAndSwapIn";

std::wstring Long(const std::wstring& path) { return AddLongPathPrefix(path, 260); }

void Discard(UnicodeFile& files, const std::wstring& path) {
  files.SetAttributes(path, 0);
  files.DeleteFileLong(path, true);
}

// The new file as it is to stay: its access list first, as setting one may
// reset the attributes.
void Dress(UnicodeFile& files, platform::FileSystem& fileSystem, const std::wstring& temporary, const SwapLook& look) {
  if (look.protect) {
    const platform::SysError e =
        fileSystem.ProtectFile(Long(temporary), platform::ProtectedAccess::AdminsSystemFullUsersRead);
    if (e != platform::kOk) throw SystemCallError(e, ErrorMapping::Standard, kSwapSource, L"ProtectFile error ");
  }
  if (look.attributes != 0 && !files.SetAttributes(temporary, look.attributes))
    throw SystemCallError(files.LastSystemError(), ErrorMapping::Standard, kSwapSource, L"SetAttributes error ");
}

// A read-only file is never replaced by a move: its attributes are cleared
// for the move and put back when the move fails.
void MoveOver(UnicodeFile& files, platform::FileSystem& fileSystem, const std::wstring& temporary,
              const std::wstring& target) {
  const uint32_t attributes = files.FileExists(target) ? files.GetAttr(target) : 0;
  if (attributes != 0) files.SetAttributes(target, 0);
  const platform::SysError e = fileSystem.Move(Long(temporary), Long(target), platform::kMoveReplaceExisting);
  if (e == platform::kOk) return;
  if (attributes != 0) files.SetAttributes(target, attributes);
  throw SystemCallError(e, ErrorMapping::Move, kSwapSource, L"MoveFileExW error ");
}

}  // namespace

SwapLook CurrentLook(UnicodeFile& files, platform::FileSystem& fileSystem, const std::wstring& path) {
  SwapLook look;
  if (!files.FileExists(path)) return look;
  try {
    look.attributes = files.GetAttr(path);
  } catch (const NumberedError&) {
    look.attributes = 0;
  }
  look.protect = fileSystem.IsProtectedFile(Long(path));
  return look;
}

void WriteBesideAndSwapIn(UnicodeFile& files, platform::FileSystem& fileSystem, const std::wstring& target,
                          const std::function<void(const std::wstring& temporary)>& write, const SwapLook& look) {
  const std::wstring temporary = target + L".tmp";
  Discard(files, temporary);  // a leftover of an earlier run
  try {
    write(temporary);
    Dress(files, fileSystem, temporary, look);
    MoveOver(files, fileSystem, temporary, target);
  } catch (...) {
    Discard(files, temporary);
    throw;
  }
}

void WriteLinesFile(UnicodeFile& files, const std::wstring& path, const std::vector<std::wstring>& lines,
                    int codePage) {
  SlotGuard slot(files);  // closed on return: a swap dresses and moves the file only after
  files.OpenForOutput(path, slot.Number(), codePage, true);
  for (const std::wstring& line : lines) files.WriteText(slot.Number(), line, codePage, true);
}

std::function<void(const std::wstring&)> LinesWriter(UnicodeFile& files, const std::vector<std::wstring>& lines,
                                                     int codePage) {
  return [&files, lines, codePage](const std::wstring& temporary) {
    WriteLinesFile(files, temporary, lines, codePage);
  };
}

// A verified copy with the source's attributes: a short copy never takes the
// file's place.
std::function<void(const std::wstring&)> CopyWriter(UnicodeFile& files, const std::wstring& source) {
  return [&files, source](const std::wstring& temporary) {
    bool verify = true;
    if (!files.BestFileCopy(source, temporary, verify, false, -1, 0))
      throw NumberedError(kErrOperation, kSwapSource, L"The copy of " + source + L" could not be made");
  };
}

}  // namespace tovak
