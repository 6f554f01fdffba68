// An in-memory file system that behaves like the Win32 one where the file
// layer and the engine depend on it: drives and UNC shares, case-insensitive
// names, attributes, the 260-character limit of unprefixed paths, the
// cleaning of unprefixed ones ("." and ".." steps, trailing dots and blanks
// of a name) and the literal handling of "\\?\" paths, the administrative
// shares of the machine itself ("\\localhost\C$"), short names, junctions, sharing and files held by other
// processes, running programs, a disk that fills up, WOW64 redirection of
// System32, and errors injected at a chosen operation. Every call is recorded
// with the paths exactly as passed, so tests can check what was asked.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tovak::platform {

enum class FsOp {
  GetAttributes, SetAttributes, Open, Read, Write, Seek, Copy, Move, Delete,
  CreateFolder, RemoveFolder, FindFiles, ShellMove, SetEmptyAccessList, FullPath, DiskSpace, ShortPath,
  CreateProtectedFolder, ProtectFile, LongPath
};

struct FsCall {
  FsOp op;
  std::wstring path;
  std::wstring path2;
  uint32_t flags = 0;
};

struct PendingRename {
  std::wstring source;
  std::wstring target;  // empty: delete at restart
};

class MemoryFileSystem final : public FileSystem {
 public:
  MemoryFileSystem();

  // --- setting up and inspecting the machine (not part of the interface) ---
  void AddVolume(const std::wstring& root);  // "D:" or "\\server\share"
  void AddFolder(const std::wstring& path);  // with every missing parent
  void AddFile(const std::wstring& path, const std::string& content, uint32_t attributes = kAttrArchive);
  // A junction: a folder (a reparse point) through which paths reach the
  // existing folder `target`. Removing it removes the link only.
  void AddJunction(const std::wstring& link, const std::wstring& target);
  void SetVersion(const std::wstring& path, const FixedVersionInfo& version);
  bool Exists(const std::wstring& path) const;
  bool IsFolder(const std::wstring& path) const;
  std::string Content(const std::wstring& path) const;  // empty when missing
  uint32_t Attributes(const std::wstring& path) const;  // 0 when missing
  std::vector<std::wstring> Children(const std::wstring& folder) const;  // names, sorted
  // Another process holds the file open without sharing: opens, copies from
  // it, moves and deletes fail with 32.
  void HoldOpen(const std::wstring& path, bool held = true);
  // A running program: it can be renamed but not deleted (5) or opened for
  // writing (32).
  void MarkRunning(const std::wstring& path, bool running = true);
  // Bytes that may still be written before writes fail with 112; DiskSpace
  // reports them as free (else a fixed amount of a disk of kDiskSize bytes).
  void SetFreeSpace(int64_t bytes);
  static constexpr uint64_t kDiskSize = 500ull << 30;
  static constexpr uint64_t kDiskFree = 180ull << 30;
  // The next `times` calls of `op` whose path holds `pathFragment` (any path
  // when empty) fail with `error`.
  void InjectError(FsOp op, const std::wstring& pathFragment, SysError error, int times = 1);
  // The next copy silently loses its last `bytes` bytes, as over a flaky
  // network share; the copy reports success.
  void ShortenNextCopy(int64_t bytes) { copyShortfall_ = bytes; }
  // WOW64 redirection of "C:\Windows\System32" to "C:\Windows\SysWOW64".
  void SetWow64(bool wow64) { wow64_ = wow64; }
  void SetRedirectionDisabled(bool disabled) { redirectionDisabled_ = disabled; }
  const std::vector<FsCall>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  const std::vector<PendingRename>& PendingRenames() const { return pendingRenames_; }
  // The restart: no process holds a file any more, and the pending renames are
  // carried out in their order, each failure skipped as Windows does.
  void Restart();
  // A folder's access list as IsProtectedFolder judges it: the kind it was
  // created with (CreateFolder inherits the parent's), or none for a folder
  // that a user owns or may write. Folders made by AddFolder have none.
  void SetProtection(const std::wstring& folder, std::optional<ProtectedAccess> kind);
  std::optional<ProtectedAccess> Protection(const std::wstring& folder) const;
  // The security information flags last used to reset the object's access list; 0 when never.
  uint32_t SecurityResetFlags(const std::wstring& path) const;
  int OpenHandleCount() const { return static_cast<int>(handles_.size()); }

  // --- FileSystem ---
  SysError GetAttributes(const std::wstring& path, FileAttributeData& out) override;
  SysError SetAttributes(const std::wstring& path, uint32_t attributes) override;
  SysError Open(const std::wstring& path, FileAccess access, FileCreation creation, uint32_t share,
                FileHandle& out) override;
  SysError Read(FileHandle file, void* buffer, uint32_t count, uint32_t& done) override;
  SysError Write(FileHandle file, const void* buffer, uint32_t count, uint32_t& done) override;
  SysError Seek(FileHandle file, int64_t offset, SeekOrigin origin, int64_t& position) override;
  SysError GetSize(FileHandle file, int64_t& size) override;
  void Close(FileHandle file) override;
  SysError Copy(const std::wstring& source, const std::wstring& target, bool failIfExists) override;
  SysError Move(const std::wstring& source, const std::wstring& target, uint32_t flags) override;
  SysError Delete(const std::wstring& path) override;
  SysError CreateFolder(const std::wstring& path) override;
  SysError RemoveFolder(const std::wstring& path) override;
  SysError FindFiles(const std::wstring& pattern, std::vector<FindEntry>& out) override;
  SysError ShellMove(const std::wstring& source, const std::wstring& target, uint32_t flags) override;
  SysError SetEmptyAccessList(const std::wstring& path, uint32_t securityInformation) override;
  bool ReadFixedVersion(const std::wstring& path, FixedVersionInfo& out) override;
  SysError FullPath(const std::wstring& path, std::wstring& out) override;
  SysError DiskSpace(const std::wstring& folder, uint64_t& total, uint64_t& free) override;
  // A name that is not an 8.3 name gets, the first time it is asked for, the
  // first six letters of its base, "~" and the first number free in its
  // folder, and three letters of its extension. Paths may use the short names
  // handed out.
  SysError ShortPath(const std::wstring& path, std::wstring& out) override;
  // Short names handed out by ShortPath in their long form; the path must exist.
  SysError LongPath(const std::wstring& path, std::wstring& out) override;
  SysError CreateProtectedFolder(const std::wstring& path, ProtectedAccess kind) override;
  bool IsProtectedFolder(const std::wstring& path) override;
  // A file is protected only when SetProtection or ProtectFile gave it a kind
  // that only Administrators and SYSTEM may write.
  bool IsProtectedFile(const std::wstring& path) override;
  // Setup's records: the file keeps the kind, as Protection() reports it.
  SysError ProtectFile(const std::wstring& path, ProtectedAccess kind) override;

 private:
  struct Node {
    std::wstring path;  // as created, for listings
    bool folder = false;
    uint32_t attributes = kAttrArchive;
    std::shared_ptr<std::string> data = std::make_shared<std::string>();
    std::optional<FixedVersionInfo> version;
    bool held = false;
    bool running = false;
    uint32_t securityReset = 0;
    std::optional<ProtectedAccess> protection;
  };
  struct OpenFile {
    std::wstring key;
    FileAccess access;
    uint32_t share;
    int64_t position = 0;
  };
  struct Injection {
    FsOp op;
    std::wstring fragment;
    SysError error;
    int times;
  };
  struct Resolved {
    std::wstring key;      // upper-case full path, no prefix, no trailing backslash
    std::wstring display;  // the same in its own case
    bool trailingBackslash = false;
  };

  static constexpr std::size_t kMaxPath = 260;        // unprefixed paths
  static constexpr std::size_t kMaxFolderPath = 248;  // unprefixed new folders
  static std::wstring ParentKey(const std::wstring& key);

  SysError Resolve(const std::wstring& path, std::size_t limit, Resolved& out) const;
  SysError Normalize(const std::wstring& path, std::wstring& out) const;
  std::wstring Redirect(const std::wstring& path) const;
  SysError Injected(FsOp op, const std::wstring& path, const std::wstring& path2 = std::wstring());
  void Record(FsOp op, const std::wstring& path, const std::wstring& path2 = std::wstring(), uint32_t flags = 0);
  Node* Find(const std::wstring& key);
  const Node* Find(const std::wstring& key) const;
  SysError MissingError(const std::wstring& key) const;  // 2 when the folder exists, else 3
  bool ParentExists(const std::wstring& key) const;
  bool HasChildren(const std::wstring& key) const;
  bool SharingConflict(const std::wstring& key, FileAccess access, uint32_t share) const;
  bool OpenWithoutDeleteShare(const std::wstring& key) const;
  std::wstring VolumeOf(const std::wstring& key) const;
  SysError Reserve(int64_t growth);
  SysError MoveNode(const Resolved& from, const Resolved& to, bool replace);
  SysError CopyNode(const Resolved& from, const Resolved& to, bool failIfExists);
  SysError MakeFolder(const std::wstring& path, std::optional<ProtectedAccess> kind, bool inherit);
  std::wstring Unredirected(const std::wstring& path) const;
  std::wstring LongNames(const std::wstring& path) const;
  std::wstring ThroughJunctions(const std::wstring& path) const;
  std::wstring ListedKey(const std::wstring& key) const;  // a junction's target, else the key
  std::wstring ShortNameIn(const std::wstring& folderKey, const std::wstring& name);

  std::map<std::wstring, Node> nodes_;
  std::vector<std::wstring> volumes_;  // upper-case roots
  std::map<FileHandle, OpenFile> handles_;
  FileHandle nextHandle_ = 1;
  std::vector<Injection> injections_;
  std::vector<FsCall> calls_;
  std::vector<PendingRename> pendingRenames_;
  std::map<std::wstring, std::wstring> shortNames_;    // upper-case long path -> short name
  std::map<std::wstring, std::wstring> shortAliases_;  // upper-case path by short name -> long name
  std::map<std::wstring, std::wstring> junctions_;     // upper-case link -> target as given
  int64_t freeSpace_ = INT64_MAX;
  int64_t copyShortfall_ = 0;
  bool wow64_ = false;
  bool redirectionDisabled_ = false;
};

}  // namespace tovak::platform
