#include "platform/win32/win32_file_system.h"

#include "platform/win32/path_buffer.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/version_resource.h"
#include "platform/win32/win32_api.h"

#include <aclapi.h>
#include <shellapi.h>

namespace tovak::platform {

namespace {

// Must be read before anything else can touch the thread's last error.
SysError Result(BOOL succeeded) { return succeeded ? kOk : GetLastError(); }

// FileHandle is 64 bits in every build; the HANDLE goes through uintptr_t so
// that the 32-bit build neither truncates nor sign-extends it.
FileHandle ToFileHandle(HANDLE h) { return static_cast<FileHandle>(reinterpret_cast<uintptr_t>(h)); }
HANDLE ToHandle(FileHandle f) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(f)); }

DWORD DesiredAccess(FileAccess access) {
  switch (access) {
    case FileAccess::Read: return GENERIC_READ;
    case FileAccess::Write: return GENERIC_WRITE;
    case FileAccess::Query: break;
  }
  return 0;  // no data access: what remains is reading attributes
}

DWORD ShareMode(uint32_t share) {
  return ((share & kShareRead) ? FILE_SHARE_READ : 0) | ((share & kShareWrite) ? FILE_SHARE_WRITE : 0) |
         ((share & kShareDelete) ? FILE_SHARE_DELETE : 0);
}

int64_t CombineSize(DWORD high, DWORD low) {
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

// SHFileOperationW takes lists of names, each NUL-terminated, the list ended by
// one more NUL; c_str() adds the final one.
std::wstring ShellNameList(const std::wstring& name) { return name + L'\0'; }

}  // namespace

SysError Win32FileSystem::GetAttributes(const std::wstring& path, FileAttributeData& out) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return GetLastError();
  out.attributes = data.dwFileAttributes;
  out.size = CombineSize(data.nFileSizeHigh, data.nFileSizeLow);
  return kOk;
}

SysError Win32FileSystem::SetAttributes(const std::wstring& path, uint32_t attributes) {
  return Result(SetFileAttributesW(path.c_str(), attributes));
}

SysError Win32FileSystem::Open(const std::wstring& path, FileAccess access, FileCreation creation, uint32_t share,
                               FileHandle& out) {
  out = 0;
  HANDLE h = CreateFileW(path.c_str(), DesiredAccess(access), ShareMode(share), nullptr,
                         static_cast<DWORD>(creation), FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  out = ToFileHandle(h);
  return kOk;
}

SysError Win32FileSystem::Read(FileHandle file, void* buffer, uint32_t count, uint32_t& done) {
  DWORD read = 0;
  SysError error = Result(ReadFile(ToHandle(file), buffer, count, &read, nullptr));
  done = read;
  return error;
}

SysError Win32FileSystem::Write(FileHandle file, const void* buffer, uint32_t count, uint32_t& done) {
  DWORD written = 0;
  SysError error = Result(WriteFile(ToHandle(file), buffer, count, &written, nullptr));
  done = written;
  return error;
}

SysError Win32FileSystem::Seek(FileHandle file, int64_t offset, SeekOrigin origin, int64_t& position) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER now{};
  SysError error = Result(SetFilePointerEx(ToHandle(file), distance, &now, static_cast<DWORD>(origin)));
  position = now.QuadPart;
  return error;
}

SysError Win32FileSystem::GetSize(FileHandle file, int64_t& size) {
  LARGE_INTEGER value{};
  SysError error = Result(GetFileSizeEx(ToHandle(file), &value));
  size = value.QuadPart;
  return error;
}

void Win32FileSystem::Close(FileHandle file) { CloseHandle(ToHandle(file)); }

SysError Win32FileSystem::Copy(const std::wstring& source, const std::wstring& target, bool failIfExists) {
  return Result(CopyFileW(source.c_str(), target.c_str(), failIfExists ? TRUE : FALSE));
}

SysError Win32FileSystem::Move(const std::wstring& source, const std::wstring& target, uint32_t flags) {
  // No new name (a delete at restart) is a null pointer, not an empty string.
  return Result(MoveFileExW(source.c_str(), target.empty() ? nullptr : target.c_str(), flags));
}

SysError Win32FileSystem::Delete(const std::wstring& path) { return Result(DeleteFileW(path.c_str())); }

SysError Win32FileSystem::CreateFolder(const std::wstring& path) {
  return Result(CreateDirectoryW(path.c_str(), nullptr));
}

SysError Win32FileSystem::RemoveFolder(const std::wstring& path) { return Result(RemoveDirectoryW(path.c_str())); }

SysError Win32FileSystem::FindFiles(const std::wstring& pattern, std::vector<FindEntry>& out) {
  out.clear();
  WIN32_FIND_DATAW data{};
  win32::UniqueFind find(FindFirstFileW(pattern.c_str(), &data));
  if (!find) return GetLastError();
  do {
    out.push_back({data.cFileName, data.dwFileAttributes, CombineSize(data.nFileSizeHigh, data.nFileSizeLow)});
  } while (FindNextFileW(find.Get(), &data));
  SysError error = GetLastError();
  return error == ERROR_NO_MORE_FILES ? kOk : error;  // the normal end of the list
}

SysError Win32FileSystem::ShellMove(const std::wstring& source, const std::wstring& target, uint32_t flags) {
  std::wstring from = ShellNameList(source);
  std::wstring to = ShellNameList(target);
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_MOVE;
  operation.pFrom = from.c_str();
  operation.pTo = to.c_str();
  operation.fFlags = static_cast<FILEOP_FLAGS>(flags);
  int result = SHFileOperationW(&operation);
  // The shell reports a move the user (or a copy hook) called off as success.
  return (result == 0 && operation.fAnyOperationsAborted) ? ERROR_CANCELLED : static_cast<SysError>(result);
}

SysError Win32FileSystem::SetEmptyAccessList(const std::wstring& path, uint32_t securityInformation) {
  ACL acl;
  if (!InitializeAcl(&acl, sizeof(acl), ACL_REVISION)) return GetLastError();
  // The call takes a writable name but does not write to it.
  return SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT, securityInformation, nullptr,
                               nullptr, &acl, nullptr);
}

bool Win32FileSystem::ReadFixedVersion(const std::wstring& path, FixedVersionInfo& out) {
  const std::vector<unsigned char> block = win32::ReadVersionBlock(path);
  UINT length = 0;
  const void* value = win32::QueryVersionValue(block, L"\\", length);
  if (!value || length < sizeof(VS_FIXEDFILEINFO)) return false;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  out.fileVersionMS = fixed->dwFileVersionMS;
  out.fileVersionLS = fixed->dwFileVersionLS;
  out.productVersionMS = fixed->dwProductVersionMS;
  out.productVersionLS = fixed->dwProductVersionLS;
  out.flags = fixed->dwFileFlags & fixed->dwFileFlagsMask;
  return true;
}

SysError Win32FileSystem::FullPath(const std::wstring& path, std::wstring& out) {
  return win32::PathFromBuffer(
      [&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(path.c_str(), size, buffer, nullptr); }, out);
}

SysError Win32FileSystem::LongPath(const std::wstring& path, std::wstring& out) {
  return win32::PathFromBuffer(
      [&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(path.c_str(), buffer, size); }, out);
}

SysError Win32FileSystem::DiskSpace(const std::wstring& folder, uint64_t& total, uint64_t& free) {
  ULARGE_INTEGER size{}, freeBytes{};
  if (!GetDiskFreeSpaceExW(folder.c_str(), nullptr, &size, &freeBytes)) return GetLastError();
  total = size.QuadPart;
  free = freeBytes.QuadPart;
  return kOk;
}

}  // namespace tovak::platform
