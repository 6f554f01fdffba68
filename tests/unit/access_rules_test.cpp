#include "platform/access_rules.h"

#include <gtest/gtest.h>

namespace tovak::platform {
namespace {

constexpr wchar_t kUser[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";

TEST(ProtectedDescriptor, GrantsExactlyTheAccountsOfItsKind) {
  struct Case {
    ProtectedAccess kind;
    std::wstring sddl;
  } cases[] = {
      {ProtectedAccess::AdminsSystemFullUsersRead, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)"},
      {ProtectedAccess::OwnerAdminsSystemOnly,
       L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;S-1-5-21-1004336348-1177238915-682003330-1001)"},
      // Owned by Administrators, or the creating account could rewrite the list.
      {ProtectedAccess::AdminsSystemOnly, L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProtectedDescriptorSddl(c.kind, kUser), c.sddl) << static_cast<int>(c.kind);
}

constexpr uint32_t kFullControl = 0x1F01FF;
constexpr uint32_t kReadAndExecute = 0x1200A9;

AccessEntry Allow(uint32_t mask, const std::wstring& sid) { return {AccessEntryType::Allowed, mask, sid}; }

TEST(ProtectedAccessRule, OnlyAdministratorsAndSystemMayChangeIt) {
  const std::vector<AccessEntry> adminsSystem = {Allow(kFullControl, kSystemSid), Allow(kFullControl, kAdministratorsSid)};
  auto with = [&](AccessEntry extra) {
    std::vector<AccessEntry> entries = adminsSystem;
    entries.push_back(extra);
    return entries;
  };
  struct Case {
    const char* what;
    std::wstring owner;
    std::optional<std::vector<AccessEntry>> entries;
    bool isProtected;
  } cases[] = {
      {"admins and system", kAdministratorsSid, adminsSystem, true},
      {"owned by system", kSystemSid, adminsSystem, true},
      {"users may read and run", kAdministratorsSid, with(Allow(kReadAndExecute, kUsersSid)), true},
      {"trusted installer and creator owner", kSystemSid,
       with(Allow(kFullControl, kTrustedInstallerSid)), true},
      {"creator owner", kAdministratorsSid, with(Allow(0x10000000, kCreatorOwnerSid)), true},
      {"a denied entry takes nothing away", kAdministratorsSid,
       with({AccessEntryType::Denied, kFullControl, L"S-1-1-0"}), true},
      {"nobody at all", kAdministratorsSid, std::vector<AccessEntry>{}, true},
      {"no access list", kAdministratorsSid, std::nullopt, false},
      {"owned by the user", kUser, adminsSystem, false},
      {"owner unknown", L"", adminsSystem, false},
      {"the user has full control", kAdministratorsSid, with(Allow(kFullControl, kUser)), false},
      {"users may add files", kAdministratorsSid, with(Allow(0x0002, kUsersSid)), false},
      {"users may add folders", kAdministratorsSid, with(Allow(0x0004, kUsersSid)), false},
      {"users may delete children", kAdministratorsSid, with(Allow(0x0040, kUsersSid)), false},
      {"users may write attributes", kAdministratorsSid, with(Allow(0x0100, kUsersSid)), false},
      {"users may delete", kAdministratorsSid, with(Allow(0x00010000, kUsersSid)), false},
      {"users may change the list", kAdministratorsSid, with(Allow(0x00040000, kUsersSid)), false},
      {"users may take it", kAdministratorsSid, with(Allow(0x00080000, kUsersSid)), false},
      {"everyone generic write", kAdministratorsSid, with(Allow(0x40000000, L"S-1-1-0")), false},
      {"everyone generic all", kAdministratorsSid, with(Allow(0x10000000, L"S-1-1-0")), false},
      {"an entry it cannot judge", kAdministratorsSid, with({AccessEntryType::Other, 0, kSystemSid}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsProtectedAccess(c.owner, c.entries), c.isProtected) << c.what;
}

}  // namespace
}  // namespace tovak::platform
