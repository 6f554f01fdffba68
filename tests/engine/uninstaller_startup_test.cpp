/*
 * Runs RunUninstaller end to end on an in-memory machine, with recording fakes for the windows,
 * the uninstall session and the helper-task remover. The fixture sets up an installed program
 * under the 32-bit Program Files folder, a protected definition file and its entry in the
 * uninstall list. Most tests then set a command line and check what the start-up launched, showed,
 * loaded, scheduled for deletion at restart and returned. The tests follow the start-up in order:
 * the first instance that copies itself into a private TEMP folder, then the copy that asks and
 * uninstalls under a mutex, then the trust, account and patch-order checks. Folder and language
 * choices and the /GETSETACL and /PROCREG helper modes are tested last.
 */
#include "engine/uninstall/uninstaller_startup.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/text_case.h"
#include "core/uninstaller_text.h"
#include "engine/uninstall/uninstaller_account_checks.h"
#include "engine/uninstall/uninstaller_environment.h"
#include "engine/uninstall/uninstaller_in_use.h"
#include "engine/uninstall/uninstaller_patch_order.h"
#include "engine/run_folder.h"
#include "engine/uninstall/uninstaller_trust.h"
#include "platform/memory/memory_machine.h"
#include "resource_ids.h"
#include "support/fake_desktop_user.h"
#include "support/uninstaller_string_table.h"

namespace tovak {
namespace {

using platform::MachineBitness;

// The installed program's paths: the uninstaller and its definition both sit in kProgramFolder,
// which an elevated restart must use as its working folder.
const wchar_t kProgramFolder[] = L"C:\\Program Files (x86)\\Demo";
const wchar_t kUninstaller[] = L"C:\\Program Files (x86)\\Demo\\Uninstall-Demo.exe";
const wchar_t kDefinition[] = L"C:\\Program Files (x86)\\Demo\\Tovakun.dat";
// The TEMP folder the fixture creates; a first instance puts its copy folder under it, and
// removing it makes the copy impossible.
const wchar_t kTemp[] = L"C:\\Users\\user\\AppData\\Local\\Temp";

// Records each window the start-up requests as a short string in shown, so a test can compare the
// whole sequence. answerYes answers the uninstall question and warningYes answers the other-user
// warning.
struct FakeWindows : UninstallerWindows {
  std::vector<std::wstring> shown;
  bool answerYes = true, warningYes = true;
  // The texts of the last question, kept so tests can check its caption, label, button words and
  // language base.
  QuestionTexts asked;
  int lookLanguage = 0;  // what UseLook gives; 0: the language asked for
  void PrepareWindows() override { shown.push_back(L"prepare"); }
  // Texts come from the test string table by base and entry number, so a different language base
  // reads different rows.
  std::wstring Text(int base, int n) override { return test::UninstallerTableText(base, n); }
  int UseLook(const UninstallerLook& look) override { return lookLanguage ? lookLanguage : look.languageBase; }
  void ShowNotice(const std::wstring& caption, const std::wstring& text) override {
    shown.push_back(L"notice " + caption + L": " + text);
  }
  bool AskQuestion(const QuestionTexts& texts) override {
    asked = texts;
    shown.push_back(L"question");
    return answerYes;
  }
  void ShowHelp(const std::wstring& caption, const std::wstring&) override { shown.push_back(L"help " + caption); }
  bool ConfirmWarning(const std::wstring& caption, const std::wstring&) override {
    shown.push_back(L"warning " + caption);
    return warningYes;
  }
  void ProcessMessages() override {}
  // System-file restore always answers yes. The remaining-files, completion and close-applications
  // windows below always answer no, and only leave a trace in shown.
  bool AskRestoreSystemFiles(int) override { return shown.push_back(L"system files"), true; }
  bool AskRemoveRemainingFiles(int, const std::wstring&, const std::vector<std::wstring>&) override {
    return shown.push_back(L"remaining files"), false;
  }
  bool ShowComplete(int, const std::wstring&, int restartState) override {
    shown.push_back(L"complete " + std::to_wstring(restartState));
    return false;
  }
  bool AskCloseApplications(int, const std::vector<std::wstring>&) override {
    return shown.push_back(L"close applications"), false;
  }
  // Every window but the preparation, which shows nothing.
  std::vector<std::wstring> Windows() const {
    std::vector<std::wstring> out;
    for (const std::wstring& s : shown)
      if (s != L"prepare") out.push_back(s);
    return out;
  }
};

// Load records each path and copies the preset facts out with the preset outcome. Run counts its
// calls, keeps a copy of the state it received and notes whether the uninstall mutex is owned at
// that moment. processes must be set before Run, as the fixture does.
struct FakeSession : UninstallSession {
  platform::MemoryProcesses* processes = nullptr;
  DefinitionLoad outcome = DefinitionLoad::Loaded;
  UninstallDefinitionFacts facts;
  std::vector<std::wstring> loaded;
  int runs = 0;
  // Run returns this value, so true makes the uninstall count as failed.
  bool fail = false;
  bool mutexHeldDuringRun = false;
  UninstallerState seen;
  DefinitionLoad Load(const std::wstring& path, UninstallDefinitionFacts& out) override {
    loaded.push_back(path);
    out = facts;
    return outcome;
  }
  bool Run(UninstallerState& state) override {
    ++runs;
    seen = state;
    // Checked inside Run, because the exit routine has released the mutex by the time
    // RunUninstaller returns.
    mutexHeldDuringRun = processes->MutexOwned(kUninstallMutexName);
    return fail;
  }
};

// Records each helper-task deletion. With refuseWhileRunning set, only a delete with stopFirst
// succeeds, so the code under test has to retry stopped.
struct FakeTasks : HelperTaskRemover {
  std::vector<std::wstring> calls;
  bool refuseWhileRunning = true;
  bool DeleteTask(const std::wstring& name, bool stopFirst) override {
    calls.push_back(name + (stopFirst ? L" stopped" : L""));
    // Example: name X with stopFirst false records "X" and returns false; the retry records "X
    // stopped" and returns true.
    return stopFirst || !refuseWhileRunning;
  }
};

// Builds a version record. Tests use 10.0.19045 by default and 5.1.2600 where behaviour before
// Windows Vista is wanted.
WindowsVersion Windows(uint32_t major, uint32_t minor, uint32_t build) {
  WindowsVersion v;
  v.major = major, v.minor = minor, v.build = build, v.platformId = 2;
  return v;
}

class UninstallerStartupTest : public ::testing::Test {
 protected:
  // Sets up 64-bit Windows running the 32-bit uninstaller from the (x86) Program Files folder,
  // with TEMP created and the process reporting the installed uninstaller as its own path. NAME
  // "Demo App" and VERSION " 1.0", which starts with a blank, read "Demo App 1.0" when joined, the
  // name the list entry and the question use.
  UninstallerStartupTest() {
    m.system.SetVersion(Windows(10, 0, 19045));
    m.system.SetBitness(MachineBitness::Windows64Process32);
    m.system.SetEnvironment(L"TEMP", kTemp);
    m.system.SetSpecialFolder(0x26, L"C:\\Program Files (x86)");
    m.files.AddFolder(kTemp);
    m.files.AddFolder(L"C:\\Program Files");
    m.files.AddFolder(L"C:\\Windows\\SysWOW64");
    m.files.AddFile(kUninstaller, "MZ uninstaller");
    m.files.AddFile(kDefinition, "definition");
    // Tests that act as a copy or as the processing helper set another own path.
    m.system.SetOwnModulePath(kUninstaller);
    session.processes = &m.processes;
    session.facts.NAME = L"Demo App";
    session.facts.VERSION = L" 1.0";
    files.SetLongPathMode(true);
    // As an install for all users leaves them: both protected, and listed.
    m.files.SetProtection(kProgramFolder, platform::ProtectedAccess::AdminsSystemFullUsersRead);
    m.files.SetProtection(kDefinition, platform::ProtectedAccess::AdminsSystemFullUsersRead);
    // The entry's command is unquoted, so the definition must be found after a program path that
    // contains blanks.
    ListEntry(L"Demo App 1.0", std::wstring(kUninstaller) + L" " + kDefinition);
  }

  // The program's key in the machine's uninstall list, in the 32-bit view unless told otherwise;
  // the 64-bit test lists its entry in the default view.
  platform::RegistryKey Entry(const std::wstring& program,
                              platform::RegistryView view = platform::RegistryView::Bits32) const {
    return {platform::RegistryRoot::LocalMachine, L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\" + program,
            view};
  }
  // Creates the key if it is missing and sets its UninstallString. CreateKey needs created as an
  // output, but its value is not used.
  void ListEntry(const std::wstring& program, const std::wstring& command,
                 platform::RegistryView view = platform::RegistryView::Bits32) {
    bool created = false;
    m.registry.CreateKey(Entry(program, view), created);
    m.registry.SetValue(Entry(program, view), L"UninstallString", TextValue(command));
  }

  // Builds the process command line the way Windows passes it, with the quoted program, a blank
  // and the arguments, and returns the start-up's exit code.
  int Run(const std::wstring& arguments, const std::wstring& program = kUninstaller) {
    m.system.SetCommandLine(L"\"" + program + L"\" " + arguments);
    return RunUninstaller(m.machine, services, parts, {1, 2, 3});
  }
  // The programs the start-up started, as it asked for them: the command line
  // of a process start is the quoted program, a blank and the arguments.
  struct Launched {
    std::wstring program, arguments, workingFolder;
    bool elevated = false, waited = false;
  };
  // Turns the recorded starts back into program, arguments, working folder and flags. A process
  // start records the whole command line, so the quoted program and one blank are cut off; a start
  // with no arguments gives an empty string. Any other start must use the shell's runas verb,
  // whose arguments are kept as recorded.
  std::vector<Launched> LaunchedPrograms() const {
    std::vector<Launched> launched;
    const std::vector<platform::RecordedStart>& starts = m.programStart.Starts();
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const platform::RecordedStart& s = starts[i];
      std::wstring arguments = s.arguments;
      if (s.way == L"Process") {
        const std::wstring quoted = L"\"" + s.file + L"\"";
        EXPECT_EQ(arguments.rfind(quoted, 0), 0u) << arguments;
        // Example: file C:\A.exe with the line "\"C:\A.exe\" /PP" gives "/PP"; the +1 skips the
        // blank after the closing quote.
        arguments = arguments.size() > quoted.size() ? arguments.substr(quoted.size() + 1) : std::wstring();
      } else {
        EXPECT_EQ(s.way, L"runas") << "only an elevated start goes through the shell";
      }
      // WaitedFor(i) tells whether the start-up waited for start i to end, which the tests expect
      // in auto mode.
      launched.push_back({s.file, arguments, s.folder, s.way == L"runas", m.programStart.WaitedFor(i)});
    }
    return launched;
  }
  // Every program started ends with `code`.
  void SetLaunchExitCode(uint32_t code) { m.programStart.SetDefaultProgram({platform::kExeTypeWindowsGui, 0, code}); }
  // The temporary copy, as the first instance starts it.
  int RunCopy(const std::wstring& switches = L"") {
    // A copy is recognised by the trailing /PP that the first instance appends; any switches go
    // between the definition path and /PP, in the order the first instance passes them on.
    return Run(std::wstring(kDefinition) + switches + L" /PP");
  }
  // True when a pending rename has an empty target, a delete at restart, and its source contains
  // path. The match is on a substring, so a folder's name also matches files inside it.
  bool Scheduled(const std::wstring& path) const {
    for (const platform::PendingRename& r : m.files.PendingRenames())
      if (r.target.empty() && r.source.find(path) != std::wstring::npos) return true;
    return false;
  }

  // Members are constructed top to bottom, and each later one holds references to earlier ones, so
  // this order must stay; services and parts are what RunUninstaller receives.
  platform::MemoryMachine m;
  UnicodeFile files{m.machine};
  OSInfoReboot os{m.system};
  FakeWindows windows;
  FakeSession session;
  FakeDesktopUser desktop;
  FakeTasks tasks;
  Win64Redirection redirection{m.system};
  ProgramLauncher launcher{files, m.system, m.programStart, &m.processes};
  NoRunLog log;
  Services services{files, os, redirection, launcher, log, &desktop};
  UninstallerParts parts{windows, &session, &tasks};
};

// ---- the first instance ----

TEST_F(UninstallerStartupTest, FirstInstanceStartsItsCopyFromAFolderOnlyItsUserCanWrite) {
  // Not elevated: the copy folder must let its own user in, besides administrators and the system.
  m.system.SetAdministrator(false, 0);
  EXPECT_EQ(Run(kDefinition), 0);
  ASSERT_EQ(LaunchedPrograms().size(), 1u);
  const Launched copy = LaunchedPrograms()[0];
  const std::wstring folder = copy.program.substr(0, copy.program.rfind(L'\\'));
  EXPECT_EQ(folder.rfind(std::wstring(kTemp) + L"\\TovakUninstall-", 0), 0u) << folder;
  // kTemp plus the 16 characters of "\TovakUninstall-", plus more than 30 random characters; the
  // fixed copy folder in a later test uses 32 hex digits.
  EXPECT_GT(folder.size(), std::wstring(kTemp).size() + 16 + 30);  // a long random part
  EXPECT_EQ(copy.program, folder + L"\\Uninstall-Demo.exe");
  EXPECT_TRUE(m.files.Protection(folder) == platform::ProtectedAccess::OwnerAdminsSystemOnly);
  EXPECT_TRUE(files.FileExists(copy.program));
  EXPECT_EQ(copy.arguments, std::wstring(kDefinition) + L" /PP");
  EXPECT_EQ(copy.workingFolder, folder);
  // The first instance also moves its own current folder into the copy folder.
  EXPECT_EQ(m.system.CurrentDirectory(), folder);
  EXPECT_FALSE(copy.elevated);
  // Without /AUTO the first instance does not wait, so its exit code is 0 whatever the copy does.
  EXPECT_FALSE(copy.waited);
  // It read the definition file, but took no mutex, asked nothing, removed nothing.
  EXPECT_EQ(session.loaded, std::vector<std::wstring>{kDefinition});
  EXPECT_EQ(session.runs, 0);
  EXPECT_EQ(m.processes.OpenMutexCount(), 0);
  EXPECT_TRUE(windows.Windows().empty());

  // An elevated instance leaves its own user out of the folder.
  m.system.SetAdministrator(true, 1);
  // The fixture is reused, so this start is the second record.
  EXPECT_EQ(Run(kDefinition), 0);
  ASSERT_EQ(LaunchedPrograms().size(), 2u);
  const std::wstring elevatedCopy = LaunchedPrograms()[1].program;
  EXPECT_TRUE(m.files.Protection(elevatedCopy.substr(0, elevatedCopy.rfind(L'\\'))) ==
              platform::ProtectedAccess::AdminsSystemOnly);
}

TEST_F(UninstallerStartupTest, AutoFirstInstanceWaitsAndEndsWithItsCopysExitCode) {
  // Every start ends with 2, which in auto mode becomes the first instance's own exit code.
  SetLaunchExitCode(2);
  EXPECT_EQ(Run(std::wstring(kDefinition) + L" /AUTO /NS /NR"), 2);
  ASSERT_EQ(LaunchedPrograms().size(), 1u);
  EXPECT_TRUE(LaunchedPrograms()[0].waited);
  // The original switches are passed on in order, with /PP appended last.
  EXPECT_EQ(LaunchedPrograms()[0].arguments, std::wstring(kDefinition) + L" /AUTO /NS /NR /PP");

  SetLaunchExitCode(0xFFFFFFFFu);  // negative codes end as 0
  // 0xFFFFFFFF read as a signed code is -1, so the first instance ends with 0.
  EXPECT_EQ(Run(std::wstring(kDefinition) + L" /AUTO"), 0);
}

// The instance that is not elevated makes no copy: a folder its user can
// write would let that user swap the program or plant a library beside it
// while the elevation prompt is up. It starts the installed uninstaller
// elevated, which makes the copy.
TEST_F(UninstallerStartupTest, InstallThatNeededAnAdministratorStartsItselfElevatedAndWaits) {
  // An install that needed an administrator, and a process in state 0, the non-elevated state in
  // these tests, so the installed uninstaller is restarted elevated.
  session.facts.ADMINREQ = true;
  m.system.SetAdministrator(true, 0);
  SetLaunchExitCode(2);
  // Interactive, so it returns 0 although the elevated instance ended with 2.
  EXPECT_EQ(Run(kDefinition), 0);
  ASSERT_EQ(LaunchedPrograms().size(), 1u);
  const Launched elevated = LaunchedPrograms()[0];
  EXPECT_EQ(elevated.program, kUninstaller);
  EXPECT_EQ(elevated.arguments, kDefinition);
  EXPECT_EQ(elevated.workingFolder, kProgramFolder);
  EXPECT_TRUE(elevated.elevated);
  EXPECT_TRUE(elevated.waited);
  EXPECT_EQ(m.files.Children(kTemp), std::vector<std::wstring>{});  // no copy, no folder
  EXPECT_EQ(Run(std::wstring(kDefinition) + L" /AUTO /NS"), 2);  // an upgrade learns how it ended
  EXPECT_EQ(LaunchedPrograms()[1].arguments, std::wstring(kDefinition) + L" /AUTO /NS");

  m.system.SetAdministrator(true, 1);  // the elevated instance: its copy, in a folder only administrators write
  // Now elevated, it makes the copy itself, starting it without elevation from a folder only
  // administrators can write.
  Run(kDefinition);
  ASSERT_EQ(LaunchedPrograms().size(), 3u);
  const Launched copy = LaunchedPrograms()[2];
  EXPECT_FALSE(copy.elevated);
  EXPECT_EQ(copy.arguments, std::wstring(kDefinition) + L" /PP");
  EXPECT_TRUE(m.files.Protection(copy.workingFolder) == platform::ProtectedAccess::AdminsSystemOnly);

  m.system.SetVersion(Windows(5, 1, 2600));  // no elevation before Windows Vista
  // Before Vista the start is a plain process start, so elevated is false.
  m.system.SetAdministrator(false, 2);
  Run(kDefinition);
  EXPECT_FALSE(LaunchedPrograms()[3].elevated);
}

TEST_F(UninstallerStartupTest, LineWithoutTheDefinitionFileGetsTheOneBesideTheUninstaller) {
  m.files.AddFile(std::wstring(kProgramFolder) + L"\\tovakun.dat", "definition");
  // Only /AUTO is given; both the copy and the session get the tovakun.dat in the uninstaller's
  // folder.
  Run(L"/AUTO");
  ASSERT_EQ(LaunchedPrograms().size(), 1u);
  EXPECT_EQ(LaunchedPrograms()[0].arguments, std::wstring(kProgramFolder) + L"\\tovakun.dat /AUTO /PP");
  EXPECT_EQ(session.loaded, std::vector<std::wstring>{std::wstring(kProgramFolder) + L"\\tovakun.dat"});
}

TEST_F(UninstallerStartupTest, CopyThatCannotBeMadeEndsBeforeAnythingStarts) {
  // Without TEMP no copy folder can be made, so nothing is launched and the session never runs.
  m.files.RemoveFolder(kTemp);
  EXPECT_EQ(Run(kDefinition), 0);
  EXPECT_EQ(Run(std::wstring(kDefinition) + L" /AUTO"), 2);  // an upgrade must learn of it
  EXPECT_TRUE(LaunchedPrograms().empty());
  EXPECT_EQ(session.runs, 0);
}

TEST_F(UninstallerStartupTest, WithoutADefinitionPathItOnlySaysWhatItIsFor) {
  m.files.Delete(kDefinition);  // else the one beside the uninstaller is taken
  EXPECT_EQ(Run(L""), 0);
  ASSERT_EQ(windows.Windows().size(), 1u);
  // The caption and the first sentence are fixed text; the rest is entry 18 of the base-100 table.
  EXPECT_EQ(windows.Windows()[0], L"notice Tovak Setup v1.2 Uninstall Module: Tovak Setup Uninstall Module.  " +
                                      test::UninstallerTableText(100, 18));
  EXPECT_TRUE(LaunchedPrograms().empty());
  EXPECT_TRUE(session.loaded.empty());
  // The installed uninstaller is not the temporary copy: it stays, and so
  // does nothing of the copy it had made.
  EXPECT_TRUE(m.files.PendingRenames().empty());
  std::vector<platform::FindEntry> left;
  m.files.FindFiles(std::wstring(kTemp) + L"\\*.*", left);
  for (const auto& e : left) EXPECT_NE(e.name.rfind(L"TovakUninstall-", 0), 0u) << e.name;

  windows.shown.clear();
  // In auto mode the same case shows nothing and ends with 2.
  EXPECT_EQ(Run(L"/AUTO"), 2);
  EXPECT_TRUE(windows.Windows().empty());
}

TEST_F(UninstallerStartupTest, ExtraProcessingCopyWithoutItsFolderEndsAtOnce) {
  // A helper named TovakExtraProc.exe directly in TEMP, outside any processing folder.
  const std::wstring extra = std::wstring(kTemp) + L"\\TovakExtraProc.exe";
  m.files.AddFile(extra, "MZ");
  m.system.SetOwnModulePath(extra);
  EXPECT_EQ(Run(kDefinition, extra), 0);
  EXPECT_TRUE(LaunchedPrograms().empty());
  EXPECT_TRUE(session.loaded.empty());
  // shown, not Windows(), is checked: not even PrepareWindows was called before it ended.
  EXPECT_TRUE(windows.shown.empty());
}

TEST_F(UninstallerStartupTest, HelpIsShownAfterTheDefinitionFileWasRead) {
  // /? is acted on only after the definition was loaded, and shows help instead of launching a
  // copy.
  EXPECT_EQ(Run(std::wstring(kDefinition) + L" /?"), 0);
  EXPECT_EQ(session.loaded.size(), 1u);
  EXPECT_EQ(windows.Windows(), std::vector<std::wstring>{L"help Uninstaller Command-Line Help"});
  EXPECT_TRUE(LaunchedPrograms().empty());
}

// ---- the temporary copy ----

TEST_F(UninstallerStartupTest, CopyAsksAndUninstallsHoldingTheMutex) {
  EXPECT_EQ(RunCopy(), 0);
  EXPECT_EQ(windows.Windows(), std::vector<std::wstring>{L"question"});
  EXPECT_EQ(windows.asked.caption, L"Uninstall Demo App 1.0");
  EXPECT_EQ(windows.asked.label, L"Are you sure you want to remove Demo App 1.0 from your computer?");
  EXPECT_EQ(windows.asked.yes, L"Yes");
  EXPECT_EQ(windows.asked.no, L"No");
  EXPECT_EQ(session.runs, 1);
  EXPECT_TRUE(session.mutexHeldDuringRun);
  // The definition path from the command line reaches the session through the state's switches.
  EXPECT_EQ(session.seen.switches.UninstallSettingsFile, kDefinition);
  // The exit routine released and closed it, and ended any impersonation.
  EXPECT_FALSE(m.processes.MutexOwned(kUninstallMutexName));
  EXPECT_EQ(m.processes.OpenMutexCount(), 0);
  EXPECT_EQ(desktop.ended, 1);
}

TEST_F(UninstallerStartupTest, NoLeavesTheProgramAndSchedulesTheCopyAndItsFolder) {
  // A copy folder of the form the first instance makes. Setting the module path inside it makes
  // the start-up run as that copy.
  const std::wstring folder = std::wstring(kTemp) + L"\\TovakUninstall-0123456789abcdef0123456789abcdef";
  const std::wstring copy = folder + L"\\Uninstall-Demo.exe";
  m.files.AddFile(copy, "MZ");
  m.system.SetOwnModulePath(copy);
  // Answering No ends without running the uninstall.
  windows.answerYes = false;
  EXPECT_EQ(RunCopy(), 0);
  EXPECT_EQ(session.runs, 0);
  platform::FileAttributeData data;
  m.files.GetAttributes(kDefinition, data);
  // Even when the user declines, the definition file ends up both hidden and read-only.
  EXPECT_EQ(data.attributes & (platform::kAttrHidden | platform::kAttrReadOnly),
            platform::kAttrHidden | platform::kAttrReadOnly);
  // Two deletes are scheduled: the copy, and as the second entry its folder.
  ASSERT_EQ(m.files.PendingRenames().size(), 2u);
  EXPECT_TRUE(Scheduled(L"Uninstall-Demo.exe"));
  EXPECT_EQ(m.files.PendingRenames()[1].source.substr(m.files.PendingRenames()[1].source.rfind(L'\\')),
            L"\\TovakUninstall-0123456789abcdef0123456789abcdef");
}

TEST_F(UninstallerStartupTest, SecondUninstallWhileOneRuns) {
  // Another process holds the uninstall mutex with no release time.
  m.processes.HoldMutexElsewhere(kUninstallMutexName);
  EXPECT_EQ(RunCopy(), 0);  // interactive: told, and ends
  EXPECT_EQ(windows.Windows(), std::vector<std::wstring>{L"notice Notice: " + std::wstring(kAnotherUninstallRunningText)});
  // The mutex is checked before the definition is loaded, so nothing was read.
  EXPECT_TRUE(session.loaded.empty());
  EXPECT_EQ(m.processes.OpenMutexCount(), 0);

  // Auto mode waits for it, and runs once the other uninstall has ended.
  windows.shown.clear();
  // Held until 5000 ms from now: the auto copy waits, takes the mutex once the holder lets go, and
  // runs.
  m.processes.HoldMutexElsewhere(kUninstallMutexName, m.system.TickCount() + 5000);
  EXPECT_EQ(RunCopy(L" /AUTO"), 0);
  EXPECT_EQ(session.runs, 1);
  EXPECT_TRUE(session.mutexHeldDuringRun);

  // ... but not for ever.
  m.processes.HoldMutexElsewhere(kUninstallMutexName);
  const uint64_t start = m.system.TickCount();
  EXPECT_EQ(RunCopy(L" /AUTO"), 2);
  // The wait stops at kMutexWaitLimitMs, within a second of it, and then ends with 2 and no
  // window.
  EXPECT_GE(m.system.TickCount() - start, kMutexWaitLimitMs);
  EXPECT_LT(m.system.TickCount() - start, kMutexWaitLimitMs + 1000);
  EXPECT_EQ(session.runs, 1);
  EXPECT_TRUE(windows.Windows().empty());
  // Even after a failed wait, every mutex handle is closed.
  EXPECT_EQ(m.processes.OpenMutexCount(), 0);
}

TEST_F(UninstallerStartupTest, AutoCopyWaitsForTheFirstInstanceUnlessStartedByAnUninstall) {
  // An auto copy without /RUNFROMUN pauses at least 3000 ms before it runs, even with no other
  // holder.
  uint64_t start = m.system.TickCount();
  EXPECT_EQ(RunCopy(L" /AUTO"), 0);
  EXPECT_GE(m.system.TickCount() - start, 3000u);
  EXPECT_EQ(session.runs, 1);
  EXPECT_TRUE(windows.Windows().empty());

  m.processes.HoldMutexElsewhere(kUninstallMutexName);  // held by the uninstall that started it
  start = m.system.TickCount();
  // /RUNFROMUN skips both the pause and the mutex: it runs at once while another process holds the
  // mutex, so it does not own the mutex during Run.
  EXPECT_EQ(RunCopy(L" /AUTO /RUNFROMUN"), 0);
  EXPECT_LT(m.system.TickCount() - start, 3000u);
  EXPECT_EQ(session.runs, 2);
  EXPECT_FALSE(session.mutexHeldDuringRun);
}

TEST_F(UninstallerStartupTest, DefinitionFileThatCannotBeUsed) {
  const struct {
    DefinitionLoad outcome;
    const wchar_t* start;
  } cases[] = {
      {DefinitionLoad::SectionsMissing, L"notice Notice: Uninstall Error: The Uninstall definition file for your "
                                        L"program is missing the <PROGRAMINFO> and/or <UNINSTALLFILES> sections."},
      {DefinitionLoad::InformationMissing, L"notice Notice: Uninstall Error: The Uninstall definition file for the "
                                           L"program is missing some of the information needed to uninstall it."},
  };
  // Each unusable outcome gives one notice that starts with its matching text when interactive,
  // and exit code 2 with no window in auto mode; the session never runs.
  for (const auto& c : cases) {
    session.outcome = c.outcome;
    windows.shown.clear();
    EXPECT_EQ(RunCopy(), 0);
    ASSERT_EQ(windows.Windows().size(), 1u);
    EXPECT_EQ(windows.Windows()[0].rfind(c.start, 0), 0u) << windows.Windows()[0];
    windows.shown.clear();
    EXPECT_EQ(RunCopy(L" /AUTO"), 2);
    EXPECT_TRUE(windows.Windows().empty());
  }
  EXPECT_EQ(session.runs, 0);
}

TEST_F(UninstallerStartupTest, FailedUninstall) {
  session.fail = true;
  EXPECT_EQ(RunCopy(), 0);
  // The failure notice comes after the question, as entry 17 of the base-100 table.
  EXPECT_EQ(windows.Windows().back(), L"notice Notice: " + test::UninstallerTableText(100, 17));
  windows.shown.clear();
  EXPECT_EQ(RunCopy(L" /AUTO"), 2);
  EXPECT_TRUE(windows.Windows().empty());
}

TEST_F(UninstallerStartupTest, OtherLanguagesAskWithTheirText) {
  m.environment.SetLanguageId(0x40C);  // French
  RunCopy();
  // System language id 0x40C picks base 200, and the question label is entry 2 of that table.
  EXPECT_EQ(windows.asked.languageBase, 200);
  EXPECT_EQ(windows.asked.label, test::UninstallerTableText(200, 2));
}

// ---- what an elevated copy trusts ----

TEST_F(UninstallerStartupTest, ElevatedCopyTakesOnlyAProtectedDefinitionThatItsEntryNames) {
  const std::wstring unprotected = L"can be changed by users who are not administrators";
  const std::wstring unlisted = L"is not the one that the list of installed programs names for Demo App 1.0";
  // Both paths quoted still name kDefinition.
  const std::wstring quoted = L"\"" + std::wstring(kUninstaller) + L"\" \"" + kDefinition + L"\"";
  // file is the protection given to the definition, where nullopt sets none; entry is the list
  // command.
  const struct {
    std::optional<platform::ProtectedAccess> file;
    std::wstring entry;  // empty: no entry
    std::wstring refusal;  // empty: the uninstall runs
  } cases[] = {
      {platform::ProtectedAccess::AdminsSystemFullUsersRead, quoted, L""},
      {std::nullopt, std::wstring(kUninstaller) + L" " + kDefinition, unprotected},
      {platform::ProtectedAccess::OwnerAdminsSystemOnly, std::wstring(kUninstaller) + L" " + kDefinition, unprotected},
      {platform::ProtectedAccess::AdminsSystemFullUsersRead, std::wstring(kUninstaller) + L" C:\\Other\\Tovakun.dat",
       unlisted},
      {platform::ProtectedAccess::AdminsSystemFullUsersRead, L"", unlisted},
  };
  // Each case resets the definition's protection, the list entry and the counters, then runs once
  // interactively and once in auto mode. A case that passes runs the session both times, and a
  // refused case never runs it.
  for (const auto& c : cases) {
    m.files.SetProtection(kDefinition, c.file);
    m.registry.DeleteKey(Entry(L"Demo App 1.0"));
    if (!c.entry.empty()) ListEntry(L"Demo App 1.0", c.entry);
    session.runs = 0;
    session.loaded.clear();
    windows.shown.clear();
    EXPECT_EQ(RunCopy(), 0);
    EXPECT_EQ(RunCopy(L" /AUTO"), c.refusal.empty() ? 0 : 2);
    if (c.refusal.empty()) {
      EXPECT_EQ(session.runs, 2);
      continue;
    }
    EXPECT_EQ(session.runs, 0) << c.entry;
    ASSERT_EQ(windows.Windows().size(), 1u);  // the notice, never in auto mode
    EXPECT_NE(windows.Windows()[0].find(c.refusal), std::wstring::npos) << windows.Windows()[0];
    // An unprotected file is not even read.
    if (c.refusal == unprotected) {
      EXPECT_TRUE(session.loaded.empty());
    }
  }
}

TEST_F(UninstallerStartupTest, CopyWithoutElevationOrAccessListsActsWithWhatItIsGiven) {
  // No protection and no list entry, in a process with only its user's rights: the elevated copy's
  // checks do not apply, and it runs.
  m.files.SetProtection(kDefinition, std::nullopt);
  m.registry.DeleteKey(Entry(L"Demo App 1.0"));
  m.system.SetAdministrator(true, 0);  // the user's own rights
  EXPECT_EQ(RunCopy(L" /AUTO"), 0);
  // Where the system keeps no access lists, the folder the copy runs from,
  // made protected, reads back as unprotected, and nothing could pass.
  m.system.SetAdministrator(true, 1);
  // The copy's own folder reads unprotected too, and the elevated copy then goes on instead of
  // refusing, so both auto runs reach the session.
  m.files.SetProtection(kProgramFolder, std::nullopt);
  EXPECT_EQ(RunCopy(L" /AUTO"), 0);
  EXPECT_EQ(session.runs, 2);
}

TEST(UninstallCommand, NamesItsDefinitionFileAfterTheProgram) {
  const struct {
    const wchar_t* command;
    const wchar_t* definition;
  } cases[] = {
      {L"C:\\Program Files\\Demo\\Uninstall-Demo.exe C:\\Program Files\\Demo\\Tovakun.dat",
       L"C:\\Program Files\\Demo\\Tovakun.dat"},
      {L"\"C:\\A.exe\\Uninstall-Demo.EXE\"  \"C:\\A.exe\\Tovakun.dat\" ", L"C:\\A.exe\\Tovakun.dat"},
      {L"C:\\Demo\\Uninstall-Demo.exe", L""},
      {L"C:\\Demo\\Tovakun.dat", L""},
  };
  // Unquoted paths with blanks still split after the program. In the quoted case, a folder named
  // A.exe shows the program ends at Uninstall-Demo.EXE, and the quotes and the blanks around them
  // are dropped. A command with only the program, or only a definition, names none.
  for (const auto& c : cases) EXPECT_EQ(DefinitionOfUninstallCommand(c.command), c.definition) << c.command;
}

// ---- the checks before the question ----

TEST_F(UninstallerStartupTest, SixtyFourBitInstallNeedsSixtyFourBitWindows) {
  // Mode64Bit 1 on 32-bit Windows, with the entry listed in the default view.
  session.facts.Mode64Bit = 1;
  m.system.SetBitness(MachineBitness::Windows32);
  ListEntry(L"Demo App 1.0", std::wstring(kUninstaller) + L" " + kDefinition, platform::RegistryView::Default);
  // Unlike the definition refusals, this one ends with 2 when interactive as well.
  EXPECT_EQ(RunCopy(), 2);
  EXPECT_EQ(windows.Windows(),
            std::vector<std::wstring>{L"notice Error: 64-bit OS required: " + std::wstring(kNeeds64BitText)});
  windows.shown.clear();
  EXPECT_EQ(RunCopy(L" /AUTO"), 2);
  EXPECT_TRUE(windows.Windows().empty());
  EXPECT_EQ(session.runs, 0);

  m.system.SetBitness(MachineBitness::Windows64Process32);
  EXPECT_EQ(RunCopy(L" /AUTO"), 0);
  // On 64-bit Windows the session is given the 64-bit registry view.
  EXPECT_EQ(session.seen.RegistryView, platform::RegistryView::Bits64);
}

TEST_F(UninstallerStartupTest, AdministratorRightsAndElevation) {
  const std::wstring refusal = L"notice Error: Administrator Required: " + std::wstring(kAdministratorRequiredText);
  session.facts.ADMINREQ = true;
  // Not elevated: refused with 2 both ways, with the notice only when interactive.
  m.system.SetAdministrator(false, 0);
  EXPECT_EQ(RunCopy(), 2);
  EXPECT_EQ(windows.Windows(), std::vector<std::wstring>{refusal});
  windows.shown.clear();
  EXPECT_EQ(RunCopy(L" /AUTO"), 2);
  EXPECT_TRUE(windows.Windows().empty());

  session.facts.ADMINREQ = false;
  // ADMREQTHREAD alone also needs elevation: state 0 is refused and state 2 passes.
  session.facts.ADMREQTHREAD = true;
  m.system.SetAdministrator(true, 0);
  EXPECT_EQ(RunCopy(L" /AUTO"), 2);
  m.system.SetAdministrator(true, 2);  // unknown: Program Files can be written, so elevated
  EXPECT_EQ(RunCopy(L" /AUTO"), 0);
  // Only the last run got through.
  EXPECT_EQ(session.runs, 1);
}

TEST_F(UninstallerStartupTest, AdministratorWhoIsNotTheDesktopUserOfANonAdminInstall) {
  // The desktop user PC\alice differs from the account the process runs as, for an install that
  // needed no administrator.
  desktop.info = {true, L"PC\\alice", 0};
  const std::wstring refusal =
      L"notice Error: Administrator Not Allowed: " + std::wstring(kAdministratorNotAllowedText);
  EXPECT_EQ(RunCopy(), 2);
  EXPECT_EQ(windows.Windows(), std::vector<std::wstring>{refusal});
  // The refusal came after one attempt to prepare acting as that user.
  EXPECT_EQ(desktop.prepared, 1);
  // Auto mode goes on without a window.
  windows.shown.clear();
  EXPECT_EQ(RunCopy(L" /AUTO"), 0);
  EXPECT_TRUE(windows.Windows().empty());
  EXPECT_EQ(session.runs, 1);
  // Acting as the desktop user works: no refusal, and the exit routine ends it.
  desktop.usable = true;
  desktop.ended = 0;
  EXPECT_EQ(RunCopy(), 0);
  EXPECT_TRUE(session.seen.ActingAsDesktopUser);
  EXPECT_EQ(desktop.ended, 1);
  // The same user under another spelling is no other user.
  desktop.usable = false;
  desktop.info = {true, L"pc\\ADMIN", 0};
  EXPECT_EQ(RunCopy(), 0);
  // Windows XP refuses without trying to act as that user.
  desktop.info = {true, L"PC\\alice", 0};
  desktop.prepared = 0;
  // Version 5.1 refuses interactively with 2 and lets auto mode go on, both without any attempt.
  m.system.SetVersion(Windows(5, 1, 2600));
  EXPECT_EQ(RunCopy(), 2);
  EXPECT_EQ(RunCopy(L" /AUTO"), 0);
  EXPECT_EQ(desktop.prepared, 0);
}

TEST_F(UninstallerStartupTest, UnknownDesktopUserRefusesNobody) {
  // Parts without a task remover, and services without a desktop user: the check has nobody to
  // compare against, and the copy runs.
  UninstallerParts plain{windows, &session, nullptr};
  services.desktopUser = nullptr;  // nobody can be reached
  // Run would pass the fixture's parts, so the command line with /PP is set here and
  // RunUninstaller is called directly.
  m.system.SetCommandLine(L"\"" + std::wstring(kUninstaller) + L"\" " + kDefinition + L" /PP");
  EXPECT_EQ(RunUninstaller(m.machine, services, plain, {1, 2, 3}), 0);
  EXPECT_EQ(session.runs, 1);
}

TEST_F(UninstallerStartupTest, WarningAboutAnInstallByAnotherUser) {
  session.facts.ADMINREQ = true;
  // An install that needed an administrator, made while acting as PC\alice, with PC\bob now at the
  // desktop, so the copy warns first.
  session.facts.ImpersonatingAclLine = true;
  session.facts.LOGGEDON_USER_ACCOUNT = L"PC\\alice";
  desktop.info = {true, L"PC\\bob", 1};
  windows.warningYes = false;
  // Declining the warning ends with 2 before the question.
  EXPECT_EQ(RunCopy(), 2);
  EXPECT_EQ(windows.Windows(), std::vector<std::wstring>{L"warning Warning!"});
  windows.shown.clear();
  windows.warningYes = true;
  EXPECT_EQ(RunCopy(), 0);
  EXPECT_EQ(windows.Windows(), (std::vector<std::wstring>{L"warning Warning!", L"question"}));
  windows.shown.clear();
  EXPECT_EQ(RunCopy(L" /AUTO"), 0);  // never in auto mode
  EXPECT_TRUE(windows.Windows().empty());
  // The accounts are compared without regard to case or surrounding blanks, so " pc\BOB " is the
  // desktop user and no warning comes.
  session.facts.LOGGEDON_USER_ACCOUNT = L" pc\\BOB ";
  windows.shown.clear();
  RunCopy();
  EXPECT_EQ(windows.Windows(), std::vector<std::wstring>{L"question"});
}

// ---- the patch-order check ----

class PatchOrderTest : public UninstallerStartupTest {
 protected:
  // The program being removed is the patch "Demo Patch 2 1.2", whose facts point through
  // ADDEDAUTORUNUNINSTALLTO at the main program's definition kMain.
  PatchOrderTest() {
    session.facts.ADDEDAUTORUNUNINSTALLTO = kMain;
    session.facts.NAME = L"Demo Patch 2";
    session.facts.VERSION = L" 1.2";
    ListEntry(L"Demo Patch 2 1.2", std::wstring(kUninstaller) + L" " + kDefinition);
  }
  // Writes kMain with a RUNPROGRAMS section of a blank line, newest as the first command, then the
  // older patch P1's uninstall command. Only the first command decides which patch may be removed.
  void MainLists(const std::string& newest) {
    m.files.AddFile(kMain, "<PROGRAMINFO>\r\nNAME: Demo App\r\n</PROGRAMINFO>\r\n<RUNPROGRAMS>\r\n\r\n" + newest +
                               "\r\nC:\\Apps\\Demo\\P1\\Uninstall-P1.exe C:\\Apps\\Demo\\P1\\Tovakun.dat /AUTO\r\n"
                               "</RUNPROGRAMS>\r\n");
  }
  static constexpr const wchar_t* kMain = L"C:\\Apps\\Demo\\Tovakun.dat";
};

TEST_F(PatchOrderTest, OnlyTheNewestPatchMayBeRemoved) {
  // This command names the patch's own definition with its case changed and another uninstaller
  // path, so it is taken as this patch and the question comes.
  MainLists("C:\\Uninstall-P2.exe C:\\Program Files (x86)\\Demo\\TOVAKUN.DAT /AUTO");
  EXPECT_EQ(RunCopy(), 0);
  EXPECT_EQ(windows.Windows(), std::vector<std::wstring>{L"question"});

  // P3's definition supplies the name and version shown in the refusal.
  m.files.AddFile(L"C:\\Apps\\Demo\\P3\\Tovakun.dat", "<PROGRAMINFO>\r\nNAME: Demo Patch 3\r\nVERSION: 1.3\r\n</PROGRAMINFO>\r\n");
  MainLists("C:\\Apps\\Demo\\P3\\Uninstall-P3.exe C:\\Apps\\Demo\\P3\\Tovakun.dat /AUTO");
  windows.shown.clear();
  EXPECT_EQ(RunCopy(), 0);
  EXPECT_EQ(windows.Windows(),
            std::vector<std::wstring>{L"notice Notice: " + std::wstring(kPatchBlockedByNamedText) + L"Demo Patch 3 1.3"});
  platform::FileAttributeData data;
  m.files.GetAttributes(kDefinition, data);
  // A blocked patch still leaves its definition hidden.
  EXPECT_TRUE(data.attributes & platform::kAttrHidden);
  EXPECT_EQ(session.runs, 1);  // the newest patch's uninstall alone

  // A first command that is not an .exe with a definition and /AUTO blocks with the unnamed text,
  // even when P3's definition exists.
  const struct {
    std::string newest;
    const wchar_t* text;
  } blocked[] = {
      {"C:\\Apps\\Demo\\P3\\Uninstall-P3.com C:\\Apps\\Demo\\P3\\Tovakun.dat /AUTO", kPatchBlockedByUnnamedText},
      {"C:\\Apps\\Demo\\P3\\Uninstall-P3.exe C:\\Apps\\Demo\\P3\\Tovakun.dat", kPatchBlockedByUnnamedText},
  };
  for (const auto& c : blocked) {
    MainLists(c.newest);
    windows.shown.clear();
    EXPECT_EQ(RunCopy(), 0);
    EXPECT_EQ(windows.Windows(), std::vector<std::wstring>{L"notice Notice: " + std::wstring(c.text)});
  }
}

// The newest command names P3, whose definition does not exist here. This patch is then blocked
// for good, and its list entry, which has a DisplayName, is deleted.
TEST_F(PatchOrderTest, PatchWhoseSuccessorIsGoneLosesItsEntry) {
  MainLists("C:\\Apps\\Demo\\P3\\Uninstall-P3.exe C:\\Apps\\Demo\\P3\\Tovakun.dat /AUTO");
  const platform::RegistryKey entry{platform::RegistryRoot::LocalMachine,
                                    L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\Demo Patch 2 1.2",
                                    platform::RegistryView::Bits32};
  bool created = false;
  m.registry.CreateKey(entry, created);
  m.registry.SetValue(entry, L"UninstallString",
                      TextValue(std::wstring(kUninstaller) + L" " + kDefinition));
  m.registry.SetValue(entry, L"DisplayName", TextValue(L"Demo Patch 2 1.2"));
  EXPECT_EQ(RunCopy(), 0);
  EXPECT_EQ(windows.Windows(), std::vector<std::wstring>{L"notice Notice: " + std::wstring(kPatchBlockedForGoodText)});
  // The entry's key no longer opens.
  EXPECT_EQ(m.registry.OpenKey(entry), platform::kErrorFileNotFound);
}

// ---- the machine around it ----

TEST_F(UninstallerStartupTest, FoldersFallBackToFixedOnes) {
  // Special folders, the Windows directories and TEMP are all empty, so every folder falls back to
  // a fixed name.
  for (int csidl : {0x14, 0x23, 0x24, 0x25}) m.system.SetSpecialFolder(csidl, L"");
  m.system.SetWindowsDirectories(L"", L"");
  m.system.SetEnvironment(L"TEMP", L"");
  // Detect reads the version again, and the common app data rule follows it.
  os.Detect();
  UninstallerFolders f = SetUpUninstallerFolders(m.machine, services);
  EXPECT_EQ(f.Windows, L"C:\\WINDOWS");
  EXPECT_EQ(f.System, L"C:\\WINDOWS\\SYSTEM");
  EXPECT_EQ(f.Fonts, L"C:\\WINDOWS\\Fonts");
  EXPECT_EQ(f.Temp, L"C:\\WINDOWS\\TEMP");
  // ProgramData on 10.0; on 5.1 the Documents and Settings path below.
  EXPECT_EQ(f.CommonAppData, L"C:\\ProgramData");
  m.system.SetVersion(Windows(5, 1, 2600));
  os.Detect();
  EXPECT_EQ(SetUpUninstallerFolders(m.machine, services).CommonAppData,
            L"C:\\Documents and Settings\\All Users\\Application Data");

  // Windows directories reported by the system win over the fixed names.
  m.system.SetWindowsDirectories(L"D:\\WIN", L"D:\\WIN\\system32");
  f = SetUpUninstallerFolders(m.machine, services);
  EXPECT_EQ(f.Windows, L"D:\\WIN");
  EXPECT_EQ(f.System, L"D:\\WIN\\system32");
}

TEST_F(UninstallerStartupTest, NativeProgramFilesOfASixtyFourBitInstall) {
  const std::wstring x86 = L"C:\\Program Files (x86)";
  // With 0 the folder is returned as given; with 1, "C:\Program Files (x86)" gives the part before
  // " (x86)"; with 2 the 64-bit registry's ProgramFilesDir is read.
  EXPECT_EQ(ProgramFilesOfInstall(m.machine, services, x86, 0), x86);
  EXPECT_EQ(ProgramFilesOfInstall(m.machine, services, x86, 1), L"C:\\Program Files");  // the folder before "(x86)"
  bool created = false;
  const platform::RegistryKey key{platform::RegistryRoot::LocalMachine, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                  platform::RegistryView::Bits64};
  m.registry.CreateKey(key, created);
  m.registry.SetValue(key, L"ProgramFilesDir", TextValue(L"D:\\Programs"));
  EXPECT_EQ(ProgramFilesOfInstall(m.machine, services, x86, 2), L"D:\\Programs");
}

TEST(UninstallerLanguage, BaseFromDiagnosticsSystemLanguageOrDefinition) {
  const struct {
    const wchar_t* diag;
    int language, langId, base;
  } cases[] = {
      {L"lang", 800, 0x40C, 800},  // UNINSTDIAG "LANG": as stored
      {L"lang", 8, 0x40C, 800},    // Setup stores the language's number
      {L"lang", 13, 0x40C, 100},   // none of the twelve
      {L"", 800, 0x40C, 200},      // the system's language first
      {L"", 0, 0x411, 800},        {L"", 0, 0x419, 1200},   {L"", 0, 0x404, 1000},
      {L"", 0, 0x804, 1100},       {L"", 0, 0x0C04, 1000},  {L"", 0, 0x1004, 1100},
      {L"", 700, 0x41F, 700},      // Turkish: none of the twelve, the definition's language
      {L"", 12, 0x41F, 1200},
      {L"", 0, 0x41F, 100},        {L"", 0, 0, 100},
  };
  // With diag "lang" the definition's stored language is the base, and a value up to 12 is scaled
  // by 100 (8 gives 800), while 13 falls back to 100. Without diag a mapped system id wins (0x40C
  // gives 200 though 800 is stored). An unmapped id such as 0x41F uses the definition's language,
  // scaled the same way (12 gives 1200), and 0 stored gives 100. 0x404 and 0x0C04 give 1000 but
  // 0x804 and 0x1004 give 1100, so the whole id decides, not only its low byte.
  for (const auto& c : cases)
    EXPECT_EQ(UninstallerLanguageBase(c.diag, c.language, c.langId), c.base) << c.langId;
  // Digits are read in base 16, but only 0 to 9 count, so "00000407" is 0x407.
  EXPECT_EQ(LocaleValueToLangId(L"00000407"), 0x407);
  EXPECT_EQ(LocaleValueToLangId(L"0000040C"), 0x40);  // the letters end the number
  EXPECT_EQ(LocaleValueToLangId(L"none"), 0);
}

TEST_F(UninstallerStartupTest, LocaleDecidesWhenTheSystemLanguageIsUnknown) {
  // System language id 0: the .DEFAULT Locale 0x410 gives 500, until a user ResourceLocale 0x419
  // is present and gives 1200.
  m.environment.SetLanguageId(0);
  bool created = false;
  const platform::RegistryKey defaults{platform::RegistryRoot::Users, L".DEFAULT\\Control Panel\\International"};
  const platform::RegistryKey user{platform::RegistryRoot::CurrentUser, L"Control Panel\\Desktop"};
  m.registry.CreateKey(defaults, created);
  m.registry.SetValue(defaults, L"Locale", TextValue(L"00000410"));
  EXPECT_EQ(ChooseUninstallerLanguage(m.machine, {}), 500);
  m.registry.CreateKey(user, created);
  m.registry.SetValue(user, L"ResourceLocale", TextValue(L"00000419"));
  EXPECT_EQ(ChooseUninstallerLanguage(m.machine, {}), 1200);
}

// The tool goes into a folder Setup names and the uninstaller makes, never
// to a fixed name in the temp folder, where its user could swap it before an
// elevated Setup runs it.
TEST_F(UninstallerStartupTest, GetSetAclWritesTheToolItCarriesIntoAFolderItMakes) {
  // NewRunFolderPath gives a new folder name under TEMP with the SetACL prefix. With no tool
  // resource, nothing is made.
  const std::wstring folder = NewRunFolderPath(kTemp, kSetAclFolderPrefix);
  EXPECT_EQ(Run(L"/GETSETACL \"" + folder + L"\""), 0);
  EXPECT_FALSE(m.files.Exists(folder));  // not carried: nothing left

  // With the tool carried as an RCDATA resource, its 11 bytes are written into the new folder,
  // which is made administrators-only.
  m.system.SetResource(kRcDataResourceType, kSetAclResourceId, "MZ the tool");
  EXPECT_EQ(Run(L"/GETSETACL " + folder), 0);
  EXPECT_EQ(files.FileSize(folder + L"\\Tovak-SetACL.exe"), 11);
  EXPECT_TRUE(m.files.Protection(folder) == platform::ProtectedAccess::AdminsSystemOnly);
  EXPECT_FALSE(m.files.Exists(std::wstring(kTemp) + L"\\Tovak-SetACL.exe"));
  EXPECT_TRUE(LaunchedPrograms().empty());
  EXPECT_TRUE(windows.shown.empty());

  // A folder that exists already (someone may have prepared it), one of
  // another form or elsewhere, or none: nothing is written.
  const std::wstring prepared = NewRunFolderPath(kTemp, kSetAclFolderPrefix);
  m.files.AddFolder(prepared);
  const std::wstring elsewhere = NewRunFolderPath(L"C:\\Windows", kSetAclFolderPrefix);
  // Each target is refused: a folder that already exists, a right-form name under C:\Windows, a
  // TEMP name of another form, an unrelated folder and an empty path.
  for (const std::wstring& target :
       {prepared, elsewhere, std::wstring(kTemp) + L"\\TovakSetACL-x", std::wstring(kTemp) + L"\\Demo", std::wstring()}) {
    EXPECT_EQ(Run(L"/GETSETACL " + target), 0);
    EXPECT_FALSE(m.files.Exists(target + L"\\Tovak-SetACL.exe")) << target;
  }
  // The folder elsewhere is not even created.
  EXPECT_FALSE(m.files.Exists(elsewhere));
  EXPECT_FALSE(m.files.Exists(std::wstring(kTemp) + L"\\Tovak-SetACL.exe"));
}

// ---- in-use processing at the next logon ----

class InUseProcessingTest : public UninstallerStartupTest {
 protected:
  // Makes processing folder 1 under ProgramData's Tovak Setup Installer Platform\InUseProcessing,
  // with that platform folder protected, and runs the helper kExtra from inside it. comp.dll is
  // marked self-registering, and regsvr32.exe is placed in the system32 seen with redirection off.
  InUseProcessingTest() {
    m.files.AddFolder(kBase);
    m.files.CreateProtectedFolder(std::wstring(kBase) + L"\\Tovak Setup Installer Platform",
                                  platform::ProtectedAccess::AdminsSystemFullUsersRead);
    m.files.CreateFolder(std::wstring(kBase) + L"\\Tovak Setup Installer Platform\\InUseProcessing");
    m.files.CreateFolder(kFolder);
    m.files.AddFile(kExtra, "MZ");
    m.system.SetOwnModulePath(kExtra);
    m.files.AddFile(L"C:\\Apps\\Demo\\comp.dll", "MZ");
    m.system.SetSelfRegistering(L"C:\\Apps\\Demo\\comp.dll");
    m.files.SetRedirectionDisabled(true);  // the 64-bit system folder
    m.files.AddFile(L"C:\\Windows\\system32\\regsvr32.exe", "MZ");
    m.files.SetRedirectionDisabled(false);
  }
  // The list holds the base folder, then the uninstaller name Uninstall-Demo, from which the
  // helper-task names Uninstall-Demo-1 and -2 are built, then the given lines. It is written as
  // UTF-8 and protected unless protect is false.
  void WriteList(const std::wstring& lines, bool protect = true) {
    files.WriteWholeFile(kList, std::wstring(kBase) + L"\r\nUninstall-Demo\r\n" + lines, kCpUtf8, true);
    if (protect) m.files.SetProtection(kList, platform::ProtectedAccess::AdminsSystemFullUsersRead);
  }
  int RunInUse(const std::wstring& task = L"/WTS1 ") {
    // /WTS1 or /WTS2, then /PROCREG: with the folder, run as the helper.
    return Run(task + L"/PROCREG:" + kFolder, kExtra);
  }
  static constexpr const wchar_t* kBase = L"C:\\ProgramData";
  static constexpr const wchar_t* kFolder = L"C:\\ProgramData\\Tovak Setup Installer Platform\\InUseProcessing\\1";
  static constexpr const wchar_t* kList =
      L"C:\\ProgramData\\Tovak Setup Installer Platform\\InUseProcessing\\1\\TOVAKregisf.dat";
  static constexpr const wchar_t* kExtra =
      L"C:\\ProgramData\\Tovak Setup Installer Platform\\InUseProcessing\\1\\TovakExtraProc.exe";
};

TEST_F(InUseProcessingTest, RegistersDeletesInsideItsFolderAndCleansUp) {
  const std::wstring leftover = std::wstring(kFolder) + L"\\tovakprocorig1.dat";
  m.files.AddFile(leftover, "old");
  m.files.AddFile(L"C:\\Apps\\Demo\\keep.txt", "user data");
  // comp.dll is marked <YESREG> and other.dll <NOREG>. Of the DELETE lines only the one inside the
  // processing folder is obeyed: keep.txt stays, whether named directly or through a path that
  // climbs out with ..\.
  WriteList(L"C:\\Apps\\Demo\\comp.dll<YESREG>\r\nC:\\Apps\\Demo\\other.dll<NOREG>\r\nDELETE: " + leftover +
            L"\r\nDELETE: C:\\Apps\\Demo\\keep.txt\r\nDELETE: " + kFolder + L"\\..\\..\\..\\..\\Apps\\Demo\\keep.txt\r\n");
  EXPECT_EQ(RunInUse(), 0);
  ASSERT_EQ(m.system.ComponentCalls().size(), 1u);
  EXPECT_EQ(m.system.ComponentCalls()[0].path, L"C:\\Apps\\Demo\\comp.dll");
  EXPECT_FALSE(files.FileExists(leftover));
  EXPECT_TRUE(files.FileExists(L"C:\\Apps\\Demo\\keep.txt"));  // outside the processing folder
  // The list itself is removed once processed.
  EXPECT_FALSE(files.FileExists(kList));
  // Only the helper itself is left: it and its folder go at the restart, and
  // so do the fixed folders that hold nothing else.
  ASSERT_EQ(m.files.PendingRenames().size(), 4u);
  EXPECT_TRUE(Scheduled(L"\\InUseProcessing\\1\\TovakExtraProc.exe"));
  EXPECT_TRUE(Scheduled(L"\\InUseProcessing\\1"));
  EXPECT_TRUE(Scheduled(L"\\Tovak Setup Installer Platform\\InUseProcessing"));
  EXPECT_TRUE(Scheduled(L"C:\\ProgramData\\Tovak Setup Installer Platform"));
  // The task named by the /WTS number is removed last: with /WTS1 task 2 goes first. Each first
  // try fails and is retried stopped.
  EXPECT_EQ(tasks.calls, (std::vector<std::wstring>{
                             L"Tovak Setup Installer Helper for Uninstall-Demo-2",
                             L"Tovak Setup Installer Helper for Uninstall-Demo-2 stopped",
                             L"Tovak Setup Installer Helper for Uninstall-Demo-1",
                             L"Tovak Setup Installer Helper for Uninstall-Demo-1 stopped"}));
  // This mode shows no window at all.
  EXPECT_TRUE(windows.shown.empty());
}

TEST_F(InUseProcessingTest, SixtyFourBitFilesUseTheSystemRegistrationTool) {
  // <64BIT> registers through regsvr32 /s, started from the native system folder.
  WriteList(L"C:\\Apps\\Demo\\comp64.dll<64BIT><YESREG>\r\n");
  // Deletes succeed at the first try here, so each task appears once.
  tasks.refuseWhileRunning = false;
  EXPECT_EQ(RunInUse(L"/WTS2 "), 0);
  const std::vector<platform::RecordedStart>& started = m.programStart.Starts();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(EndsWithNoCase(started[0].file, L"\\regsvr32.exe")) << started[0].file;
  EXPECT_EQ(started[0].arguments, L"\"" + started[0].file + L"\" /s \"C:\\Apps\\Demo\\comp64.dll\"");
  EXPECT_FALSE(m.system.RedirectionDisabled());  // put back
  EXPECT_EQ(tasks.calls, (std::vector<std::wstring>{L"Tovak Setup Installer Helper for Uninstall-Demo-1",
                                                    L"Tovak Setup Installer Helper for Uninstall-Demo-2"}));
}

TEST_F(InUseProcessingTest, ListThatOthersCouldWriteIsNotObeyed) {
  const std::wstring leftover = std::wstring(kFolder) + L"\\tovakprocorig1.dat";
  m.files.AddFile(leftover, "old");
  // An unprotected list is not obeyed.
  WriteList(L"C:\\Apps\\Demo\\comp.dll\r\nDELETE: " + leftover + L"\r\n", false);  // the file: a user's
  EXPECT_EQ(RunInUse(), 0);
  m.files.SetProtection(kList, platform::ProtectedAccess::AdminsSystemFullUsersRead);
  // A protected list in an unprotected folder is not obeyed either.
  m.files.SetProtection(kFolder, std::nullopt);  // the folder: a user's
  EXPECT_EQ(RunInUse(), 0);
  // Across both runs nothing was registered, deleted, scheduled or removed from the tasks.
  EXPECT_TRUE(m.system.ComponentCalls().empty());
  EXPECT_TRUE(files.FileExists(leftover));
  EXPECT_TRUE(files.FileExists(kList));
  EXPECT_TRUE(m.files.PendingRenames().empty());
  EXPECT_TRUE(tasks.calls.empty());
}

TEST_F(InUseProcessingTest, RunsOnceAtATimeAndNeedsItsFolder) {
  WriteList(L"C:\\Apps\\Demo\\comp.dll\r\n");
  // While another instance runs, the helper ends at once.
  m.processes.SetOtherInstanceRunning(true);
  EXPECT_EQ(RunInUse(), 0);
  m.processes.SetOtherInstanceRunning(false);
  // A blank /PROCREG: folder also does nothing.
  EXPECT_EQ(Run(L"/WTS1 /PROCREG:  ", kExtra), 0);
  EXPECT_TRUE(m.system.ComponentCalls().empty());
  EXPECT_TRUE(files.FileExists(kList));
}

}  // namespace
}  // namespace tovak
