// The FileSystem calls about access lists and short names: protected folders
// built from well-known accounts, and the check of an existing folder's owner
// and access list. The accounts are made with AllocateAndInitializeSid, which
// every Windows from 2000 on has.
#include <aclapi.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_file_system.h"

namespace tovak::platform {
namespace {

struct SidDeleter {
  void operator()(void* sid) const { FreeSid(sid); }
};
struct LocalDeleter {
  void operator()(void* memory) const { LocalFree(memory); }
};
using UniqueSid = std::unique_ptr<void, SidDeleter>;

constexpr DWORD kFullControl = FILE_ALL_ACCESS;
constexpr DWORD kReadAndExecute = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;
constexpr DWORD kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                               FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

UniqueSid MakeSid(SID_IDENTIFIER_AUTHORITY authority, std::initializer_list<DWORD> parts) {
  DWORD p[8] = {};
  BYTE count = 0;
  for (DWORD part : parts) p[count++] = part;
  PSID sid = nullptr;
  if (!AllocateAndInitializeSid(&authority, count, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], &sid))
    return nullptr;
  return UniqueSid(sid);
}

UniqueSid NtSid(std::initializer_list<DWORD> parts) { return MakeSid(SECURITY_NT_AUTHORITY, parts); }
UniqueSid SystemSid() { return NtSid({SECURITY_LOCAL_SYSTEM_RID}); }
UniqueSid AdministratorsSid() { return NtSid({SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}); }
UniqueSid UsersSid() { return NtSid({SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}); }
// NT SERVICE\TrustedInstaller.
UniqueSid TrustedInstallerSid() {
  return NtSid({80, 956008885u, 3418522649u, 1831038044u, 1853292631u, 2271478464u});
}
UniqueSid CreatorOwnerSid() { return MakeSid(SECURITY_CREATOR_SID_AUTHORITY, {SECURITY_CREATOR_OWNER_RID}); }

// The account of the process token, as TOKEN_USER bytes whose SID points into them.
bool ProcessUser(std::vector<DWORD>& buffer, PSID& sid) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  win32::UniqueKernelHandle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  buffer.assign(size / sizeof(DWORD) + 1, 0);
  if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return false;
  sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  return true;
}

struct Grant {
  PSID sid;
  DWORD mask;
};

// An access list of allow entries that folders and files below inherit.
SysError BuildAcl(const std::vector<Grant>& grants, std::vector<DWORD>& buffer) {
  DWORD size = sizeof(ACL);
  for (const Grant& g : grants) {
    if (!g.sid) return ERROR_INVALID_SID;
    size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(g.sid);
  }
  buffer.assign(size / sizeof(DWORD) + 1, 0);
  auto* acl = reinterpret_cast<PACL>(buffer.data());
  if (!InitializeAcl(acl, size, ACL_REVISION)) return GetLastError();
  for (const Grant& g : grants)
    if (!AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, g.mask, g.sid))
      return GetLastError();
  return kOk;
}

bool AnyOf(PSID sid, std::initializer_list<const UniqueSid*> accounts) {
  for (const UniqueSid* account : accounts)
    if (*account && EqualSid(sid, account->get())) return true;
  return false;
}

}  // namespace

SysError Win32FileSystem::ShortPath(const std::wstring& path, std::wstring& out) {
  std::wstring buffer(520, L'\0');
  DWORD length = GetShortPathNameW(path.c_str(), &buffer[0], static_cast<DWORD>(buffer.size()));
  while (length > buffer.size()) {
    buffer.resize(length);
    length = GetShortPathNameW(path.c_str(), &buffer[0], length);
  }
  if (length == 0) return GetLastError();
  buffer.resize(length);
  out = buffer;
  return kOk;
}

namespace {

// The protected access list of the given kind.
SysError ProtectedAcl(ProtectedAccess kind, std::vector<DWORD>& acl) {
  UniqueSid system = SystemSid(), administrators = AdministratorsSid(), users = UsersSid();
  std::vector<Grant> grants = {{system.get(), kFullControl}, {administrators.get(), kFullControl}};
  std::vector<DWORD> userBuffer;
  PSID user = nullptr;
  if (kind == ProtectedAccess::AdminsSystemFullUsersRead) {
    grants.push_back({users.get(), kReadAndExecute});
  } else {
    if (!ProcessUser(userBuffer, user)) return GetLastError();
    grants.push_back({user, kFullControl});
  }
  return BuildAcl(grants, acl);
}

}  // namespace

SysError Win32FileSystem::CreateProtectedFolder(const std::wstring& path, ProtectedAccess kind) {
  std::vector<DWORD> acl;
  if (SysError e = ProtectedAcl(kind, acl)) return e;
  SECURITY_DESCRIPTOR descriptor;
  if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE) ||
      !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
    return GetLastError();
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), &descriptor, FALSE};
  return CreateDirectoryW(path.c_str(), &attributes) ? kOk : GetLastError();
}

bool Win32FileSystem::IsProtectedFolder(const std::wstring& path) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD result = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                       OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                                       &dacl, nullptr, &descriptor);
  std::unique_ptr<void, LocalDeleter> keep(descriptor);
  if (result != ERROR_SUCCESS || !owner || !dacl) return false;  // no access list: everyone may write
  UniqueSid system = SystemSid(), administrators = AdministratorsSid();
  UniqueSid trustedInstaller = TrustedInstallerSid(), creatorOwner = CreatorOwnerSid();
  if (!AnyOf(owner, {&administrators, &system})) return false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return false;
    BYTE type = static_cast<ACE_HEADER*>(ace)->AceType;
    if (type == ACCESS_DENIED_ACE_TYPE) continue;
    if (type != ACCESS_ALLOWED_ACE_TYPE) return false;  // an entry we cannot judge counts against the folder
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    if (!(allowed->Mask & kWriteRights)) continue;
    if (!AnyOf(&allowed->SidStart, {&administrators, &system, &trustedInstaller, &creatorOwner})) return false;
  }
  return true;
}

// Files and folders carry their owner and access list alike.
bool Win32FileSystem::IsProtectedFile(const std::wstring& path) { return IsProtectedFolder(path); }

SysError Win32FileSystem::ProtectFile(const std::wstring& path, ProtectedAccess kind) {
  std::vector<DWORD> acl;
  if (SysError e = ProtectedAcl(kind, acl)) return e;
  return SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                               reinterpret_cast<PACL>(acl.data()), nullptr);
}

}  // namespace tovak::platform
