/*
 * Tests ConsoleDesktopUser, which acts for the user logged on at the console. It names that user,
 * finds an explorer process in the console session and takes its token, and checks the user's
 * temporary folder while impersonating. It then brackets work with Begin/End around the user's
 * hive, and starts programs or expands strings with that token. A token comes from PrepareToken or
 * PrepareActingAs before Begin, StartProgram or ExpandForUser, and Release or the destructor gives
 * back tokens, profiles and any impersonation. All of this runs on a MemoryMachine whose
 * MemoryUserAccounts records tokens, impersonation and hive use.
 */
#include "services/console_desktop_user.h"

#include <gtest/gtest.h>

#include "platform/memory/memory_program_start.h"
#include "platform/memory/memory_machine.h"
#include "platform/memory/memory_user_accounts.h"

namespace tovak {
namespace {

using platform::MemoryProgram;

// A domain repeated twice is folded even when its case differs, keeping the first spelling;
// distinct parts and names without a backslash stay unchanged.
TEST(NormalizeConsoleUserName, FoldsARepeatedDomain) {
  EXPECT_EQ(NormalizeConsoleUserName(L"VM\\VM\\anna"), L"VM\\anna");
  EXPECT_EQ(NormalizeConsoleUserName(L"vm\\VM\\anna"), L"vm\\anna");
  EXPECT_EQ(NormalizeConsoleUserName(L"VM\\anna"), L"VM\\anna");
  EXPECT_EQ(NormalizeConsoleUserName(L"CORP\\OTHER\\anna"), L"CORP\\OTHER\\anna");
  EXPECT_EQ(NormalizeConsoleUserName(L"anna"), L"anna");
}

class DesktopUserTest : public ::testing::Test {
 protected:
  // Console session 1 is the one whose explorer counts. The user's TMP ends in a backslash, which
  // TempFolder later drops.
  DesktopUserTest() {
    files.SetLongPathMode(true);
    m.files.AddFolder(L"C:\\Users\\anna\\AppData\\Local\\Temp");
    m.processes.SetConsoleSessionId(1);
    accounts.userEnvironment[L"TMP"] = L"C:\\Users\\anna\\AppData\\Local\\Temp\\";
  }
  // An explorer of `session`, whose token can be had when `tokenGiven`.
  void AddExplorer(uint32_t id, uint32_t session, bool tokenGiven) {
    m.processes.Start({L"C:\\Windows\\explorer.exe", id, session, true, {}});
    accounts.sessions[id] = session;
    if (tokenGiven) accounts.tokenProcesses.insert(id);
  }

  // Declaration order matters: `files`, `launcher` and `user` are built from `m` and from members
  // declared before them.
  platform::MemoryMachine m;
  UnicodeFile files{m.machine};
  platform::MemoryProgramStart& start = m.programStart;
  ProgramLauncher launcher{files, m.system, start, &m.processes};
  platform::MemoryUserAccounts& accounts = m.accounts;
  ConsoleDesktopUser user{accounts, m.processes, files, launcher};
};

// The admin state is 0 for a plain user, 1 for an admin and 2 when the privilege lookup fails
// (2221). The lookup receives "VM\anna" split into server and user.
TEST_F(DesktopUserTest, QueryNamesTheConsoleUserAndItsAdministratorState) {
  accounts.wmiUserName = L"VM\\VM\\anna";
  DesktopUserInfo info;
  ASSERT_TRUE(user.Query(info));
  EXPECT_TRUE(info.found);
  EXPECT_EQ(info.name, L"VM\\anna");
  EXPECT_EQ(info.adminState, 0);
  EXPECT_EQ(accounts.privilegeServer, L"VM");
  EXPECT_EQ(accounts.privilegeUser, L"anna");

  accounts.privilege = platform::kUserPrivilegeAdmin;
  ASSERT_TRUE(user.Query(info));
  EXPECT_EQ(info.adminState, 1);
  accounts.privilegeError = 2221;  // NERR_UserNotFound
  ASSERT_TRUE(user.Query(info));
  EXPECT_EQ(info.adminState, 2);

  // An empty name still answers, with found false; only a WMI that does not answer makes Query
  // fail.
  accounts.wmiUserName.clear();  // nobody logged on
  ASSERT_TRUE(user.Query(info));
  EXPECT_FALSE(info.found);
  accounts.wmiAnswers = false;
  EXPECT_FALSE(user.Query(info));
}

// The SAM name comes first, then the token's user, then an empty string; USERDOMAIN and USERNAME
// are never used.
TEST_F(DesktopUserTest, TheCurrentUserFallsBackToTheTokenNeverToTheEnvironment) {
  m.system.SetEnvironment(L"USERDOMAIN", L"EVIL");
  m.system.SetEnvironment(L"USERNAME", L"Administrator");
  accounts.samName = L"VM\\admin";
  EXPECT_EQ(user.CurrentUserName(), L"VM\\admin");
  accounts.samAnswers = false;
  accounts.tokenUser = L"VM\\tokenuser";
  EXPECT_EQ(user.CurrentUserName(), L"VM\\tokenuser");
  accounts.tokenUser.clear();
  EXPECT_EQ(user.CurrentUserName(), L"");
}

// An explorer in another session, a different program in the console session, and an explorer that
// a failing snapshot cannot list all give kNoCandidate. No token is left open.
TEST_F(DesktopUserTest, WithoutAnExplorerInTheConsoleSessionThereIsNoCandidate) {
  EXPECT_EQ(user.PrepareToken(), kNoCandidate);
  AddExplorer(20, 2, true);  // another session
  m.processes.Start({L"C:\\Windows\\notepad.exe", 21, 1, true, {}});
  accounts.sessions[21] = 1;
  accounts.tokenProcesses.insert(21);
  EXPECT_EQ(user.PrepareToken(), kNoCandidate);
  m.processes.FailSnapshots(true);
  AddExplorer(22, 1, true);
  EXPECT_EQ(user.PrepareToken(), kNoCandidate);
  EXPECT_FALSE(user.PrepareActingAs());
  EXPECT_TRUE(accounts.openTokens.empty());
}

// An explorer whose token cannot be had gives kNoTokenObtained; the next candidate, process 31,
// gives the token.
TEST_F(DesktopUserTest, CandidatesAreTriedUntilOneGivesAToken) {
  AddExplorer(30, 1, false);
  EXPECT_EQ(user.PrepareToken(), kNoTokenObtained);
  EXPECT_FALSE(user.PrepareActingAs());
  AddExplorer(31, 1, true);
  EXPECT_EQ(user.PrepareToken(), kTokenObtained);
  EXPECT_EQ(accounts.lastTokenProcess, 31u);
  EXPECT_EQ(user.TempFolder(), L"C:\\Users\\anna\\AppData\\Local\\Temp");
  EXPECT_TRUE(user.TempFolderWritable());
  EXPECT_EQ(accounts.impersonating, 0);  // the writing test ran as the user and was reverted
  EXPECT_EQ(accounts.impersonations, 1);
  // Preparing again keeps a single open token.
  EXPECT_TRUE(user.PrepareActingAs());
  EXPECT_EQ(accounts.openTokens.size(), 1u);  // a new preparation gave back the earlier token
  user.Release();
  EXPECT_TRUE(accounts.openTokens.empty());
}

// TEMP is used when TMP is absent.
TEST_F(DesktopUserTest, ActingNeedsAKnownWritableTemporaryFolder) {
  AddExplorer(40, 1, true);
  accounts.userEnvironment.erase(L"TMP");
  accounts.userEnvironment[L"TEMP"] = L"C:\\Users\\anna\\Temp2";
  m.files.AddFolder(L"C:\\Users\\anna\\Temp2");
  EXPECT_TRUE(user.PrepareActingAs());
  EXPECT_EQ(user.TempFolder(), L"C:\\Users\\anna\\Temp2");

  // With no temporary folder known, a token is still obtained but acting is refused.
  accounts.userEnvironment.clear();
  EXPECT_EQ(user.PrepareToken(), kTokenObtained);
  EXPECT_FALSE(user.PrepareActingAs());  // the folder is unknown

  accounts.userEnvironment[L"TMP"] = L"C:\\Users\\anna\\AppData\\Local\\Temp";
  // When impersonation fails the folder counts as not writable, and no impersonation is left
  // behind.
  accounts.impersonationFails = true;
  EXPECT_EQ(user.PrepareToken(), kTokenObtained);
  EXPECT_FALSE(user.TempFolderWritable());
  EXPECT_FALSE(user.PrepareActingAs());
  EXPECT_EQ(accounts.impersonating, 0);
}

// Begin needs a prepared token. It impersonates, puts the hive in use and loads one profile, and
// End undoes the impersonation and the hive.
TEST_F(DesktopUserTest, BeginAndEndBracketTheUsersHiveAndReleaseEndsAnyImpersonation) {
  EXPECT_FALSE(user.Begin());  // no token
  AddExplorer(50, 1, true);
  accounts.wmiUserName = L"VM\\anna";
  DesktopUserInfo info;
  user.Query(info);
  ASSERT_TRUE(user.PrepareActingAs());
  ASSERT_TRUE(user.Begin());
  EXPECT_EQ(accounts.impersonating, 1);
  EXPECT_TRUE(accounts.hiveInUse);
  EXPECT_EQ(accounts.loadedProfiles.size(), 1u);
  user.End();
  EXPECT_EQ(accounts.impersonating, 0);
  EXPECT_FALSE(accounts.hiveInUse);
  user.End();  // harmless
  EXPECT_EQ(accounts.impersonating, 0);

  // A hive that fails to load makes Begin fail without leaving the thread impersonating.
  accounts.hiveFails = true;
  EXPECT_FALSE(user.Begin());
  EXPECT_EQ(accounts.impersonating, 0);  // not left impersonating without the hive
  accounts.hiveFails = false;

  ASSERT_TRUE(user.Begin());
  user.Release();
  EXPECT_EQ(accounts.impersonating, 0);
  EXPECT_FALSE(accounts.hiveInUse);
  EXPECT_TRUE(accounts.openTokens.empty());
  EXPECT_TRUE(accounts.loadedProfiles.empty());
}

// A thread that cannot go back to its own account is reported, never taken as done.
TEST_F(DesktopUserTest, ARevertThatFailsIsReported) {
  AddExplorer(70, 1, true);
  // A failed revert after the folder test turns an obtained token into kNoTokenObtained, keeps
  // 1314 as LastError and gives the token back.
  accounts.revertError = 1314;
  EXPECT_EQ(user.PrepareToken(), kNoTokenObtained);  // the revert after the folder test
  EXPECT_EQ(user.LastError(), 1314u);
  EXPECT_TRUE(accounts.openTokens.empty());

  accounts.revertError = platform::kOk;
  // Sets the memory accounts' impersonation count back to zero for the second part.
  accounts.impersonating = 0;
  ASSERT_TRUE(user.PrepareActingAs());
  ASSERT_TRUE(user.Begin());
  accounts.revertError = 1314;
  // End reports the failed revert but still releases the hive.
  EXPECT_FALSE(user.End());
  EXPECT_EQ(user.LastError(), 1314u);
  EXPECT_FALSE(accounts.hiveInUse);
}

// Leaving the scope runs the destructor, which reverts and gives back the token just as Release
// does.
TEST_F(DesktopUserTest, ReleaseAtTheEndOfItsLifeRevertsAnActiveImpersonation) {
  AddExplorer(60, 1, true);
  {
    ConsoleDesktopUser scoped(accounts, m.processes, files, launcher);
    ASSERT_TRUE(scoped.PrepareActingAs());
    ASSERT_TRUE(scoped.Begin());
  }
  EXPECT_EQ(accounts.impersonating, 0);
  EXPECT_TRUE(accounts.openTokens.empty());
}

TEST_F(DesktopUserTest, ProgramsStartWithTheUsersTokenHiddenWhenConsoleProgramsAndKeepTheirExitCode) {
  AddExplorer(70, 1, true);
  ASSERT_TRUE(user.PrepareActingAs());
  m.files.AddFile(L"C:\\App\\tool.exe", "MZ");
  // The console tool runs for 2500 ticks and exits with 3010.
  start.SetProgram(L"C:\\App\\tool.exe", {platform::kExeTypeConsole, 2500, 3010});
  m.files.AddFile(L"C:\\App\\app.exe", "MZ");
  start.SetProgram(L"C:\\App\\app.exe", {platform::kExeTypeWindowsGui, 0, 0});

  const uint64_t begin = m.system.TickCount();
  ASSERT_EQ(user.StartProgram(L"C:\\App\\tool.exe", L"/x", L"C:\\App", true), platform::kOk);
  // The program path is quoted and the arguments follow after a space.
  EXPECT_EQ(accounts.lastCommandLine, L"\"C:\\App\\tool.exe\" /x");
  EXPECT_EQ(accounts.lastFolder, L"C:\\App");
  EXPECT_EQ(accounts.lastShow, 0);
  EXPECT_EQ(user.LastExitCode(), 3010u);
  // The tick count advancing by the full 2500 shows that StartProgram waited for the program to
  // end.
  EXPECT_EQ(m.system.TickCount() - begin, 2500u);  // waited in steps for its end

  ASSERT_EQ(user.StartProgram(L"C:\\App\\app.exe", L"", L"C:\\App", false), platform::kOk);
  // The GUI program is shown (1), and no process handle stays open.
  EXPECT_EQ(accounts.lastShow, 1);
  EXPECT_EQ(start.OpenHandles(), 0);

  // A start error is returned unchanged; after Release there is no token and StartProgram returns
  // kErrorAccessDenied.
  accounts.startError = 1314;  // ERROR_PRIVILEGE_NOT_HELD
  EXPECT_EQ(user.StartProgram(L"C:\\App\\app.exe", L"", L"C:\\App", true), 1314u);
  user.Release();
  EXPECT_EQ(user.StartProgram(L"C:\\App\\app.exe", L"", L"C:\\App", true), platform::kErrorAccessDenied);
}

TEST_F(DesktopUserTest, ExpandsWithTheUsersEnvironment) {
  // Without a token the text is returned unexpanded.
  EXPECT_EQ(user.ExpandForUser(L"%TMP%\\x"), L"%TMP%\\x");  // no token: unchanged
  AddExplorer(80, 1, true);
  ASSERT_EQ(user.PrepareToken(), kTokenObtained);
  // TMP already ends in a backslash, so "%TMP%x" becomes "...\Temp\x".
  EXPECT_EQ(user.ExpandForUser(L"%TMP%x"), L"C:\\Users\\anna\\AppData\\Local\\Temp\\x");
}

}  // namespace
}  // namespace tovak
