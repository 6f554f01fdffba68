// Protected folders in the language of security descriptor strings (SDDL):
// the descriptor a protected folder is made with, and the rule that judges
// whether an existing folder or file is protected. Portable, so that both
// decisions are tested everywhere; the Win32 adapter only converts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tovak::platform {

// Accounts as their SID strings.
inline constexpr wchar_t kSystemSid[] = L"S-1-5-18";
inline constexpr wchar_t kAdministratorsSid[] = L"S-1-5-32-544";
inline constexpr wchar_t kUsersSid[] = L"S-1-5-32-545";
inline constexpr wchar_t kCreatorOwnerSid[] = L"S-1-3-0";
inline constexpr wchar_t kTrustedInstallerSid[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// The descriptor of a protected folder of the kind: a protected access list
// (nothing inherited from the parent) of entries that folders and files below
// inherit. `userSid` is the current user's SID string, used by
// OwnerAdminsSystemOnly alone. AdminsSystemOnly also names Administrators as
// the owner: an owner may always rewrite the access list, and the creator's
// own account is what that kind keeps out.
std::wstring ProtectedDescriptorSddl(ProtectedAccess kind, const std::wstring& userSid);

// One entry of an access list as read back.
enum class AccessEntryType { Allowed, Denied, Other };
struct AccessEntry {
  AccessEntryType type = AccessEntryType::Other;
  uint32_t mask = 0;
  std::wstring sid;
};

// Whether the folder or file of the given owner and access list (none: no
// access list at all, which lets everyone in) can be changed only by
// Administrators, SYSTEM, TrustedInstaller or the creator-owner entry. An
// entry of a type the rule cannot judge counts against it.
bool IsProtectedAccess(const std::wstring& ownerSid, const std::optional<std::vector<AccessEntry>>& entries);

}  // namespace tovak::platform
