// The file system of the running Windows: each method is the one Win32 call
// named in FileSystem, its error passed on unchanged.
#pragma once

#include "platform/file_system.h"

namespace tovak::platform {

class Win32FileSystem final : public FileSystem {
 public:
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
  SysError ShortPath(const std::wstring& path, std::wstring& out) override;
  SysError LongPath(const std::wstring& path, std::wstring& out) override;
  SysError CreateProtectedFolder(const std::wstring& path, ProtectedAccess kind) override;
  bool IsProtectedFolder(const std::wstring& path) override;
  bool IsProtectedFile(const std::wstring& path) override;
  SysError ProtectFile(const std::wstring& path, ProtectedAccess kind) override;
};

}  // namespace tovak::platform
