// The file system as the programs reach it: Win32's calls, narrowed to what the
// file layer needs. Every call returns the Windows system error code of its
// failure, 0 on success. Paths are passed exactly as the caller built them
// (long-path prefixes included); implementations decide nothing about them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovak::platform {

using SysError = uint32_t;
constexpr SysError kOk = 0;

// Windows system error codes the portable code names.
constexpr SysError kErrorFileNotFound = 2;
constexpr SysError kErrorPathNotFound = 3;
constexpr SysError kErrorAccessDenied = 5;
constexpr SysError kErrorNoMoreFiles = 18;
constexpr SysError kErrorSharingViolation = 32;
constexpr SysError kErrorHandleEof = 38;
constexpr SysError kErrorFileExists = 80;
constexpr SysError kErrorInvalidParameter = 87;
constexpr SysError kErrorDiskFull = 112;
constexpr SysError kErrorInvalidName = 123;
constexpr SysError kErrorDirNotEmpty = 145;
constexpr SysError kErrorAlreadyExists = 183;
constexpr SysError kErrorFilenameExcedRange = 206;
constexpr SysError kErrorDirectory = 267;
constexpr SysError kErrorNotAllAssigned = 1300;

// The two answers of a create that found the name taken.
inline bool IsAlreadyExists(SysError e) { return e == kErrorFileExists || e == kErrorAlreadyExists; }

// File attribute bits.
constexpr uint32_t kAttrReadOnly = 0x1;
constexpr uint32_t kAttrHidden = 0x2;
constexpr uint32_t kAttrSystem = 0x4;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrNormal = 0x80;
constexpr uint32_t kAttrReparsePoint = 0x400;

// Share mode bits.
constexpr uint32_t kShareRead = 0x1;
constexpr uint32_t kShareWrite = 0x2;
constexpr uint32_t kShareDelete = 0x4;

// MoveFileExW flags.
constexpr uint32_t kMoveReplaceExisting = 0x1;
constexpr uint32_t kMoveCopyAllowed = 0x2;
constexpr uint32_t kMoveDelayUntilReboot = 0x4;

// SHFileOperationW flags used for moves.
constexpr uint32_t kFofSilent = 0x4;
constexpr uint32_t kFofNoConfirmation = 0x10;
constexpr uint32_t kFofNoConfirmMkdir = 0x200;
constexpr uint32_t kFofNoErrorUi = 0x400;
constexpr uint32_t kFofNoCopySecurityAttribs = 0x800;

// Security information flags for resetting an object's access list.
constexpr uint32_t kDaclSecurityInformation = 0x4;
constexpr uint32_t kLabelSecurityInformation = 0x80;
constexpr uint32_t kUnprotectedDaclSecurityInformation = 0x20000000;

enum class FileAccess { Query, Read, Write };

// The explicit, not inherited access lists that CreateProtectedFolder gives a
// new folder; children inherit them. AdminsSystemFullUsersRead: SYSTEM and
// Administrators full control, Users read and execute. OwnerAdminsSystemOnly:
// the current user, Administrators and SYSTEM full control, nobody else.
// AdminsSystemOnly: Administrators and SYSTEM full control, nobody else (what
// an elevated process makes for itself: its own user is no one it trusts).
enum class ProtectedAccess { AdminsSystemFullUsersRead, OwnerAdminsSystemOnly, AdminsSystemOnly };

enum class FileCreation { CreateNew = 1, CreateAlways = 2, OpenExisting = 3, OpenAlways = 4 };
enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

using FileHandle = uint64_t;  // 0: no file

struct FileAttributeData {
  uint32_t attributes = 0;
  int64_t size = 0;
};

struct FindEntry {
  std::wstring name;
  uint32_t attributes = 0;
  int64_t size = 0;
};

// VS_FIXEDFILEINFO's version words and flags (already masked).
struct FixedVersionInfo {
  uint32_t fileVersionMS = 0, fileVersionLS = 0;
  uint32_t productVersionMS = 0, productVersionLS = 0;
  uint32_t flags = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual SysError GetAttributes(const std::wstring& path, FileAttributeData& out) = 0;  // GetFileAttributesExW
  virtual SysError SetAttributes(const std::wstring& path, uint32_t attributes) = 0;      // SetFileAttributesW
  // CreateFileW; sequential access.
  virtual SysError Open(const std::wstring& path, FileAccess access, FileCreation creation, uint32_t share,
                        FileHandle& out) = 0;
  virtual SysError Read(FileHandle file, void* buffer, uint32_t count, uint32_t& done) = 0;
  virtual SysError Write(FileHandle file, const void* buffer, uint32_t count, uint32_t& done) = 0;
  virtual SysError Seek(FileHandle file, int64_t offset, SeekOrigin origin, int64_t& position) = 0;
  virtual SysError GetSize(FileHandle file, int64_t& size) = 0;
  virtual void Close(FileHandle file) = 0;

  virtual SysError Copy(const std::wstring& source, const std::wstring& target, bool failIfExists) = 0;  // CopyFileW
  // MoveFileExW; an empty target is none (with kMoveDelayUntilReboot: delete at the restart).
  virtual SysError Move(const std::wstring& source, const std::wstring& target, uint32_t flags) = 0;
  virtual SysError Delete(const std::wstring& path) = 0;                                                // DeleteFileW
  virtual SysError CreateFolder(const std::wstring& path) = 0;                                          // CreateDirectoryW
  virtual SysError RemoveFolder(const std::wstring& path) = 0;                                          // RemoveDirectoryW
  // FindFirstFileW/FindNextFileW over a folder and pattern ("C:\a\*.*"); "." and
  // ".." are passed on as the system gives them. No match: 2 (or 3 for a
  // missing folder) and an empty list.
  virtual SysError FindFiles(const std::wstring& pattern, std::vector<FindEntry>& out) = 0;
  // SHFileOperationW FO_MOVE of one object; the shell's result code.
  virtual SysError ShellMove(const std::wstring& source, const std::wstring& target, uint32_t flags) = 0;
  // SetNamedSecurityInfoW with an empty access list (InitializeAcl, revision 2).
  virtual SysError SetEmptyAccessList(const std::wstring& path, uint32_t securityInformation) = 0;
  virtual bool ReadFixedVersion(const std::wstring& path, FixedVersionInfo& out) = 0;  // GetFileVersionInfoW
  virtual SysError FullPath(const std::wstring& path, std::wstring& out) = 0;          // GetFullPathNameW
  // GetDiskFreeSpaceExW: the size and the free bytes of the volume that holds `folder`.
  virtual SysError DiskSpace(const std::wstring& folder, uint64_t& total, uint64_t& free) = 0;
  // GetShortPathNameW: the 8.3 form of an existing path.
  virtual SysError ShortPath(const std::wstring& path, std::wstring& out) = 0;
  // GetLongPathNameW: an existing path with each short (8.3) name in its long form.
  virtual SysError LongPath(const std::wstring& path, std::wstring& out) = 0;
  // CreateDirectoryW with a protected access list of the given kind.
  virtual SysError CreateProtectedFolder(const std::wstring& path, ProtectedAccess kind) = 0;
  // GetNamedSecurityInfoW: the folder's owner is Administrators or SYSTEM and
  // no entry of its access list lets anyone but Administrators, SYSTEM,
  // TrustedInstaller or CREATOR OWNER write. False when it cannot be read.
  virtual bool IsProtectedFolder(const std::wstring& path) = 0;

  // The uninstaller's in-use processing: the same test for a file.
  virtual bool IsProtectedFile(const std::wstring& path) = 0;

  // Setup's records for the uninstaller: SetNamedSecurityInfoW on an existing
  // file with the protected (not inherited) access list of the given kind.
  virtual SysError ProtectFile(const std::wstring& path, ProtectedAccess kind) = 0;
};

}  // namespace tovak::platform
