#include "engine/install/install_backups.h"

#include <utility>

#include "core/paths.h"
#include "core/text_case.h"
#include "platform/file_system.h"
#include "services/file_swap.h"

namespace tovak {

InstallBackups::InstallBackups(const InstallerState& state, UnicodeFile& files, RunLog& log)
    : state_(state), files_(files), log_(log) {}

InstallBackups::~InstallBackups() = default;  // the index slots close themselves

std::wstring InstallBackups::Parent(const Kind& kind) const {
  return StripTrailingBackslash(state_.InstallFolder) + L"\\" + kind.folderName;
}

std::wstring InstallBackups::Folder(const Kind& kind) const {
  return Parent(kind) + L"\\" + std::to_wstring(kind.number);
}

// ---- making backups ----

// A run keeps one folder of each kind; it takes a new one only when it has
// none (or its folder went when its last system-file backup was restored).
std::wstring InstallBackups::BackupOverwrittenFile(const std::wstring& path) {
  if (overwrite_.number == 0 || !files_.FolderExists(Folder(overwrite_))) ChooseFolder(overwrite_);
  return Backup(overwrite_, path, false);
}

std::wstring InstallBackups::BackupSystemFile(const std::wstring& path, bool is64Bit) {
  if (system_.number == 0 || !files_.FolderExists(Folder(system_))) ChooseFolder(system_);
  std::wstring backup = Backup(system_, path, is64Bit);
  ++system_.count;
  return backup;
}

// The copy is indexed only once it exists with the size of the original, so
// the caller never deletes a file whose copy is missing or cut short.
std::wstring InstallBackups::Backup(Kind& kind, const std::wstring& path, bool is64Bit) {
  OpenIndex(kind);
  Log(std::wstring(L" - Back up original file to ") + kind.folderName + L" folder");
  IndexLine line;
  line.name = ChooseName(kind, SplitFolderAndName(path).name);
  line.path = path;
  line.is64Bit = is64Bit;
  const std::wstring copy = Folder(kind) + L"\\" + line.name;
  CopyVerified(path, copy);
  try {
    WriteIndexLine(kind, line);
  } catch (const NumberedError&) {
    files_.SetAttributes(copy, 0);
    files_.DeleteFileLong(copy, true);
    throw;
  }
  return copy;
}

// The next free number of the kind's folder tree, created.
void InstallBackups::ChooseFolder(Kind& kind) {
  CloseIndex(kind);
  kind.lines.clear();
  kind.codePage = kCpDefault;
  const std::wstring parent = Parent(kind), name = kind.folderName;
  if (!files_.FolderExists(parent)) {
    Log(L" - Make " + name + L" folder");
    files_.UniCreateFolder(parent);
    try {
      files_.UniCreateFolder(parent + L"\\1");
    } catch (const NumberedError&) {
      files_.RemoveFolderLong(parent, true);
      throw;
    }
    kind.number = 1;
    Log(L" - " + name + L" folder created");
    return;
  }
  int n = 1;
  while (files_.PathKind(parent + L"\\" + std::to_wstring(n)) != 0) ++n;
  Log(L" - Make " + name + L" #" + std::to_wstring(n) + L" folder");
  files_.UniCreateFolder(parent + L"\\" + std::to_wstring(n));
  kind.number = n;
  Log(L" - " + name + L" #" + std::to_wstring(n) + L" folder created");
}

std::vector<std::wstring> InstallBackups::IndexFiles() const {
  std::vector<std::wstring> indexes;
  for (const Kind* kind : {&overwrite_, &system_})
    if (kind->number > 0) indexes.push_back(IndexPath(*kind));
  return indexes;
}

void InstallBackups::OpenIndex(Kind& kind) {
  const std::wstring index = IndexPath(kind), name = kind.folderName;
  const bool exists = files_.FileExists(index);
  if (kind.slot.Number() && exists) return;
  CloseIndex(kind);
  SlotGuard slot(files_);
  if (!exists) {
    Log(L" - Start " + name + L" index file in folder " + std::to_wstring(kind.number));
    kind.lines.clear();
    files_.OpenForOutput(index, slot.Number(), kind.codePage, true);
  } else {
    Log(L" - Open " + name + L" index file for append");
    files_.SetAttributes(index, 0);
    ReadIndex(kind);
    files_.OpenForAppend(index, slot.Number(), kind.codePage, true);
  }
  kind.codePage = files_.SlotCodePage(slot.Number());
  kind.slot = std::move(slot);
}

void InstallBackups::ReadIndex(Kind& kind) { kind.lines = ReadBackupIndex(files_, IndexPath(kind)); }

// The file's own name, or with the smallest number that neither a file in
// the folder nor a line of the index holds.
std::wstring InstallBackups::ChooseName(const Kind& kind, const std::wstring& fileName) {
  if (!NameTaken(kind, fileName)) return fileName;
  Log(L" - A file with that name already exists in the backup folder - renaming");
  int k = 1;
  while (NameTaken(kind, fileName + std::to_wstring(k))) ++k;
  return fileName + std::to_wstring(k);
}

bool InstallBackups::NameTaken(const Kind& kind, const std::wstring& name) {
  for (const IndexLine& line : kind.lines)
    if (EqualsNoCase(line.name, name)) return true;
  return files_.PathKind(Folder(kind) + L"\\" + name) != 0;
}

// A plain copy (no verification pass, attributes as they are), then checked:
// it must exist with the source's size. What a failed copy left is removed;
// the name was free, so nothing else is.
void InstallBackups::CopyVerified(const std::wstring& source, const std::wstring& target) {
  auto removeCopy = [&] {
    files_.SetAttributes(target, 0);
    files_.DeleteFileLong(target, true);
  };
  bool verify = false, copied = false;
  try {
    copied = files_.BestFileCopy(source, target, verify, false, -1, 0);
  } catch (const NumberedError&) {
    removeCopy();
    throw;
  }
  const int64_t size = files_.FileSize(source);
  if (copied && size >= 0 && files_.FileSize(target) == size) return KeepAttributes(source, target);
  removeCopy();
  throw NumberedError(kErrPathFileAccess, L"BackupFile function",
                      L"The backup copy " + target + L" of " + source + L" could not be made.");
}

void InstallBackups::WriteIndexLine(Kind& kind, const IndexLine& line) {
  kind.lines.push_back(line);
  const std::wstring text = BackupIndexLineText(line);
  try {
    // A path the index's code page cannot hold would come back as another
    // path: the index is then written again, whole, in UTF-8.
    if (!files_.CanEncode(text, kind.codePage)) return RewriteIndex(kind);
    files_.WriteText(kind.slot.Number(), text);
  } catch (const NumberedError&) {
    // What a failed write left behind is replaced by the lines that are true.
    kind.lines.pop_back();
    try {
      RewriteIndex(kind);
    } catch (const NumberedError&) {
    }
    throw;
  }
}

// The index rewritten from `kind.lines`: written whole beside the folder
// first, so that a failure leaves the old index as it was. The index is left
// closed; the next backup opens it for append.
void InstallBackups::RewriteIndex(Kind& kind) {
  CloseIndex(kind);
  const std::wstring index = IndexPath(kind), fresh = Folder(kind) + L".ovindex";
  std::vector<std::wstring> texts;
  for (const IndexLine& line : kind.lines) texts.push_back(BackupIndexLineText(line));
  if (kind.codePage == kCpDefault) kind.codePage = files_.DefaultCodePage();
  for (const std::wstring& text : texts)
    if (!files_.CanEncode(text, kind.codePage)) kind.codePage = kCpUtf8;
  try {
    WriteLinesFile(files_, fresh, texts, kind.codePage);
  } catch (const NumberedError&) {
    files_.DeleteFileLong(fresh, true);
    throw;
  }
  files_.SetAttributes(index, 0);
  const bool replaced = files_.CopyFileLong(fresh, index, false);
  files_.DeleteFileLong(fresh, true);
  if (!replaced) throw NumberedError(kErrPathFileAccess, L"BackupFile function", L"The index " + index + L" could not be rewritten.");
}

void InstallBackups::CloseIndex(Kind& kind) { kind.slot.Close(); }

void InstallBackups::CloseIndexes(bool phaseEndedNormally) {
  struct {
    Kind& kind;
    const wchar_t *close, *readOnly, *hidden;
  } kinds[] = {
      {overwrite_, L" - Close overwrite index file", L" - Make overwrite index file read-only",
       L" - Make OverwriteFileBackups folder hidden"},
      {system_, L" - Close SystemFileBackups index file", L" - Make SystemFileBackups index file read-only",
       L" - Make SystemFileBackups folder hidden"},
  };
  for (auto& k : kinds) {
    if (k.kind.slot.Number()) Log(k.close);
    CloseIndex(k.kind);
    if (!phaseEndedNormally || k.kind.number == 0 || !files_.FileExists(IndexPath(k.kind))) continue;
    Log(k.readOnly);
    files_.SetAttributes(IndexPath(k.kind), platform::kAttrReadOnly);
    Log(k.hidden);
    for (const std::wstring& folder : {Folder(k.kind), Parent(k.kind)}) {
      try {
        files_.SetAttributes(folder, files_.GetAttr(folder) | platform::kAttrHidden);
      } catch (const NumberedError&) {
      }
    }
  }
}

// ---- putting files back ----

// A copy made by streaming the bytes has plain attributes: it gets those of
// the file it copies, so that the file comes back as it was.
void InstallBackups::KeepAttributes(const std::wstring& from, const std::wstring& to) {
  try {
    const uint32_t attributes = files_.GetAttr(from);
    if (files_.GetAttr(to) != attributes) files_.SetAttributes(to, attributes);
  } catch (const NumberedError&) {
  }
}

// A plain copy back, checked: the file is back when it exists with the size
// of its copy. What lies at the path now is this install's (or the original
// itself), so a read-only one does not stop the copy.
bool InstallBackups::PutBack(const std::wstring& backup, const std::wstring& path) {
  try {
    bool verify = false;
    const int64_t size = files_.FileSize(backup);
    if (size < 0) return false;
    if (files_.FileExists(path)) files_.SetAttributes(path, 0);
    if (!files_.BestFileCopy(backup, path, verify, false, -1, 0) || files_.FileSize(path) != size) return false;
    KeepAttributes(backup, path);
    return true;
  } catch (const NumberedError&) {
    return false;
  }
}

void InstallBackups::ForgetLine(Kind& kind, const std::wstring& name) {
  for (auto it = kind.lines.begin(); it != kind.lines.end(); ++it) {
    if (!EqualsNoCase(it->name, name)) continue;
    kind.lines.erase(it);
    return RewriteIndex(kind);
  }
}

bool InstallBackups::RestoreSystemFile(const std::wstring& path, const std::wstring& backup) {
  Log(L" - Restoring file from SystemFileBackups folder to original location");
  if (!PutBack(backup, path)) {
    Log(L" - The file could not be restored; its original is kept in the backup file " + backup);
    return false;
  }
  Log(L" - Deleting file from SystemFileBackups folder");
  files_.SetAttributes(backup, 0);
  if (!files_.DeleteFileLong(backup, true)) {
    Log(L" - The backup file " + backup + L" could not be deleted and stays in the backup folder");
    return true;
  }
  try {
    ForgetLine(system_, SplitFolderAndName(backup).name);
  } catch (const NumberedError&) {
  }
  if (--system_.count == 0) RemoveRunFolder(system_, true);
  return true;
}

// With every error ignored: the index (when asked), the run's numbered
// folder and, for the first number, the kind's parent folder; folders go
// only when empty.
void InstallBackups::RemoveRunFolder(Kind& kind, bool removeIndex) {
  if (kind.number == 0) return;
  CloseIndex(kind);
  const std::wstring folder = Folder(kind), parent = Parent(kind);
  if (removeIndex) {
    files_.SetAttributes(IndexPath(kind), 0);
    files_.DeleteFileLong(IndexPath(kind), true);
    kind.lines.clear();
  }
  files_.SetAttributes(folder, 0);
  files_.RemoveFolderLong(folder, true);
  if (kind.number == 1) {
    files_.SetAttributes(parent, 0);
    files_.RemoveFolderLong(parent, true);
  }
}

void InstallBackups::RemoveEmptySystemBackupFolders() { RemoveRunFolder(system_, false); }

void InstallBackups::RestoreOverwrittenFiles() {
  Kind& kind = overwrite_;
  if (kind.number == 0) return;
  CloseIndex(kind);
  const std::wstring folder = Folder(kind);
  if (!files_.FolderExists(folder)) return;
  // Without its index the folder holds no copy (a copy is made only where its
  // line can be written), so an empty folder goes. A read-only index that
  // cannot be made writable is still read: the files it names are already gone.
  if (!files_.FileExists(IndexPath(kind))) return RemoveRunFolder(kind, false);
  files_.SetAttributes(IndexPath(kind), 0);
  files_.SetAttributes(folder, 0);
  if (kind.number == 1) files_.SetAttributes(Parent(kind), 0);
  try {
    kind.lines = ReadBackupIndex(files_, IndexPath(kind));
  } catch (const NumberedError&) {
    Log(L" - The overwritten files could not be restored; their originals are kept in " + folder);
    return;
  }
  std::vector<IndexLine> kept;
  for (const IndexLine& line : kind.lines) {
    const std::wstring backup = folder + L"\\" + line.name;
    if (PutBack(backup, line.path)) {
      files_.SetAttributes(backup, 0);
      if (files_.DeleteFileLong(backup, true)) continue;
    } else {
      Log(L" - The file " + line.path + L" could not be restored; its original is kept in the backup file " + backup);
    }
    kept.push_back(line);
  }
  kind.lines = kept;
  if (!kept.empty()) {
    try {
      RewriteIndex(kind);
    } catch (const NumberedError&) {
    }
    CloseIndex(kind);
    return;
  }
  RemoveRunFolder(kind, true);
}

}  // namespace tovak
