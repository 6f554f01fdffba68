// The FileSystem calls of the in-memory machine.
#include <algorithm>
#include <cstring>

#include "core/paths.h"
#include "core/text_case.h"
#include "platform/memory/memory_file_system.h"

namespace tovak::platform {
namespace {
constexpr SysError kErrorNotSameDevice = 17;
constexpr SysError kErrorInvalidHandle = 6;

bool WildcardMatch(const std::wstring& name, const std::wstring& pattern) {
  if (pattern == L"*.*" || pattern == L"*") return true;
  std::size_t n = 0, p = 0, starP = std::wstring::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || UpperChar(pattern[p]) == UpperChar(name[n]))) {
      ++n, ++p;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      starP = p++, starN = n;
    } else if (starP != std::wstring::npos) {
      p = starP + 1, n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// Owned by Administrators and writable by nobody else; a kind that lets its
// owner write leaves that user able to change it.
bool AdminsOnlyWrite(const std::optional<ProtectedAccess>& kind) {
  return kind == ProtectedAccess::AdminsSystemFullUsersRead || kind == ProtectedAccess::AdminsSystemOnly;
}

}  // namespace

SysError MemoryFileSystem::GetAttributes(const std::wstring& path, FileAttributeData& out) {
  Record(FsOp::GetAttributes, path);
  if (SysError e = Injected(FsOp::GetAttributes, path)) return e;
  Resolved r;
  if (SysError e = Resolve(path, kMaxPath, r)) return e;
  const Node* n = Find(r.key);
  if (!n) return MissingError(r.key);
  if (r.trailingBackslash && !n->folder) return kErrorInvalidName;
  out.attributes = n->attributes;
  out.size = n->folder ? 0 : static_cast<int64_t>(n->data->size());
  return kOk;
}

SysError MemoryFileSystem::SetAttributes(const std::wstring& path, uint32_t attributes) {
  Record(FsOp::SetAttributes, path, std::wstring(), attributes);
  if (SysError e = Injected(FsOp::SetAttributes, path)) return e;
  Resolved r;
  if (SysError e = Resolve(path, kMaxPath, r)) return e;
  Node* n = Find(r.key);
  if (!n) return MissingError(r.key);
  uint32_t kept = attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive | 0x100 | 0x2000);
  if (n->folder) kept |= kAttrDirectory;
  n->attributes = kept ? kept : kAttrNormal;
  return kOk;
}

SysError MemoryFileSystem::Open(const std::wstring& path, FileAccess access, FileCreation creation, uint32_t share,
                                FileHandle& out) {
  out = 0;
  Record(FsOp::Open, path, std::wstring(), static_cast<uint32_t>(creation));
  if (SysError e = Injected(FsOp::Open, path)) return e;
  Resolved r;
  if (SysError e = Resolve(path, kMaxPath, r)) return e;
  Node* n = Find(r.key);
  if (n && n->folder) return kErrorAccessDenied;
  if (!n) {
    if (creation == FileCreation::OpenExisting || access == FileAccess::Query) return MissingError(r.key);
    if (!ParentExists(r.key)) return kErrorPathNotFound;
  } else {
    if (creation == FileCreation::CreateNew) return kErrorFileExists;
    if (n->held && access != FileAccess::Query) return kErrorSharingViolation;
    if (access == FileAccess::Write && (n->attributes & kAttrReadOnly)) return kErrorAccessDenied;
    if (access == FileAccess::Write && n->running) return kErrorSharingViolation;
    if (SharingConflict(r.key, access, share)) return kErrorSharingViolation;
  }
  if (!n) {
    Node node;
    node.path = r.display;
    nodes_[r.key] = node;
  } else if (creation == FileCreation::CreateAlways) {
    n->data = std::make_shared<std::string>();
    n->version.reset();
  }
  out = nextHandle_++;
  handles_[out] = OpenFile{r.key, access, share, 0};
  return kOk;
}

SysError MemoryFileSystem::Read(FileHandle file, void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  auto h = handles_.find(file);
  if (h == handles_.end()) return kErrorInvalidHandle;
  Record(FsOp::Read, nodes_[h->second.key].path, std::wstring(), count);
  if (SysError e = Injected(FsOp::Read, nodes_[h->second.key].path)) return e;
  if (h->second.access != FileAccess::Read) return kErrorAccessDenied;
  const std::string& data = *nodes_[h->second.key].data;
  int64_t pos = h->second.position;
  if (pos >= static_cast<int64_t>(data.size())) return kOk;
  done = static_cast<uint32_t>(std::min<int64_t>(count, static_cast<int64_t>(data.size()) - pos));
  std::memcpy(buffer, data.data() + pos, done);
  h->second.position += done;
  return kOk;
}

SysError MemoryFileSystem::Write(FileHandle file, const void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  auto h = handles_.find(file);
  if (h == handles_.end()) return kErrorInvalidHandle;
  Node& node = nodes_[h->second.key];
  Record(FsOp::Write, node.path, std::wstring(), count);
  if (SysError e = Injected(FsOp::Write, node.path)) return e;
  if (h->second.access != FileAccess::Write) return kErrorAccessDenied;
  int64_t pos = h->second.position;
  int64_t end = pos + count;
  if (SysError e = Reserve(end - static_cast<int64_t>(node.data->size()))) return e;
  if (node.data.use_count() > 1) node.data = std::make_shared<std::string>(*node.data);
  if (static_cast<int64_t>(node.data->size()) < end) node.data->resize(static_cast<std::size_t>(end));
  std::memcpy(&(*node.data)[static_cast<std::size_t>(pos)], buffer, count);
  h->second.position = end;
  done = count;
  return kOk;
}

SysError MemoryFileSystem::Seek(FileHandle file, int64_t offset, SeekOrigin origin, int64_t& position) {
  auto h = handles_.find(file);
  if (h == handles_.end()) return kErrorInvalidHandle;
  Record(FsOp::Seek, nodes_[h->second.key].path);
  if (SysError e = Injected(FsOp::Seek, nodes_[h->second.key].path)) return e;
  int64_t base = origin == SeekOrigin::Begin     ? 0
                 : origin == SeekOrigin::Current ? h->second.position
                                                 : static_cast<int64_t>(nodes_[h->second.key].data->size());
  if (base + offset < 0) return kErrorInvalidParameter;
  position = h->second.position = base + offset;
  return kOk;
}

SysError MemoryFileSystem::GetSize(FileHandle file, int64_t& size) {
  auto h = handles_.find(file);
  if (h == handles_.end()) return kErrorInvalidHandle;
  size = static_cast<int64_t>(nodes_[h->second.key].data->size());
  return kOk;
}

void MemoryFileSystem::Close(FileHandle file) { handles_.erase(file); }

SysError MemoryFileSystem::CopyNode(const Resolved& from, const Resolved& to, bool failIfExists) {
  Node* source = Find(from.key);
  if (!source) return MissingError(from.key);
  if (source->folder) return kErrorAccessDenied;
  if (source->held || SharingConflict(from.key, FileAccess::Read, kShareRead)) return kErrorSharingViolation;
  if (!ParentExists(to.key)) return kErrorPathNotFound;
  Node* target = Find(to.key);
  if (target) {
    if (failIfExists) return kErrorFileExists;
    if (target->folder || (target->attributes & kAttrReadOnly) || target->running) return kErrorAccessDenied;
    if (target->held || SharingConflict(to.key, FileAccess::Write, 0)) return kErrorSharingViolation;
  }
  int64_t old = target ? static_cast<int64_t>(target->data->size()) : 0;
  if (SysError e = Reserve(static_cast<int64_t>(source->data->size()) - old)) return e;
  Node copy = *source;
  copy.path = to.display;
  copy.held = copy.running = false;
  copy.securityReset = 0;
  copy.attributes |= kAttrArchive;
  copy.attributes &= ~kAttrNormal;
  if (copyShortfall_ > 0) {
    std::size_t keep = copy.data->size() - std::min<std::size_t>(copy.data->size(), static_cast<std::size_t>(copyShortfall_));
    copy.data = std::make_shared<std::string>(copy.data->substr(0, keep));
    copyShortfall_ = 0;
  }
  nodes_[to.key] = copy;
  return kOk;
}

SysError MemoryFileSystem::Copy(const std::wstring& source, const std::wstring& target, bool failIfExists) {
  Record(FsOp::Copy, source, target, failIfExists);
  if (SysError e = Injected(FsOp::Copy, source, target)) return e;
  Resolved from, to;
  if (SysError e = Resolve(source, kMaxPath, from)) return e;
  if (SysError e = Resolve(target, kMaxPath, to)) return e;
  return CopyNode(from, to, failIfExists);
}

SysError MemoryFileSystem::MoveNode(const Resolved& from, const Resolved& to, bool replace) {
  Node* source = Find(from.key);
  if (!source) return MissingError(from.key);
  if (source->held) return kErrorSharingViolation;
  if (!ParentExists(to.key)) return kErrorPathNotFound;
  if (from.key == to.key) return kOk;
  if (Node* target = Find(to.key)) {
    if (!replace) return kErrorAlreadyExists;
    if (target->folder || source->folder || (target->attributes & kAttrReadOnly) || target->running)
      return kErrorAccessDenied;
    if (target->held || OpenWithoutDeleteShare(to.key)) return kErrorSharingViolation;
  }
  if (to.key.compare(0, from.key.size() + 1, from.key + L"\\") == 0) return kErrorInvalidParameter;
  std::vector<std::pair<std::wstring, Node>> moved;
  for (auto it = nodes_.lower_bound(from.key); it != nodes_.end();) {
    bool inside = it->first == from.key || it->first.compare(0, from.key.size() + 1, from.key + L"\\") == 0;
    if (!inside) break;
    Node node = it->second;
    node.path = to.display + node.path.substr(from.display.size());
    moved.emplace_back(to.key + it->first.substr(from.key.size()), node);
    it = nodes_.erase(it);
  }
  for (auto& [key, node] : moved) nodes_[key] = node;
  for (auto& [handle, file] : handles_)
    if (file.key == from.key) file.key = to.key;
  return kOk;
}

SysError MemoryFileSystem::Move(const std::wstring& source, const std::wstring& target, uint32_t flags) {
  Record(FsOp::Move, source, target, flags);
  if (SysError e = Injected(FsOp::Move, source, target)) return e;
  Resolved from, to;
  if (SysError e = Resolve(source, kMaxPath, from)) return e;
  if (flags & kMoveDelayUntilReboot) {
    // Windows keeps the names as given: the restart applies no redirection.
    if (!target.empty() && Resolve(target, kMaxPath, to) != kOk) return kErrorInvalidName;
    pendingRenames_.push_back({Unredirected(source), target.empty() ? std::wstring() : Unredirected(target)});
    return kOk;
  }
  if (SysError e = Resolve(target, kMaxPath, to)) return e;
  if (VolumeOf(from.key) != VolumeOf(to.key)) {
    Node* n = Find(from.key);
    if (!n) return MissingError(from.key);
    if (!(flags & kMoveCopyAllowed) || n->folder) return kErrorNotSameDevice;
    if (SysError e = CopyNode(from, to, !(flags & kMoveReplaceExisting))) return e;
    nodes_.erase(from.key);
    return kOk;
  }
  return MoveNode(from, to, flags & kMoveReplaceExisting);
}

SysError MemoryFileSystem::ShellMove(const std::wstring& source, const std::wstring& target, uint32_t flags) {
  Record(FsOp::ShellMove, source, target, flags);
  if (SysError e = Injected(FsOp::ShellMove, source, target)) return e;
  // Without confirmation the shell replaces an existing target.
  return Move(source, target, kMoveCopyAllowed | kMoveReplaceExisting);
}

SysError MemoryFileSystem::Delete(const std::wstring& path) {
  Record(FsOp::Delete, path);
  if (SysError e = Injected(FsOp::Delete, path)) return e;
  Resolved r;
  if (SysError e = Resolve(path, kMaxPath, r)) return e;
  Node* n = Find(r.key);
  if (!n) return MissingError(r.key);
  if (n->folder || (n->attributes & kAttrReadOnly) || n->running) return kErrorAccessDenied;
  if (n->held || OpenWithoutDeleteShare(r.key)) return kErrorSharingViolation;
  if (freeSpace_ != INT64_MAX) freeSpace_ += static_cast<int64_t>(n->data->size());
  nodes_.erase(r.key);
  return kOk;
}

SysError MemoryFileSystem::CreateFolder(const std::wstring& path) {
  Record(FsOp::CreateFolder, path);
  if (SysError e = Injected(FsOp::CreateFolder, path)) return e;
  return MakeFolder(path, std::nullopt, true);
}

SysError MemoryFileSystem::LongPath(const std::wstring& path, std::wstring& out) {
  out.clear();
  Record(FsOp::LongPath, path);
  if (SysError e = Injected(FsOp::LongPath, path)) return e;
  Resolved r;
  if (SysError e = Resolve(path, kMaxPath, r)) return e;
  if (!Find(r.key)) return MissingError(r.key);
  const std::wstring given = LongNames(Unredirected(path));
  out = HasLongPathPrefix(path) ? AddLongPathPrefix(given) : given;
  return kOk;
}

SysError MemoryFileSystem::CreateProtectedFolder(const std::wstring& path, ProtectedAccess kind) {
  Record(FsOp::CreateProtectedFolder, path, std::wstring(), static_cast<uint32_t>(kind));
  if (SysError e = Injected(FsOp::CreateProtectedFolder, path)) return e;
  return MakeFolder(path, kind, false);
}

bool MemoryFileSystem::IsProtectedFolder(const std::wstring& path) {
  Resolved r;
  if (Resolve(path, kMaxPath, r) != kOk) return false;
  const Node* n = Find(r.key);
  return n && n->folder && AdminsOnlyWrite(n->protection);
}

bool MemoryFileSystem::IsProtectedFile(const std::wstring& path) {
  Resolved r;
  if (Resolve(path, kMaxPath, r) != kOk) return false;
  const Node* n = Find(r.key);
  return n && !n->folder && AdminsOnlyWrite(n->protection);
}

SysError MemoryFileSystem::ProtectFile(const std::wstring& path, ProtectedAccess kind) {
  Record(FsOp::ProtectFile, path, std::wstring(), static_cast<uint32_t>(kind));
  if (SysError e = Injected(FsOp::ProtectFile, path)) return e;
  Resolved r;
  if (SysError e = Resolve(path, kMaxPath, r)) return e;
  Node* n = Find(r.key);
  if (!n) return MissingError(r.key);
  n->protection = kind;
  return kOk;
}

SysError MemoryFileSystem::MakeFolder(const std::wstring& path, std::optional<ProtectedAccess> kind, bool inherit) {
  Resolved r;
  if (SysError e = Resolve(path, kMaxFolderPath, r)) return e;
  if (Find(r.key)) return kErrorAlreadyExists;
  if (!ParentExists(r.key)) return kErrorPathNotFound;
  Node node;
  node.path = r.display;
  node.folder = true;
  node.attributes = kAttrDirectory;
  node.protection = inherit ? Find(ParentKey(r.key))->protection : kind;
  nodes_[r.key] = node;
  return kOk;
}

SysError MemoryFileSystem::RemoveFolder(const std::wstring& path) {
  Record(FsOp::RemoveFolder, path);
  if (SysError e = Injected(FsOp::RemoveFolder, path)) return e;
  Resolved r;
  if (SysError e = Resolve(path, kMaxPath, r)) return e;
  Node* n = Find(r.key);
  if (!n) return MissingError(r.key);
  if (!n->folder) return kErrorDirectory;
  if (VolumeOf(r.key) == r.key || (n->attributes & kAttrReadOnly)) return kErrorAccessDenied;
  if (HasChildren(r.key)) return kErrorDirNotEmpty;
  nodes_.erase(r.key);
  junctions_.erase(r.key);  // the link goes, never what it leads to
  return kOk;
}

SysError MemoryFileSystem::FindFiles(const std::wstring& pattern, std::vector<FindEntry>& out) {
  out.clear();
  Record(FsOp::FindFiles, pattern);
  if (SysError e = Injected(FsOp::FindFiles, pattern)) return e;
  PathParts parts = SplitFolderAndName(pattern);
  Resolved folder;
  if (SysError e = Resolve(parts.folder, kMaxPath, folder)) return e == kErrorInvalidName ? kErrorPathNotFound : e;
  const Node* dir = Find(folder.key);
  if (!dir || !dir->folder) return kErrorPathNotFound;
  if (parts.name.empty()) return kErrorFileNotFound;
  bool isRoot = VolumeOf(folder.key) == folder.key;
  if (!isRoot) {
    for (const wchar_t* dot : {L".", L".."})
      if (WildcardMatch(dot, parts.name)) out.push_back({dot, kAttrDirectory, 0});
  }
  const std::wstring listed = ListedKey(folder.key);
  for (auto it = nodes_.lower_bound(listed + L"\\"); it != nodes_.end(); ++it) {
    if (it->first.compare(0, listed.size() + 1, listed + L"\\") != 0) break;
    if (ParentKey(it->first) != listed) continue;
    std::wstring name = SplitFolderAndName(it->second.path).name;
    if (!WildcardMatch(name, parts.name)) continue;
    out.push_back({name, it->second.attributes,
                   it->second.folder ? 0 : static_cast<int64_t>(it->second.data->size())});
  }
  return out.empty() ? kErrorFileNotFound : kOk;
}

SysError MemoryFileSystem::SetEmptyAccessList(const std::wstring& path, uint32_t securityInformation) {
  Record(FsOp::SetEmptyAccessList, path, std::wstring(), securityInformation);
  if (SysError e = Injected(FsOp::SetEmptyAccessList, path)) return e;
  Resolved r;
  if (SysError e = Resolve(path, kMaxPath, r)) return e;
  Node* n = Find(r.key);
  if (!n) return MissingError(r.key);
  n->securityReset = securityInformation;
  return kOk;
}

bool MemoryFileSystem::ReadFixedVersion(const std::wstring& path, FixedVersionInfo& out) {
  Resolved r;
  if (Resolve(path, kMaxPath, r) != kOk) return false;
  const Node* n = Find(r.key);
  if (!n || !n->version) return false;
  out = *n->version;
  return true;
}

SysError MemoryFileSystem::FullPath(const std::wstring& path, std::wstring& out) {
  Record(FsOp::FullPath, path);
  if (SysError e = Injected(FsOp::FullPath, path)) return e;
  if (HasLongPathPrefix(path) || path.compare(0, 4, L"\\\\.\\") == 0) {
    out = path;
    return kOk;
  }
  return Normalize(path, out);
}

SysError MemoryFileSystem::DiskSpace(const std::wstring& folder, uint64_t& total, uint64_t& free) {
  Record(FsOp::DiskSpace, folder);
  if (SysError e = Injected(FsOp::DiskSpace, folder)) return e;
  Resolved r;
  if (SysError e = Resolve(folder, kMaxPath, r)) return e;
  const Node* n = Find(r.key);
  if (!n || !n->folder) return kErrorPathNotFound;
  total = kDiskSize;
  free = freeSpace_ == INT64_MAX ? kDiskFree : static_cast<uint64_t>(freeSpace_);
  return kOk;
}

SysError MemoryFileSystem::ShortPath(const std::wstring& path, std::wstring& out) {
  out.clear();
  Record(FsOp::ShortPath, path);
  if (SysError e = Injected(FsOp::ShortPath, path)) return e;
  Resolved r;
  if (SysError e = Resolve(path, kMaxPath, r)) return e;
  if (!Find(r.key)) return MissingError(r.key);
  std::wstring given = LongNames(Unredirected(path));
  std::wstring volume = VolumeOf(ToUpper(given));
  std::wstring folderKey = ToUpper(given.substr(0, volume.size()));
  out = HasLongPathPrefix(path) ? L"\\\\?\\" + given.substr(0, volume.size()) : given.substr(0, volume.size());
  std::wstring rest = given.substr(std::min(given.size(), volume.size() + 1));
  for (std::size_t start = 0; start < rest.size();) {
    std::size_t end = std::min(rest.find(L'\\', start), rest.size());
    std::wstring name = rest.substr(start, end - start);
    out += L"\\" + ShortNameIn(folderKey, name);
    folderKey += L"\\" + ToUpper(name);
    start = end + 1;
  }
  return kOk;
}

}  // namespace tovak::platform
