// Setup acting for the interactive user: an administrator (VM\admin) runs
// Setup while a standard user (VM\anna) is logged on at the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "core/registry_value.h"
#include "core/text_case.h"
#include "engine/setup/interactive_user.h"
#include "services/console_desktop_user.h"
#include "support/unattended_installation.h"

namespace tovak {
namespace {

using platform::RegistryKey;
using platform::RegistryRoot;

// The user's own temp folder, exposed to Setup only through that user's environment as TMP.
constexpr wchar_t kUserTemp[] = L"C:\\Users\\anna\\AppData\\Local\\Temp";
// The folder behind the user's ANNADATA variable, which items use as <%ANNADATA%> to reach a place
// only the acting run can name.
constexpr wchar_t kUserData[] = L"C:\\Users\\anna\\Data";
// Identifier of the console explorer in the fake process list, in its session map and in the set
// of processes whose token can be opened.
constexpr uint32_t kExplorer = 40;

// Failure messages take narrow text, so wide strings are converted to UTF-8 for them.
std::string Narrow(const std::wstring& text) { return Utf8(text); }

// An install in which the tests expect Setup's process account to be VM\admin while the standard
// user VM\anna sits at console session 1. The ConsoleDesktopUser member is plugged into services
// so Setup can act for her.
struct ActingInstall : Installation {
  ActingInstall() {
    // Members are built before this body runs, so desktopUser already exists when its address is
    // taken.
    services.desktopUser = &desktopUser;
    // AddExplorer places the explorer in this same session.
    m.processes.SetConsoleSessionId(1);
    m.accounts.wmiUserName = L"VM\\anna";
    m.accounts.privilege = 1;  // a standard user
    m.files.AddFolder(kUserTemp);
    m.files.AddFolder(kUserData);
    m.accounts.userEnvironment[L"TMP"] = kUserTemp;
    m.accounts.userEnvironment[L"ANNADATA"] = kUserData;
  }
  // The console user's explorer, whose token can be had when `tokenGiven`.
  void AddExplorer(bool tokenGiven) {
    m.processes.Start({L"C:\\Windows\\explorer.exe", kExplorer, 1, true, {}});
    m.accounts.sessions[kExplorer] = 1;
    // Without this entry the explorer exists but opening its token is refused, which is the
    // TokenRefused case.
    if (tokenGiven) m.accounts.tokenProcesses.insert(kExplorer);
  }
  void Prerequisites(const std::wstring& settings, const std::wstring& sections = L"",
                     const std::wstring& items = L"") {
    // The settings land inside the PREREQUISITES section, further sections follow it, and items
    // are passed on unchanged.
    Definition(L"", L"<PREREQUISITES>\r\n" + settings + L"</PREREQUISITES>\r\n" + sections, items);
  }
  SetupStartup Startup(InstallLog& installLog) {
    const SetupIdentity identity = PackageSetup();
    return SetupStartup(state, machine, services, notices, installLog, identity);
  }
  // The load and the initial load with `switches`; the fatal end, if any.
  std::optional<FatalCondition> StartUp(const std::wstring& switches) {
    // The command line quotes the package's Setup.exe path and puts the switches after it.
    m.system.SetCommandLine(L"\"" + std::wstring(kPackage) + L"\\Setup.exe\" " + switches);
    // The log and the startup live only for this call, so later checks read state and files rather
    // than these objects.
    InstallLog installLog(state, machine, files, os);
    SetupStartup startup = Startup(installLog);
    return FatalOf([&] {
      startup.Load();
      startup.RunInitialLoad();
    });
  }
  std::vector<std::wstring> InstallEvents() { return Events(state.LogPath); }
  // Matches a whole event line exactly, not a part of one.
  bool Logged(const std::wstring& line) {
    std::vector<std::wstring> events = InstallEvents();
    return std::find(events.begin(), events.end(), line) != events.end();
  }

  // A text value of HKEY_CURRENT_USER\Software\Demo, or "<none>".
  std::wstring UserValue(const wchar_t* name) {
    RegistryValue value;
    std::wstring text;
    const RegistryKey key{RegistryRoot::CurrentUser, L"Software\\Demo"};
    if (m.registry.QueryValue(key, name, value) != platform::kOk || !ReadRegistryText(value, text)) return L"<none>";
    return text;
  }

  ConsoleDesktopUser desktopUser{m.accounts, m.processes, files, launcher};
};

// With no ADMINBYNONADMIN setting the mode is 1: Setup seeks the explorer's token and acts as the
// user. Without an explorer it falls back to ADMINBYNONADMINBACKUP, which is 3 unless set. A
// backup of 0 or a refused token ends Setup with 30, while /DIAG never ends and records 0 or the
// backup of 3. Modes 2 and 3 are used without seeking a token, and mode 0 ends with 30, its text
// depending on ALLOWNONADMIN.
TEST(SetupDesktopUser, TheAdministratorDecisionForAStandardUserAtTheConsole) {
  const std::wstring mustRunAsAdmin =
      L"Cannot run as Administrator from non-admin account - you must run it directly from Administrator account.";
  enum Explorer { NoExplorer, TokenGiven, TokenRefused };
  struct Case {
    const char* what;
    std::wstring settings, switches;
    Explorer explorer;
    int exitCode;  // 0: no fatal end
    std::wstring text;  // the short text of the fatal end
    bool impersonate;
    int usedMode;
  } cases[] = {
      {"mode 1 with the user's token", L"", L"/SILENT", TokenGiven, 0, L"", true, 1},
      {"mode 1 without an explorer: the backup mode", L"", L"/SILENT", NoExplorer, 0, L"", false, 3},
      {"mode 1, backup 2", L"ADMINBYNONADMINBACKUP: 2\r\n", L"/SILENT", NoExplorer, 0, L"", false, 2},
      {"mode 1, backup 0", L"ADMINBYNONADMINBACKUP: 0\r\n", L"/SILENT", NoExplorer, 30, mustRunAsAdmin, false, 0},
      {"mode 1, backup 0, diagnostic run", L"ADMINBYNONADMINBACKUP: 0\r\n", L"/DIAG", NoExplorer, 0, L"", false, 0},
      {"mode 1, a token that cannot be had", L"", L"/SILENT", TokenRefused, 30,
       L"Administrator account required to install this. (Revert error under non-admin account)", false, 0},
      {"mode 1, a token that cannot be had, diagnostic run", L"", L"/DIAG", TokenRefused, 0, L"", false, 3},
      {"mode 2 never seeks the token", L"ADMINBYNONADMIN: 2\r\n", L"/SILENT", TokenGiven, 0, L"", false, 2},
      {"mode 3", L"ADMINBYNONADMIN: 3\r\n", L"/SILENT", TokenGiven, 0, L"", false, 3},
      {"mode 0", L"ADMINBYNONADMIN: 0\r\n", L"/SILENT", TokenGiven, 30, mustRunAsAdmin, false, 0},
      {"mode 0 of a package for standard users", L"ADMINBYNONADMIN: 0\r\nALLOWNONADMIN: 1\r\n", L"/SILENT",
       NoExplorer, 30, L"Cannot run as Administrator from non-admin account - simply re-run as a non-admin.", false,
       0},
      {"mode 0, diagnostic run", L"ADMINBYNONADMIN: 0\r\n", L"/DIAG", NoExplorer, 0, L"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh install is built per case, since each run changes the fake accounts and state.
    ActingInstall run;
    run.Prerequisites(c.settings);
    if (c.explorer != NoExplorer) run.AddExplorer(c.explorer == TokenGiven);
    std::optional<FatalCondition> fatal = run.StartUp(c.switches);
    // The two accounts are recorded whatever the outcome, before any decision can end Setup.
    EXPECT_EQ(run.state.LoggedOnUser, L"VM\\anna");
    EXPECT_EQ(run.state.LoggedOnUserKind, 0);
    EXPECT_EQ(run.state.ProcessUser, L"VM\\admin");
    if (c.exitCode != 0) {
      ASSERT_TRUE(fatal.has_value());
      EXPECT_EQ(fatal->exitCode, c.exitCode);
      EXPECT_EQ(fatal->shortText, c.text);
      // For a fatal end only its exit code and short text are checked.
      continue;
    }
    // The message is streamed only when the assertion fails, that is, when fatal holds a value.
    ASSERT_FALSE(fatal.has_value()) << Narrow(fatal->text);
    EXPECT_EQ(run.state.ImpersonateUser, c.impersonate);
    EXPECT_EQ(run.state.UsedInstallMode, c.usedMode);
    // Every impersonation begun during start-up has been ended.
    EXPECT_EQ(run.m.accounts.impersonating, 0);
    // A token that was on offer but not sought was never opened.
    if (c.explorer == TokenGiven && !c.impersonate) {
      EXPECT_TRUE(run.m.accounts.openTokens.empty());
    }
  }
}

// In a run without switches and with a refused token, the full text, beyond the short one, ends
// with the revert error's number.
TEST(SetupDesktopUser, ATokenThatCannotBeHadNamesTheSystemError) {
  ActingInstall run;
  run.Prerequisites(L"");
  run.AddExplorer(false);
  std::optional<FatalCondition> fatal = run.StartUp(L"");
  ASSERT_TRUE(fatal.has_value());
  EXPECT_EQ(fatal->text,
            L"ERROR: An unexpected error occurred trying to run install as an Administrator under your Non-Admin "
            L"(i.e. Standard) account.  Please re-run Setup from within an actual Administrator account.  (Revert "
            L"error: 5)");
}

// The cases are a console user who is an administrator, the same account as Setup's (compared
// without regard to case), nobody logged on, and no WMI answer. In each, Setup keeps
// UsedInstallMode 100 and ADMINBYNONADMIN 2 and never impersonates, even though an explorer token
// is available.
TEST(SetupDesktopUser, WithoutTheAdministratorCaseNoTokenIsSought) {
  struct Case {
    const char* what;
    std::wstring consoleUser;
    uint32_t privilege;
    bool wmiAnswers;
  } cases[] = {
      {"the console user is an administrator", L"VM\\anna", 2, true},
      {"the console user is Setup's own account", L"VM\\ADMIN", 1, true},
      {"nobody is logged on", L"", 1, true},
      {"WMI does not answer", L"VM\\anna", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActingInstall run;
    // These settings override the fixture's standard user before start-up reads the console.
    run.m.accounts.wmiUserName = c.consoleUser;
    run.m.accounts.privilege = c.privilege;
    run.m.accounts.wmiAnswers = c.wmiAnswers;
    run.Prerequisites(L"");
    run.AddExplorer(true);
    ASSERT_FALSE(run.StartUp(L"/SILENT").has_value());
    EXPECT_FALSE(run.state.ImpersonateUser);
    EXPECT_EQ(run.state.UsedInstallMode, 100);
    EXPECT_EQ(run.state.ADMINBYNONADMIN, 2);
    EXPECT_EQ(run.m.accounts.impersonations, 0);
  }
}

// The user's part of the install: its environment in the macros, its hive for
// HKEY_CURRENT_USER, its shell folders for its links; Setup's own name for <CURRENTUSER>.
TEST(SetupDesktopUser, TheUsersPartOfTheInstallIsDoneAsThatUser) {
  ActingInstall run;
  // The desktop folder registered here is where the DESKTOPUSER link is expected to appear.
  run.m.system.SetSpecialFolder(0, L"C:\\Users\\anna\\Desktop");
  run.m.files.AddFolder(L"C:\\Users\\anna\\Desktop");
  // One key and value under HKEY_CURRENT_USER, one desktop link and one file whose target folder
  // comes from the user's ANNADATA variable, so every part needs the acting run.
  run.Prerequisites(L"",
                    L"<REGISTRY>\r\nCREATEKEY: HKEY_CURRENT_USER\\Software\\Demo\r\n"
                    L"SETKEYVALUE: HKEY_CURRENT_USER\\Software\\Demo <VALUE> By <TO> <CURRENTUSER>\r\n"
                    L"</REGISTRY>\r\n<LINKS>\r\n<PROGRAMFOLDER>\\a.txt <LOCATION> DESKTOPUSER <NAME> Demo\r\n"
                    L"</LINKS>\r\n",
                    L"a.txt <TO> <%ANNADATA%>\\a.txt\r\n");
  run.AddExplorer(true);
  ASSERT_EQ(run.Install(L"/SILENT /NORESTART"), 0) << Narrow(run.ReturnError());
  EXPECT_TRUE(run.files.FileExists(std::wstring(kUserData) + L"\\a.txt"));
  EXPECT_TRUE(run.files.FileExists(L"C:\\Users\\anna\\Desktop\\Demo.lnk"));
  // Although the value was written while acting as VM\anna, it names Setup's own account.
  EXPECT_EQ(run.UserValue(L"By"), L"VM\\admin");

  const std::vector<std::wstring> events = run.InstallEvents();
  // Both give the index of a line, or events.size() when it is absent, so a missing line fails the
  // comparisons below.
  auto at = [&](const std::wstring& line) { return std::find(events.begin(), events.end(), line) - events.begin(); };
  auto after = [&](std::ptrdiff_t from, const std::wstring& line) {
    return std::find(events.begin() + from, events.end(), line) - events.begin();
  };
  // In each phase, the first start after its BEGIN line must be followed by an end, and that end
  // must exist in the log.
  for (const wchar_t* phase : {L" - BEGIN Processing Links", L" - BEGIN Processing Registry SetKeyValue Statements"}) {
    SCOPED_TRACE(Narrow(phase));
    const std::ptrdiff_t begun = after(at(phase), L" - Starting Impersonation");
    EXPECT_LT(begun, after(begun, L" - Ending Impersonation"));
    EXPECT_LT(after(begun, L" - Ending Impersonation"), static_cast<std::ptrdiff_t>(events.size()));
  }
  const std::vector<std::wstring> lines = run.LogLines(run.state.LogPath);
  for (const wchar_t* line : {L"Running under account: VM\\admin (Admin)", L"Install started by: VM\\anna (Non-Admin)",
                              L"Impersonation Mode: Enabled"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << Narrow(line);
  // Setup acted as the user in several separate spans, all of them ended, and the user's hive is
  // released at the close.
  EXPECT_GT(run.m.accounts.impersonations, 2);
  EXPECT_EQ(run.m.accounts.impersonating, 0);
  EXPECT_FALSE(run.m.accounts.hiveInUse);

  // The uninstall data keeps the mode that was used and both accounts.
  const std::wstring uninstallFile = run.Text(std::wstring(kProgram) + L"\\Tovakun.dat");
  for (const wchar_t* line :
       {L"USEDINSTALLMODE:1\r\n", L"INSTALLED_UNDER_USER:VM\\admin\r\n", L"LOGGEDON_USER_ACCOUNT:VM\\anna\r\n"})
    EXPECT_NE(uninstallFile.find(line), std::wstring::npos) << Narrow(line);
}

// Without the user's environment the same macro finds nothing.
TEST(SetupDesktopUser, OnlyTheActingRunReadsTheUsersEnvironment) {
  ActingInstall run;
  // Mode 2 never acts as the user, so <%ANNADATA%> finds no folder and the install fails without
  // copying a.txt.
  run.Prerequisites(L"ADMINBYNONADMIN: 2\r\n", L"", L"a.txt <TO> <%ANNADATA%>\\a.txt\r\n");
  run.AddExplorer(true);
  EXPECT_NE(run.Install(L"/SILENT /NORESTART"), 0);
  EXPECT_FALSE(run.files.FileExists(std::wstring(kUserData) + L"\\a.txt"));
}

// A failure to load the user's hive ends Setup with 30 during start-up and is tolerated in a
// diagnostic run. During the install it also ends Setup with 30, after rolling back the copied
// file and the registry value.
TEST(SetupDesktopUser, AnImpersonationThatFailsEndsSetupWith30) {
  const std::wstring impersonateText =
      L"ERROR: An unexpected error occurred trying to install as an Administrator under your Non-Admin (i.e. "
      L"Standard) account.  Please re-run Setup from within an actual Administrator account.  (Impersonate error: 2)";
  {
    SCOPED_TRACE("while the macros are worked out");
    ActingInstall run;
    run.Prerequisites(L"");
    run.AddExplorer(true);
    // From here on the fake fails to load the user's hive.
    run.m.accounts.hiveFails = true;
    std::optional<FatalCondition> fatal = run.StartUp(L"/SILENT");
    ASSERT_TRUE(fatal.has_value());
    EXPECT_EQ(fatal->exitCode, 30);
    EXPECT_EQ(fatal->text, impersonateText);
    EXPECT_EQ(fatal->shortText,
              L"Administrator account required to install this. (Impersonate error under non-admin account)");
  }
  {
    SCOPED_TRACE("and in a diagnostic run the macros are Setup's own");
    ActingInstall run;
    run.Prerequisites(L"");
    run.AddExplorer(true);
    run.m.accounts.hiveFails = true;
    EXPECT_FALSE(run.StartUp(L"/DIAG").has_value());
  }
  {
    SCOPED_TRACE("while the install writes the user's registry: rolled back");
    ActingInstall run;
    run.Prerequisites(L"", L"<REGISTRY>\r\nCREATEKEY: HKEY_CURRENT_USER\\Software\\Demo\r\n"
                           L"SETKEYVALUE: HKEY_CURRENT_USER\\Software\\Demo <VALUE> A <TO> 1\r\n</REGISTRY>\r\n");
    run.AddExplorer(true);
    // This case drives start-up by hand so the hive only fails after the initial load, once the
    // install proper begins.
    run.m.system.SetCommandLine(L"\"" + std::wstring(kPackage) + L"\\Setup.exe\" /SILENT /NORESTART");
    InstallLog installLog(run.state, run.machine, run.files, run.os);
    // The run log is routed into the install log so Logged can find the error line, and it is
    // unhooked before installLog goes out of scope.
    run.runLog.target = &installLog;
    SetupStartup startup = run.Startup(installLog);
    std::optional<FatalCondition> fatal = FatalOf([&] {
      startup.Load();
      startup.RunInitialLoad();
      run.m.accounts.hiveFails = true;
      startup.LaunchInstaller();
    });
    run.runLog.target = nullptr;
    ASSERT_TRUE(fatal.has_value());
    EXPECT_EQ(fatal->exitCode, 30);
    EXPECT_TRUE(run.Logged(L" - " + impersonateText));
    EXPECT_FALSE(run.files.FileExists(std::wstring(kProgram) + L"\\a.txt"));
    EXPECT_EQ(run.UserValue(L"A"), L"<none>");
    EXPECT_EQ(run.m.accounts.impersonating, 0);
  }
}

// A thread still acting as the user after its revert failed would do the
// rest under that user's account: Setup ends with 30 instead.
TEST(SetupDesktopUser, ARevertThatFailsEndsSetupWith30) {
  {
    SCOPED_TRACE("while the token is prepared at start-up");
    ActingInstall run;
    run.Prerequisites(L"");
    run.AddExplorer(true);
    // The revert error set here has to reappear in the fatal text, which shows that the number is
    // passed through.
    run.m.accounts.revertError = 1314;
    std::optional<FatalCondition> fatal = run.StartUp(L"/SILENT");
    ASSERT_TRUE(fatal.has_value());
    EXPECT_EQ(fatal->exitCode, 30);
    EXPECT_NE(fatal->text.find(L"trying to run install as an Administrator"), std::wstring::npos);
    EXPECT_NE(fatal->text.find(L"(Revert error: 1314)"), std::wstring::npos) << Narrow(fatal->text);
  }
  {
    SCOPED_TRACE("while the install writes the user's registry: rolled back");
    ActingInstall run;
    run.Prerequisites(L"", L"<REGISTRY>\r\nCREATEKEY: HKEY_CURRENT_USER\\Software\\Demo\r\n"
                           L"SETKEYVALUE: HKEY_CURRENT_USER\\Software\\Demo <VALUE> A <TO> 1\r\n</REGISTRY>\r\n");
    run.AddExplorer(true);
    run.m.system.SetCommandLine(L"\"" + std::wstring(kPackage) + L"\\Setup.exe\" /SILENT /NORESTART");
    InstallLog installLog(run.state, run.machine, run.files, run.os);
    run.runLog.target = &installLog;
    SetupStartup startup = run.Startup(installLog);
    int before = 0;
    std::optional<FatalCondition> fatal = FatalOf([&] {
      startup.Load();
      startup.RunInitialLoad();
      // This counts the impersonations up to the end of the initial load, as the base for counting
      // those the install makes.
      before = run.m.accounts.impersonations;
      run.m.accounts.revertError = 1314;
      startup.LaunchInstaller();
    });
    run.runLog.target = nullptr;
    ASSERT_TRUE(fatal.has_value());
    EXPECT_EQ(fatal->exitCode, 30);
    EXPECT_EQ(fatal->shortText,
              L"Administrator account required to install this. (Revert error under non-admin account)");
    EXPECT_TRUE(run.Logged(
        L" - ERROR: An unexpected error occurred trying to install as an Administrator under your Non-Admin (i.e. "
        L"Standard) account.  Please re-run Setup from within an actual Administrator account.  (Revert error: "
        L"1314)"));
    EXPECT_FALSE(run.files.FileExists(std::wstring(kProgram) + L"\\a.txt"));
    EXPECT_EQ(run.m.accounts.impersonations, before + 1);  // none after the failed revert, the rollback's included
  }
}

}  // namespace
}  // namespace tovak
