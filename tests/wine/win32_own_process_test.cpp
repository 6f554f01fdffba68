// The calls of the uninstaller's start-up against the Windows that Wine provides.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_system.h"

namespace tovak::platform {
namespace {

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(towlower(c));
  return text;
}

std::wstring UniqueName(const wchar_t* what) {
  return std::wstring(L"Local\\TovakTest-") + what + L"-" + std::to_wstring(GetCurrentProcessId());
}

TEST(Win32OwnProcess, MutexTellsWhetherItExistedAndWaitsForItsOwner) {
  Win32System system;
  const std::wstring name = UniqueName(L"mutex");
  bool existed = true;
  System::MutexHandle first = system.CreateOwnedMutex(name, existed);
  ASSERT_NE(first, 0u);
  EXPECT_FALSE(existed);

  // Another thread stands for the second uninstall: it finds the mutex taken
  // and cannot have it while the first one holds it.
  std::atomic<int> phase{0};
  bool secondExisted = false, gotWhileHeld = true, gotAfterRelease = false;
  std::thread second([&] {
    Win32System other;
    System::MutexHandle handle = other.CreateOwnedMutex(name, secondExisted);
    gotWhileHeld = other.WaitForMutex(handle, 100);
    phase = 1;
    while (phase != 2) Sleep(5);
    gotAfterRelease = other.WaitForMutex(handle, 5000);
    other.CloseMutex(handle);
  });
  while (phase != 1) Sleep(5);
  system.CloseMutex(first);  // released and closed: the waiter gets it
  phase = 2;
  second.join();
  EXPECT_TRUE(secondExisted);
  EXPECT_FALSE(gotWhileHeld);
  EXPECT_TRUE(gotAfterRelease);

  // All handles closed: the name is free again.
  System::MutexHandle again = system.CreateOwnedMutex(name, existed);
  EXPECT_FALSE(existed);
  system.CloseMutex(again);
}

TEST(Win32OwnProcess, OwnModulePathNamesThisProgram) {
  Win32System system;
  const std::wstring path = system.OwnModulePath();
  EXPECT_NE(Lower(path).find(L"\\tovak_wine_tests.exe"), std::wstring::npos) << std::string(path.begin(), path.end());
  EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    cmd_ = std::wstring(system) + L"\\cmd.exe";
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"TovakLaunch-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    marker_ = folder_ + L"\\marker.txt";
    HANDLE file = CreateFileW(marker_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
  }
  void TearDown() override {
    DeleteFileW(marker_.c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  Win32System system_;
  std::wstring cmd_, folder_, marker_;
};

// The exit code shows that the program ran in the folder it was given.
TEST_F(LaunchTest, WaitsForTheProgramInItsFolderAndGivesItsExitCode) {
  for (bool elevated : {false, true}) {
    uint32_t code = 99;
    ASSERT_EQ(system_.LaunchProgram(cmd_, L"/c if exist marker.txt (exit 7) else (exit 3)", folder_, elevated, true,
                                    code),
              kOk);
    EXPECT_EQ(code, 7u) << "elevated " << elevated;
  }
  uint32_t code = 99;
  ASSERT_EQ(system_.LaunchProgram(cmd_, L"/c exit 3", folder_, false, false, code), kOk);
  EXPECT_EQ(code, 99u);  // not waited for: no exit code
  EXPECT_NE(system_.LaunchProgram(folder_ + L"\\missing.exe", L"", folder_, false, true, code), kOk);
}

}  // namespace
}  // namespace tovak::platform
