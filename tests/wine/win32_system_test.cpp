// Win32System against the Windows that Wine provides (by default it reports
// Windows 7 SP1 in a 64-bit prefix).
#include "platform/win32/win32_system.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_api.h"
#include "resource_ids.h"

namespace tovak::platform {
namespace {

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(towlower(c));
  return text;
}

class Win32SystemTest : public ::testing::Test {
 protected:
  Win32System system_;
};

// --- Version and WOW64 ---

// The old GetVersion packs the same numbers into one word; a field taken from
// the wrong member of the record shows against it.
TEST_F(Win32SystemTest, VersionAgreesWithTheOldPackedVersion) {
  WindowsVersion v;
  ASSERT_TRUE(system_.GetVersion(v));
  DWORD packed = ::GetVersion();
  EXPECT_EQ(v.major, LOBYTE(LOWORD(packed)));
  EXPECT_EQ(v.minor, HIBYTE(LOWORD(packed)));
  EXPECT_EQ(v.build, HIWORD(packed));
  EXPECT_EQ(v.platformId, kPlatformNt);
  EXPECT_GE(v.major, 5u);
  EXPECT_GT(v.build, 2000u);
  EXPECT_EQ(v.productType, kProductWorkstation);
  EXPECT_EQ(v.servicePack.find(L'\0'), std::wstring::npos);
  if (v.servicePackMajor > 0) {
    EXPECT_EQ(v.servicePack, L"Service Pack " + std::to_wstring(v.servicePackMajor));
  }
  RecordProperty("Version", std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.build));
}

// The prefix is 64-bit, so exactly one of the two holds in either build.
TEST_F(Win32SystemTest, ProcessIsEither64BitOrUnderWow64) {
  EXPECT_NE(system_.Is64BitProcess(), system_.IsWow64Process());
  EXPECT_EQ(system_.Is64BitProcess(), sizeof(void*) == 8);
}

TEST_F(Win32SystemTest, SystemWow64DirectoryIsAnExistingFolderWithoutTrailingBackslash) {
  std::wstring folder = system_.SystemWow64Directory();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), L'\\');
  EXPECT_EQ(Lower(folder.substr(folder.size() - 9)), L"\\syswow64");
  DWORD attributes = GetFileAttributesW(folder.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

// Windows turns redirection off only for a WOW64 process: in a 64-bit one
// there is nothing to redirect and the call fails.
TEST_F(Win32SystemTest, RedirectionCanBeTurnedOffAndBackOnOnlyUnderWow64) {
  uintptr_t previous = 0;
  bool disabled = system_.DisableRedirection(previous);
  EXPECT_EQ(disabled, system_.IsWow64Process());
  if (disabled) {
    EXPECT_TRUE(system_.RevertRedirection(previous));
  }
}

// --- Privileges ---

TEST_F(Win32SystemTest, AdjustPrivilegeEnablesAndDisablesAHeldPrivilege) {
  PrivilegeAdjustment enabled = system_.AdjustPrivilege(L"SeShutdownPrivilege", true);
  EXPECT_TRUE(enabled.succeeded);
  EXPECT_EQ(enabled.lastError, kOk);
  PrivilegeAdjustment disabled = system_.AdjustPrivilege(L"SeShutdownPrivilege", false);
  EXPECT_TRUE(disabled.succeeded);
  EXPECT_EQ(disabled.lastError, kOk);
}

// The call succeeds for a privilege the token does not hold; only the last
// error tells. An administrator's token lacks this one on Windows and Wine.
TEST_F(Win32SystemTest, AdjustPrivilegeReportsAPrivilegeNotHeld) {
  PrivilegeAdjustment result = system_.AdjustPrivilege(L"SeCreateTokenPrivilege", true);
  EXPECT_TRUE(result.succeeded);
  EXPECT_EQ(result.lastError, kErrorNotAllAssigned);
}

TEST_F(Win32SystemTest, AdjustPrivilegeFailsForAnUnknownName) {
  SetLastError(0);  // the error must come from the failing call, not before it
  PrivilegeAdjustment result = system_.AdjustPrivilege(L"SeNoSuchThingPrivilege", true);
  EXPECT_FALSE(result.succeeded);
  EXPECT_EQ(result.lastError, static_cast<SysError>(ERROR_NO_SUCH_PRIVILEGE));
}

// --- Environment, command line, time ---

TEST_F(Win32SystemTest, EnvironmentVariablesOfAnyLengthAreRead) {
  const std::wstring longValue(5000, L'v');
  ASSERT_TRUE(SetEnvironmentVariableW(L"TOVAK_TEST_SHORT", L"short value"));
  ASSERT_TRUE(SetEnvironmentVariableW(L"TOVAK_TEST_LONG", longValue.c_str()));
  ASSERT_TRUE(SetEnvironmentVariableW(L"TOVAK_TEST_EMPTY", L""));
  SetEnvironmentVariableW(L"TOVAK_TEST_ABSENT", nullptr);
  struct Case {
    const wchar_t* name;
    bool present;
    std::wstring value;
  } cases[] = {
      {L"TOVAK_TEST_SHORT", true, L"short value"},
      {L"TOVAK_TEST_LONG", true, longValue},
      {L"TOVAK_TEST_EMPTY", true, L""},
      {L"TOVAK_TEST_ABSENT", false, L"untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
    std::wstring value = L"untouched";
    EXPECT_EQ(system_.GetEnvironmentVariable(c.name, value), c.present);
    EXPECT_EQ(value, c.value);
  }
  for (const wchar_t* name : {L"TOVAK_TEST_SHORT", L"TOVAK_TEST_LONG", L"TOVAK_TEST_EMPTY"})
    SetEnvironmentVariableW(name, nullptr);
}

// Folders without a CSIDL number come from their known-folder ids.
TEST_F(Win32SystemTest, KnownFoldersWithoutACsidlHaveTheirPaths) {
  const std::wstring downloads = Lower(system_.KnownFolder(KnownFolderId::Downloads));
  ASSERT_GT(downloads.size(), 10u);
  EXPECT_EQ(downloads.substr(downloads.size() - 10), L"\\downloads");
  const std::wstring profile = Lower(system_.SpecialFolder(0x28));
  const std::wstring profiles = Lower(system_.KnownFolder(KnownFolderId::UserProfiles));
  EXPECT_EQ(profile.substr(0, profile.rfind(L'\\')), profiles);
}

TEST_F(Win32SystemTest, CommandLineNamesThisProgram) {
  EXPECT_NE(Lower(system_.CommandLine()).find(L"tovak_wine_tests"), std::wstring::npos);
}

TEST_F(Win32SystemTest, OwnResourcesAndTheCurrentDirectory) {
  std::string bytes;
  ASSERT_TRUE(system_.ReadOwnResource(kRcDataResourceType, kDefinitionResourceId, bytes));
  EXPECT_EQ(bytes.substr(0, 8), "packed\r\n");
  EXPECT_FALSE(system_.ReadOwnResource(kRcDataResourceType, kDefinitionResourceId + 1, bytes));
  EXPECT_FALSE(system_.ReadOwnResource(kIntermediaryResourceType, kIntermediaryResourceId, bytes));

  std::wstring before = system_.CurrentDirectory();
  wchar_t windows[MAX_PATH + 1] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  ASSERT_TRUE(system_.SetCurrentDirectory(windows));
  EXPECT_EQ(system_.CurrentDirectory(), windows);
  EXPECT_FALSE(system_.SetCurrentDirectory(std::wstring(windows) + L"\\no-such-folder"));
  EXPECT_TRUE(system_.SetCurrentDirectory(before));

  std::wstring temp = system_.TempFolder();
  ASSERT_FALSE(temp.empty());
  EXPECT_NE(temp.back(), L'\\');
  EXPECT_NE(GetFileAttributesW(temp.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST_F(Win32SystemTest, TickCountCountsMillisecondsAcrossASleep) {
  uint64_t before = system_.TickCount();
  system_.Sleep(100);
  uint64_t elapsed = system_.TickCount() - before;
  EXPECT_GE(elapsed, 80u);
  EXPECT_LT(elapsed, 5000u);
}

// --- Hardware ---

// With a display (the window tests' virtual one) the screen has a size and a
// colour depth; without one all three are unknown together.
TEST_F(Win32SystemTest, DisplayIsMeasuredWhenThereIsOne) {
  DisplayInfo display = system_.Display();
  RecordProperty("Display", std::to_string(display.width) + "x" + std::to_string(display.height) + "x" +
                                std::to_string(display.bitsPerPixel));
  if (display.width == 0) {
    EXPECT_EQ(display.height, 0);
    return;
  }
  EXPECT_GE(display.width, 320);
  EXPECT_GE(display.height, 200);
  EXPECT_TRUE(display.bitsPerPixel == 8 || display.bitsPerPixel == 15 || display.bitsPerPixel == 16 ||
              display.bitsPerPixel == 24 || display.bitsPerPixel == 32)
      << display.bitsPerPixel;
}

TEST_F(Win32SystemTest, PhysicalMemoryIsMeasured) {
  uint64_t total = 0, available = 0;
  ASSERT_TRUE(system_.PhysicalMemory(total, available));
  EXPECT_GE(total, 64ull << 20);
  EXPECT_GT(available, 0u);
  EXPECT_LE(available, total);
}

// What Windows itself answers, asked directly; the DEP policy is one of the
// four that Windows defines.
TEST_F(Win32SystemTest, TheThemeAndDepProbesGiveWhatWindowsAnswers) {
  using GetSystemDepPolicyFn = int(WINAPI*)();
  auto getPolicy = reinterpret_cast<GetSystemDepPolicyFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetSystemDEPPolicy")));
  ASSERT_NE(getPolicy, nullptr);
  const int policy = system_.DepPolicy();
  RecordProperty("DepPolicy", policy);
  EXPECT_EQ(policy, getPolicy());
  EXPECT_GE(policy, 0);
  EXPECT_LE(policy, 3);

  using IsThemeActiveFn = BOOL(WINAPI*)();
  win32::UniqueModule uxtheme(LoadLibraryW(L"uxtheme.dll"));
  ASSERT_TRUE(uxtheme);
  auto isThemeActive = reinterpret_cast<IsThemeActiveFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(uxtheme.Get(), "IsThemeActive")));
  ASSERT_NE(isThemeActive, nullptr);
  EXPECT_EQ(system_.ThemeActive(), isThemeActive() != FALSE);
}

}  // namespace
}  // namespace tovak::platform
