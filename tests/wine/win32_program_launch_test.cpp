// Starting programs, the administrator tests and the desktop user on the
// Windows that Wine provides. Where Wine only pretends (the network user
// functions, a single always-elevated administrator) the tests pin down the
// answer our code falls back to.
#include <gtest/gtest.h>

#include <vector>

#include "core/registry_value.h"
#include "core/text_case.h"
#include "services/console_desktop_user.h"
#include "platform/win32/win32_machine.h"
#include "platform/win32/win32_user_accounts.h"
#include "services/elevation_state.h"
#include "services/program_launcher.h"
#include "support/held_file.h"
#include "support/scratch.h"

namespace tovak {
namespace {

using testing::NextToThisProgram;

class Win32LaunchTest : public ::testing::Test {
 protected:
  Win32LaunchTest() {
    files.SetLongPathMode(true);
    machine = testing::MakeTestMachine(testing::MachineKind::Real);
  }
  std::wstring Path(const std::wstring& name) { return machine->root() + L"\\" + name; }
  bool RunningNamed(const std::wstring& name) {
    std::vector<platform::ProcessEntry> running;
    EXPECT_TRUE(processes.Snapshot(false, running));
    for (const platform::ProcessEntry& entry : running)
      if (EqualsNoCase(entry.image, name)) return true;
    return false;
  }

  platform::Win32Machine real;
  platform::Win32System& system = real.system;
  platform::Win32Registry& registry = real.registry;
  platform::Win32ProgramStart& start = real.programStart;
  platform::Win32Processes& processes = real.processes;
  UnicodeFile files{real.machine};
  ProgramLauncher launcher{files, system, start, &processes};
  std::unique_ptr<testing::TestMachine> machine;
};

// Windows types a batch file as "MZ"; Wine's shell gives 0, so under Wine a
// batch file with the window state left to the program kind shows normally.
// The hidden batch file of that rule is tested on the in-memory machine; here
// it is started hidden explicitly.
TEST_F(Win32LaunchTest, ABatchFileRunsHiddenAndGivesItsExitCode) {
  machine->Put(Path(L"job.bat"), "@echo off\r\necho ran> \"%~dp0ran.txt\"\r\nexit 7\r\n");
  EXPECT_EQ(start.ExeType(Path(L"job.bat")), 0u) << "Wine's answer for a batch file";
  LaunchRequest request;
  request.program = L"\"" + Path(L"job.bat") + L"\"";
  request.show = kShowHidden;
  request.wait = true;
  const LaunchResult result = launcher.Launch(request);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.wait.exitCode, 7u);
  EXPECT_TRUE(machine->Exists(Path(L"ran.txt")));
}

TEST_F(Win32LaunchTest, AWindowedProgramShowsNormallyAndItsExitCodeComesBackEachWay) {
  const std::wstring program = NextToThisProgram(L"tovak_exit_code_program.exe");
  EXPECT_FALSE(IsConsoleProgram(start, program));
  EXPECT_TRUE(IsConsoleProgram(start, NextToThisProgram(L"tovak_hold_file.exe")));
  EXPECT_EQ(ResolveShow(start, kShowByProgramKind, program), kShowNormal);
  for (LaunchMethod method : {LaunchMethod::ShellStart, LaunchMethod::ProcessStart, LaunchMethod::RuntimeStart}) {
    LaunchRequest request;
    request.program = L"\"" + program + L"\" 3010";
    request.wait = true;
    request.method = method;
    const LaunchResult result = launcher.Launch(request);
    EXPECT_TRUE(result.ok) << static_cast<int>(method);
    EXPECT_EQ(result.wait.exitCode, 3010u) << static_cast<int>(method);
    int restartState = 0;
    RaiseRestartStateFor(result.wait.exitCode, restartState);
    EXPECT_EQ(restartState, 1);
  }
  LaunchRequest elevated;
  elevated.program = L"\"" + program + L"\" 5";
  elevated.wait = true;
  elevated.elevate = true;  // "runas" starts without asking under Wine
  EXPECT_EQ(launcher.Launch(elevated).wait.exitCode, 5u);
}

TEST_F(Win32LaunchTest, ACommandProcessorPastItsTimeLimitHasItsInnerProgramEnded) {
  const std::wstring held = Path(L"held.dat");
  LaunchRequest request;
  request.program = L"\"" + system.SystemDirectory() + L"\\cmd.exe\"";
  request.arguments = L"/C \"\"" + NextToThisProgram(L"tovak_hold_file.exe") + L"\" \"" + held + L"\"\"";
  request.wait = true;
  request.show = kShowHidden;
  request.commandProcessorMode = true;
  request.waiting.limit.limitSeconds = 1;
  const LaunchResult result = launcher.Launch(request);
  EXPECT_TRUE(result.started);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.wait.timedOut);
  EXPECT_TRUE(machine->Exists(held + L".held")) << "the inner program ran";
  bool gone = false;
  for (int i = 0; i < 40 && !gone; ++i, Sleep(50)) gone = !RunningNamed(L"tovak_hold_file.exe");
  EXPECT_TRUE(gone);
  DeleteFileW((held + L".held").c_str());
}

TEST_F(Win32LaunchTest, TheAdministratorTestsSeeWinesAlwaysElevatedAdministrator) {
  EXPECT_TRUE(system.IsAdministratorsMember());
  EXPECT_EQ(system.TokenElevation(), 1);
  WindowsVersion version;
  ASSERT_TRUE(system.GetVersion(version));
  const int lua = ReadLuaState(registry);
  EXPECT_EQ(UacState(version, registry, system, files, system.SpecialFolder(0x26)), UacStateCode(lua, 1));
}

TEST_F(Win32LaunchTest, TheDesktopUserAsWineGivesIt) {
  platform::Win32UserAccounts accounts;
  ConsoleDesktopUser user(accounts, processes, files, launcher);
  DesktopUserInfo info;
  ASSERT_TRUE(user.Query(info)) << "WMI answers";
  ASSERT_TRUE(info.found);
  EXPECT_NE(info.name.find(L'\\'), std::wstring::npos) << "domain\\user";
  EXPECT_EQ(info.adminState, 2) << "NetUserGetInfo level 2 fails under Wine: the state is unknown";
  const std::wstring current = user.CurrentUserName();
  EXPECT_TRUE(EqualsNoCase(current, info.name)) << "the process runs as the console user";
  std::wstring fromToken;
  ASSERT_TRUE(accounts.TokenUserName(fromToken));
  EXPECT_TRUE(EqualsNoCase(fromToken, current));
}

// Wine runs one explorer.exe in the console session (1), and every token call
// of the preparation works, so the whole path runs here as it does for an
// elevated administrator acting for the desktop user.
TEST_F(Win32LaunchTest, TheDesktopUsersTokenPathRunsUnderWine) {
  platform::Win32UserAccounts accounts;
  ConsoleDesktopUser user(accounts, processes, files, launcher);
  ASSERT_EQ(user.PrepareToken(), kTokenObtained);
  EXPECT_TRUE(user.TempFolderWritable());
  EXPECT_FALSE(user.TempFolder().empty());
  EXPECT_NE(user.TempFolder().back(), L'\\');
  ASSERT_TRUE(user.PrepareActingAs());
  const std::wstring profile = user.ExpandForUser(L"%USERPROFILE%");
  EXPECT_EQ(profile.find(L'%'), std::wstring::npos) << "expanded for the user";

  // HKEY_CURRENT_USER of the registry calls is the user's own hive while acting for it.
  ASSERT_TRUE(user.Begin());
  EXPECT_EQ(registry.SetValue(machine->scratchKey(), L"ActedFor", TextValue(L"yes")), platform::kOk);
  user.End();
  RegistryValue value;
  EXPECT_EQ(registry.QueryValue(machine->scratchKey(), L"ActedFor", value), platform::kOk);

  const std::wstring program = NextToThisProgram(L"tovak_exit_code_program.exe");
  ASSERT_EQ(user.StartProgram(program, L"12", L"", true), platform::kOk);
  EXPECT_EQ(user.LastExitCode(), 12u);
  user.Release();
  EXPECT_FALSE(user.Begin());
}

}  // namespace
}  // namespace tovak
