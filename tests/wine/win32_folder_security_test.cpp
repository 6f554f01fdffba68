// Protected folders against the Windows that Wine provides. The descriptors
// and the access lists are Win32 structures here, made and read by the real
// calls. Wine keeps no access list of a file: what GetNamedSecurityInfoW gives
// back for a folder is made from its Unix mode bits and owned by the user,
// whatever the folder was created with; the folder tests assert that.
#include "platform/win32/access_descriptors.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "platform/access_rules.h"
#include "platform/win32/win32_file_system.h"

namespace tovak::platform {
namespace {

using win32::UniqueLocal;

std::wstring SidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!sid || !ConvertSidToStringSidW(sid, &text)) return std::wstring();
  UniqueLocal keep(text);
  return text;
}

UniqueLocal Sid(const wchar_t* text) {
  PSID sid = nullptr;
  EXPECT_TRUE(ConvertStringSidToSidW(text, &sid)) << GetLastError();
  return UniqueLocal(sid);
}

UniqueLocal FromSddl(const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
      << GetLastError();
  return UniqueLocal(descriptor);
}

PACL DaclOf(void* descriptor) {
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  EXPECT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  return present ? dacl : nullptr;
}

PSID OwnerOf(void* descriptor) {
  BOOL defaulted = FALSE;
  PSID owner = nullptr;
  EXPECT_TRUE(GetSecurityDescriptorOwner(descriptor, &owner, &defaulted));
  return owner;
}

// "mask sid" for each entry, all of them inherited by folders and files.
std::vector<std::wstring> Grants(PACL dacl) {
  std::vector<std::wstring> grants;
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return {L"unreadable"};
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(allowed->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    grants.push_back(std::to_wstring(allowed->Mask) + L" " + SidText(&allowed->SidStart));
  }
  return grants;
}

std::wstring ProcessUser() {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  std::vector<BYTE> buffer(512);
  DWORD size = 0;
  EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size));
  CloseHandle(token);
  return SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

const std::wstring kFull = std::to_wstring(FILE_ALL_ACCESS) + L" ";

TEST(ProtectedDescriptors, HoldExactlyTheEntriesOfTheirKind) {
  const std::wstring user = ProcessUser();
  struct Case {
    ProtectedAccess kind;
    std::wstring owner;  // empty: the creator's default
    std::vector<std::wstring> grants;
    bool protectedWhenAdministratorsOwnIt;
  } cases[] = {
      {ProtectedAccess::AdminsSystemFullUsersRead, L"",
       {kFull + kSystemSid, kFull + kAdministratorsSid,
        std::to_wstring(FILE_GENERIC_READ | FILE_GENERIC_EXECUTE) + L" " + kUsersSid},
       true},
      {ProtectedAccess::OwnerAdminsSystemOnly, L"", {kFull + kSystemSid, kFull + kAdministratorsSid, kFull + user},
       false},
      {ProtectedAccess::AdminsSystemOnly, kAdministratorsSid, {kFull + kSystemSid, kFull + kAdministratorsSid}, true},
  };
  UniqueLocal administrators = Sid(kAdministratorsSid);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    UniqueLocal descriptor;
    ASSERT_EQ(win32::ProtectedDescriptor(c.kind, descriptor), kOk);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor.get(), &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED) << "the parent's entries must not flow in";
    EXPECT_EQ(SidText(OwnerOf(descriptor.get())), c.owner);
    EXPECT_EQ(Grants(DaclOf(descriptor.get())), c.grants);
    EXPECT_EQ(win32::IsProtectedDescriptor(administrators.get(), DaclOf(descriptor.get())),
              c.protectedWhenAdministratorsOwnIt);
  }
}

// The rule over access lists as the real calls lay them out: denied entries,
// rights below full control, owners, a missing list.
TEST(ProtectedDescriptors, AreJudgedFromTheirOwnerAndEntries) {
  struct Case {
    const wchar_t* sddl;
    bool isProtected;
  } cases[] = {
      {L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)", true},
      {L"O:SYD:(D;;FA;;;WD)(A;;FA;;;BA)", true},
      {L"O:BAD:(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)(A;OICIIO;GA;;;CO)", true},
      {L"O:BUD:(A;;FA;;;BA)", false},
      {L"O:BAD:(A;;FA;;;BA)(A;;0x2;;;BU)", false},
      {L"O:BAD:(A;;FA;;;BA)(A;OICI;FW;;;AU)", false},
      {L"O:BAD:(A;;FA;;;BA)(A;;GW;;;WD)", false},
  };
  for (const Case& c : cases) {
    UniqueLocal descriptor = FromSddl(c.sddl);
    EXPECT_EQ(win32::IsProtectedDescriptor(OwnerOf(descriptor.get()), DaclOf(descriptor.get())), c.isProtected)
        << std::string(c.sddl, c.sddl + wcslen(c.sddl));
  }
  UniqueLocal noList = FromSddl(L"O:BA");
  EXPECT_FALSE(win32::IsProtectedDescriptor(OwnerOf(noList.get()), nullptr));
}

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

TEST(ProtectedFolders, ReadBackWhatThisWindowsKeeps) {
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
  const std::wstring folder = std::wstring(temp) + L"tovak-protected-" + std::to_wstring(GetCurrentProcessId());
  Win32FileSystem files;
  ASSERT_EQ(files.CreateProtectedFolder(folder, ProtectedAccess::AdminsSystemOnly), kOk);
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR raw = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                  &owner, nullptr, &dacl, nullptr, &raw),
            static_cast<DWORD>(ERROR_SUCCESS));
  UniqueLocal descriptor(raw);
  if (RunningUnderWine()) {
    // Made from the mode bits: the user owns it and may change it.
    EXPECT_EQ(SidText(owner), ProcessUser());
    EXPECT_FALSE(files.IsProtectedFolder(folder));
  } else {
    EXPECT_EQ(SidText(owner), kAdministratorsSid);
    EXPECT_EQ(Grants(dacl), (std::vector<std::wstring>{kFull + kSystemSid, kFull + kAdministratorsSid}));
    EXPECT_TRUE(files.IsProtectedFolder(folder));
  }
  EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
}

}  // namespace
}  // namespace tovak::platform
