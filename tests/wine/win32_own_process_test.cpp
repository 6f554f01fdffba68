// The calls of the uninstaller's start-up against the Windows that Wine provides.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/win32_api.h"
#include "platform/win32/win32_machine.h"
#include "platform/win32/win32_system.h"
#include "services/program_launcher.h"
#include "services/unicode_file.h"

namespace tovak::platform {
namespace {

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(towlower(c));
  return text;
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
  // The uninstaller's start of its copy: CreateProcessW, or the shell's
  // "runas" when elevated, in the given folder, waiting for the end.
  LaunchResult Start(const std::wstring& program, const std::wstring& arguments, bool elevated, bool wait) {
    LaunchRequest request;
    request.program = L"\"" + program + L"\"";
    request.arguments = arguments;
    request.workingFolder = folder_;
    request.wait = wait;
    request.show = kShowNormal;
    request.elevate = elevated;
    request.method = elevated ? LaunchMethod::ShellStart : LaunchMethod::ProcessStart;
    request.waiting.noHide = false;
    return launcher_.Launch(request);
  }
  Win32Machine real_;
  UnicodeFile files_{real_.machine};
  ProgramLauncher launcher_{files_, real_.system, real_.programStart, &real_.processes};
  std::wstring cmd_, folder_, marker_;
};

// The exit code shows that the program ran in the folder it was given.
TEST_F(LaunchTest, WaitsForTheProgramInItsFolderAndGivesItsExitCode) {
  for (bool elevated : {false, true}) {
    const LaunchResult waited = Start(cmd_, L"/c if exist marker.txt (exit 7) else (exit 3)", elevated, true);
    ASSERT_TRUE(waited.ok) << "elevated " << elevated;
    ASSERT_TRUE(waited.wait.ended) << "elevated " << elevated;
    EXPECT_EQ(waited.wait.exitCode, 7u) << "elevated " << elevated;
  }
  const LaunchResult notWaited = Start(cmd_, L"/c exit 3", false, false);
  ASSERT_TRUE(notWaited.ok);
  EXPECT_FALSE(notWaited.wait.ended);  // not waited for: no exit code
  EXPECT_FALSE(Start(folder_ + L"\\missing.exe", L"", false, true).started);
}

}  // namespace
}  // namespace tovak::platform
