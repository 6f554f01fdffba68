// The FileSystem calls about access lists and short names. What a protected
// folder's descriptor holds and whether an existing one is protected are
// decided in platform/access_rules, through access_descriptors.
#include <aclapi.h>

#include "platform/win32/access_descriptors.h"
#include "platform/win32/path_buffer.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_file_system.h"

namespace tovak::platform {

using win32::UniqueLocal;

SysError Win32FileSystem::ShortPath(const std::wstring& path, std::wstring& out) {
  return win32::PathFromBuffer(
      [&](wchar_t* buffer, DWORD size) { return GetShortPathNameW(path.c_str(), buffer, size); }, out);
}

SysError Win32FileSystem::CreateProtectedFolder(const std::wstring& path, ProtectedAccess kind) {
  UniqueLocal descriptor;
  if (SysError e = win32::ProtectedDescriptor(kind, descriptor)) return e;
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor.get(), FALSE};
  return CreateDirectoryW(path.c_str(), &attributes) ? kOk : GetLastError();
}

bool Win32FileSystem::IsProtectedFolder(const std::wstring& path) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD result = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                       OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                                       &dacl, nullptr, &descriptor);
  UniqueLocal keep(descriptor);
  if (result != ERROR_SUCCESS) return false;
  return win32::IsProtectedDescriptor(owner, dacl);
}

// Files and folders carry their owner and access list alike.
bool Win32FileSystem::IsProtectedFile(const std::wstring& path) { return IsProtectedFolder(path); }

SysError Win32FileSystem::ProtectFile(const std::wstring& path, ProtectedAccess kind) {
  UniqueLocal descriptor;
  if (SysError e = win32::ProtectedDescriptor(kind, descriptor)) return e;
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  PSID owner = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted) ||
      !GetSecurityDescriptorOwner(descriptor.get(), &owner, &defaulted))
    return GetLastError();
  SECURITY_INFORMATION parts = DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
  if (owner) parts |= OWNER_SECURITY_INFORMATION;
  // The call takes a writable name but does not write to it.
  return SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT, parts, owner, nullptr, dacl,
                               nullptr);
}

}  // namespace tovak::platform
