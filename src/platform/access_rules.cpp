#include "platform/access_rules.h"

#include <initializer_list>

namespace tovak::platform {
namespace {

// Every right that changes a file or folder, its attributes or its security,
// with the generic rights that include them.
constexpr uint32_t kWriteRights = 0x0002      // FILE_WRITE_DATA, FILE_ADD_FILE
                                  | 0x0004    // FILE_APPEND_DATA, FILE_ADD_SUBDIRECTORY
                                  | 0x0010    // FILE_WRITE_EA
                                  | 0x0040    // FILE_DELETE_CHILD
                                  | 0x0100    // FILE_WRITE_ATTRIBUTES
                                  | 0x00010000  // DELETE
                                  | 0x00040000  // WRITE_DAC
                                  | 0x00080000  // WRITE_OWNER
                                  | 0x10000000  // GENERIC_ALL
                                  | 0x40000000;  // GENERIC_WRITE

std::wstring Entry(const wchar_t* rights, const std::wstring& sid) {
  return L"(A;OICI;" + std::wstring(rights) + L";;;" + sid + L")";
}

bool AnyOf(const std::wstring& sid, std::initializer_list<const wchar_t*> accounts) {
  for (const wchar_t* account : accounts)
    if (sid == account) return true;
  return false;
}

}  // namespace

std::wstring ProtectedDescriptorSddl(ProtectedAccess kind, const std::wstring& userSid) {
  const std::wstring adminsAndSystem = Entry(L"FA", L"SY") + Entry(L"FA", L"BA");
  switch (kind) {
    case ProtectedAccess::AdminsSystemFullUsersRead:
      return L"D:P" + adminsAndSystem + Entry(L"FRFX", L"BU");
    case ProtectedAccess::OwnerAdminsSystemOnly:
      return L"D:P" + adminsAndSystem + Entry(L"FA", userSid);
    case ProtectedAccess::AdminsSystemOnly:
      return L"O:BAD:P" + adminsAndSystem;
  }
  return std::wstring();
}

bool IsProtectedAccess(const std::wstring& ownerSid, const std::optional<std::vector<AccessEntry>>& entries) {
  if (!entries || !AnyOf(ownerSid, {kAdministratorsSid, kSystemSid})) return false;
  for (const AccessEntry& entry : *entries) {
    if (entry.type == AccessEntryType::Denied) continue;
    if (entry.type != AccessEntryType::Allowed) return false;
    if (!(entry.mask & kWriteRights)) continue;
    if (!AnyOf(entry.sid, {kAdministratorsSid, kSystemSid, kTrustedInstallerSid, kCreatorOwnerSid})) return false;
  }
  return true;
}

}  // namespace tovak::platform
