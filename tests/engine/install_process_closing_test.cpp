// The install's process-closing phase on the in-memory machine: programs
// that run a target of the install are found, the user is asked, they are
// ended (through the Restart Manager first), and the installation log tells
// what happened.
#include "engine/install/install_process_closing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "services/process_closing.h"
#include "support/memory_startup.h"

namespace tovak {
namespace {

using platform::AffectedApplication;
using platform::AffectedList;
using platform::MemoryProcess;

// The install needs only the files and folders these constants name; `kApp` and `kData` are the
// two install targets. Only `kApp` is also started as a process by the tests, so a process is
// matched by its image path against a target.
const std::wstring kSource = L"C:\\Pkg";
const std::wstring kFolder = L"C:\\Program Files\\App";
const std::wstring kApp = kFolder + L"\\app.exe";
const std::wstring kData = kFolder + L"\\data.dat";

// Each test builds its own run. The machine reports NT 6.1, so the Restart Manager can be used.
// The two targets `kApp` and `kData` are what running processes are matched against and what gets
// registered with a Restart Manager session. Silent mode means no question is shown unless a test
// changes `uiMode` before calling `Run`.
struct ClosingRun : MemoryStartupMachine {
  ClosingRun() {
    // `os.Detect` has to come after `SetVersion`; otherwise the detected version is not the one
    // set. The pre-Vista test repeats the same pair of calls in this order.
    m.system.SetVersion(NtVersion(6, 1, 7601));
    os.Detect();
    m.files.AddFolder(kSource);
    m.files.AddFile(kApp, "MZ old");
    m.files.AddFile(kData, "old data");
    state.SourceFolder = kSource;
    state.InstallFolder = kFolder;
    state.ProgramId = L"App";
    state.uiMode = UiMode::Silent;
    for (const std::wstring& target : {kApp, kData}) {
      InstallFileItem item;
      item.TargetPath = target;
      state.InstallFileItems.push_back(item);
    }
    // The log file must exist before the phase runs, because `Lines` reads it back from
    // `state.LogPath`.
    log.CreateLog();
  }
  void Run() {
    // The tick count is taken just before the phase starts. `Waited` then measures only the waits
    // made by the phase itself.
    start = m.system.TickCount();
    CloseRunningProcesses(state, machine, services, notices, log);
  }
  // The log's lines from their " - " on (the date and time cut off), and the listing lines as they are.
  std::vector<std::wstring> Lines() {
    // `codePage` and `bom` are out parameters that `GetContents` requires; the tests never read
    // them.
    int codePage = 0;
    bool bom = false;
    const std::wstring text = files.GetContents(state.LogPath, codePage, kCpDefault, bom);
    std::vector<std::wstring> lines;
    // Reading starts at the phase's first event, which skips whatever the log held before. If that
    // event is missing, `begin` is `npos`, the next search also gives `npos`, and an empty list is
    // returned.
    std::size_t begin = text.find(L" - Get the running processes");
    // Each line ends at its CRLF, and `begin` moves two characters past it. Any trailing text
    // without a CRLF is not returned.
    for (std::size_t end; (end = text.find(L"\r\n", begin)) != std::wstring::npos; begin = end + 2) {
      const std::wstring line = text.substr(begin, end - begin);
      // An event line keeps the part from " - " onward, which drops its timestamp. A listing line
      // such as "C:\\Windows\\explorer.exe    ProcID:4" has no " - ", so it is kept whole.
      const std::size_t event = line.find(L" - ");
      lines.push_back(event == std::wstring::npos ? line : line.substr(event));
    }
    return lines;
  }
  bool Logged(const std::wstring& line) {
    const std::vector<std::wstring> lines = Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  uint64_t Waited() { return m.system.TickCount() - start; }

  InstallerState state;
  // Members are initialised in the order they are declared, so `state` must be declared before
  // `log`; the log is built from it.
  InstallLog log{state, machine, files, os};
  uint64_t start = 0;
};

TEST(InstallProcessClosingTest, ARunningTargetProgramIsEndedAndEveryStepLogged) {
  ClosingRun run;
  // Explorer, as process 4, matches no target and must survive. Process 40 runs `kApp` and must be
  // ended.
  run.m.processes.Start(L"C:\\Windows\\explorer.exe", 4);
  run.m.processes.Start(kApp, 40);

  run.Run();

  EXPECT_FALSE(run.m.processes.IsRunning(40));
  EXPECT_TRUE(run.m.processes.IsRunning(4));
  // Being able to delete `kApp` shows that no running process still holds the file after the
  // phase.
  EXPECT_TRUE(run.m.files.Delete(kApp) == platform::kOk) << "the program's file is let go";
  EXPECT_EQ(run.Lines(), (std::vector<std::wstring>{
                             L" - Get the running processes",
                             L" - ProcessCloseMode is 1",
                             L" - **BEGIN LISTING RUNNING PROCESSES**",
                             L"C:\\Windows\\explorer.exe    ProcID:4",
                             kApp + L"    ProcID:40",
                             L" - **END LISTING RUNNING PROCESSES**",
                             L" - Check to see if any files specified in the target install paths are running",
                             L" - Interferring Process: " + kApp,
                             L" - Note: No conflicting processes were found via RM.",
                             L" - Processes killed successfully - now continuing",
                         }));
  // With no application named by the Restart Manager, the phase waits at least 6000 ticks. Compare
  // this with the shorter 3000 to 6000 range in the Restart Manager test.
  EXPECT_GE(run.Waited(), 6000u);
  EXPECT_TRUE(run.notices.shown.empty()) << "Silent mode asks nothing";
  // Both targets are registered with the Restart Manager session, in item order. The session is
  // closed again before the phase returns.
  EXPECT_EQ(run.m.processes.RegisteredFiles(), (std::vector<std::wstring>{kApp, kData}));
  EXPECT_EQ(run.m.processes.SessionsOpen(), 0);
  EXPECT_FALSE(run.m.system.PrivilegeEnabled(kDebugPrivilege)) << "the privilege is given up again";
}

TEST(InstallProcessClosingTest, NothingRunningIsSaidAndNothingWaited) {
  ClosingRun run;
  run.m.processes.Start(L"C:\\Windows\\explorer.exe", 4);
  run.Run();
  EXPECT_TRUE(run.Logged(L" - No problematic currently running processes found."));
  // When nothing matches, no termination is attempted and the tick count does not move.
  EXPECT_TRUE(run.m.processes.TerminateCalls().empty());
  EXPECT_EQ(run.Waited(), 0u);
}

TEST(InstallProcessClosingTest, ModeZeroClosesNothingAndModeTwoRegistersNoProgram) {
  ClosingRun off;
  // Mode 0 leaves the matched program running. It opens no Restart Manager session and ends the
  // log with the warning.
  off.state.PROCESSCLOSEMODE = 0;
  off.m.processes.Start(kApp, 40);
  off.Run();
  EXPECT_TRUE(off.m.processes.IsRunning(40));
  EXPECT_EQ(off.m.processes.SessionsStarted(), 0);
  EXPECT_EQ(off.Lines().back(),
            L" - WARNING: Due to developer choice, any conflicting processes as listed above will NOT be closed. This "
            L"may greatly increase the chance of a reboot being required and/or errors occuring during install.");

  ClosingRun noPrograms;
  noPrograms.state.PROCESSCLOSEMODE = 2;
  noPrograms.m.processes.Start(kApp, 40);
  noPrograms.Run();
  // Mode 2 registers only the non-program target, `kData`. Process 40 is still ended, because its
  // path matches `kApp`.
  EXPECT_EQ(noPrograms.m.processes.RegisteredFiles(), std::vector<std::wstring>{kData});
  EXPECT_FALSE(noPrograms.m.processes.IsRunning(40)) << "the program is still ended by its match";
}

// A protected process whose image cannot be read never matches, and the
// Restart Manager is not used before Windows Vista.
TEST(InstallProcessClosingTest, AnUnreadableImageIsNeverMatched) {
  ClosingRun run;
  // Version 5.1 is earlier than Vista, so no Restart Manager session is started. Independently of
  // that, `imageReadable` false keeps process 40 from matching `kApp`.
  run.m.system.SetVersion(NtVersion(5, 1, 2600));
  run.os.Detect();
  MemoryProcess hidden;
  hidden.image = kApp;
  hidden.id = 40;
  hidden.imageReadable = false;
  run.m.processes.Start(hidden);
  run.Run();
  EXPECT_TRUE(run.m.processes.IsRunning(40));
  EXPECT_TRUE(run.m.processes.TerminateCalls().empty());
  EXPECT_EQ(run.m.processes.SessionsStarted(), 0);
}

// Everything below the install folder, but not a folder whose name only
// begins like it.
TEST(InstallProcessClosingTest, CloseAllTakesTheInstallFolderButNotItsSiblings) {
  ClosingRun run;
  // With `PROCESSCLOSEALL`, "C:\\Program Files\\Apple" and "C:\\Program Files\\App Extra" begin
  // with the install folder's text. They are not inside it, so only process 41, in the "tools"
  // subfolder, is ended.
  run.state.PROCESSCLOSEALL = true;
  run.m.processes.Start(kFolder + L"\\tools\\helper.exe", 41);
  run.m.processes.Start(kFolder + L"le\\pie.exe", 42);
  run.m.processes.Start(kFolder + L" Extra\\extra.exe", 43);
  run.Run();
  EXPECT_TRUE(run.Logged(L" - Check for any running programs in/under the install folder"));
  EXPECT_FALSE(run.m.processes.IsRunning(41));
  EXPECT_TRUE(run.m.processes.IsRunning(42));
  EXPECT_TRUE(run.m.processes.IsRunning(43));
}

TEST(InstallProcessClosingTest, TheQuestionDecidesInPassiveMode) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    ClosingRun run;
    run.state.uiMode = UiMode::Passive;
    run.notices.closeProgramsAnswer = yes;
    run.m.processes.Start(kApp, 40);
    run.Run();
    ASSERT_EQ(run.notices.shown.size(), 1u);
    // `rfind` with position 0 can only match at the start, so this checks that the shown notice
    // begins with the question.
    EXPECT_EQ(run.notices.shown[0].rfind(L"question Question: In order to install this software", 0), 0u);
    // In Passive mode the answer decides: yes ends process 40, no leaves it running.
    EXPECT_EQ(run.m.processes.IsRunning(40), !yes);
  }
}

TEST(InstallProcessClosingTest, TheQuestionSpeaksOfAnUpdateForAPatch) {
  InstallerState state;
  state.OriginalType = ProgramType::Patch;
  // For a patch the question says "update" instead of "install", and it keeps the "Question",
  // "Yes" and "No" labels.
  const CloseProgramsQuestion question = CloseProgramsQuestionFor(state);
  EXPECT_EQ(question.caption, L"Question");
  EXPECT_EQ(question.text.rfind(L"In order to update this software, it is important that one or more of your open "
                                L"programs be closed.\r\n\r\nIt is recommended",
                                0),
            0u);
  EXPECT_EQ(question.yes, L"Yes");
  EXPECT_EQ(question.no, L"No");
}

// The Restart Manager closes what it names (an application that is not a
// target program too); the wait is then shorter.
TEST(InstallProcessClosingTest, TheRestartManagerClosesTheProgramsItNames) {
  ClosingRun run;
  // The viewer is not an install target, so it can only be closed because the Restart Manager
  // names it.
  run.m.processes.Start({L"C:\\Tools\\viewer.exe", 50, 1, true, {kData}});
  AffectedApplication viewer;
  viewer.processId = 50;
  viewer.appName = L"Viewer";
  // The scripted result has a third value of zero here. The next test sets it to `2 | 8` and gets
  // the two logged reasons.
  run.m.processes.ScriptAffected({0, {viewer}, 0});
  run.Run();
  EXPECT_TRUE(run.Logged(L" - Interferring Process: Viewer - Process ID: 50"));
  EXPECT_TRUE(run.Logged(L" - RM shutdown of processes succeeded. Will continue with non-RM-process code."));
  EXPECT_FALSE(run.m.processes.IsRunning(50));
  // Exactly one Restart Manager shutdown call is made.
  EXPECT_EQ(run.m.processes.Shutdowns(), std::vector<bool>{false});
  EXPECT_GE(run.Waited(), 3000u);
  EXPECT_LT(run.Waited(), 6000u);
}

TEST(InstallProcessClosingTest, ARebootReasonSuspendsTheRestartManager) {
  ClosingRun run;
  run.m.processes.Start({L"C:\\Tools\\viewer.exe", 50, 1, true, {kData}});
  AffectedApplication viewer;
  viewer.processId = 50;
  viewer.appName = L"Viewer";
  // With `2 | 8` the log gives two reasons, joined with no space between them. No shutdown is made
  // and the viewer keeps running.
  run.m.processes.ScriptAffected({0, {viewer}, 2 | 8});
  run.Run();
  EXPECT_TRUE(run.Logged(L" - WARNING: It has been determined that one or more of the processes to be closed cannot "
                         L"be closed now and might require a reboot. The reasons given for this are as follows: One "
                         L"or more processes are running in another session.One or more services are critical "
                         L"services and cannot be stopped."));
  EXPECT_TRUE(run.Logged(L" - RM processing suspended. Will continue with non-RM-process code."));
  EXPECT_TRUE(run.m.processes.Shutdowns().empty());
  EXPECT_TRUE(run.m.processes.IsRunning(50));
}

// A process that refuses to end is tried once more; then the still running
// processes are listed and the user told, or in Silent mode the log. A patch
// stops with exit code 7.
TEST(InstallProcessClosingTest, AProcessThatWillNotEndIsTriedTwiceThenReported) {
  struct Case {
    UiMode mode;
    bool patch;
  };
  for (const Case& c : {Case{UiMode::Silent, false}, Case{UiMode::Passive, false}, Case{UiMode::Silent, true}}) {
    // The trace value combines the mode and the patch flag, so each of the three cases shows a
    // distinct number.
    SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.patch);
    ClosingRun run;
    run.state.uiMode = c.mode;
    if (c.patch) run.state.OriginalType = ProgramType::Patch;
    run.m.processes.Start(kApp, 40);
    run.m.processes.Start(kApp, 44);
    // Process 40 ends on its first try. Process 44 refuses, so the calls are 40 and 44, then 44
    // again after "trying again".
    run.m.processes.RefuseTermination(44, 5);
    std::optional<FatalCondition> fatal = FatalOf([&] { run.Run(); });

    EXPECT_EQ(run.m.processes.TerminateCalls(), (std::vector<uint32_t>{40, 44, 44})) << "each still running once";
    const std::vector<std::wstring> lines = run.Lines();
    auto at = std::find(lines.begin(), lines.end(), L" - One or more processes couldn't be stopped - trying again");
    ASSERT_NE(at, lines.end());
    // The four lines after the retry message list only process 44, the one still running.
    EXPECT_EQ(std::vector<std::wstring>(at + 1, at + 5),
              (std::vector<std::wstring>{L" - Trying again.", L" - **BEGIN UPDATED LIST OF RUNNING PROCESSES**",
                                         kApp + L"    ProcID:44", L" - **END UPDATED LIST OF RUNNING PROCESSES**"}));
    EXPECT_FALSE(run.Logged(L" - Processes killed successfully - now continuing"));
    const std::wstring told = std::wstring(L" - ") + kProcessesNotEndedText;
    // A patch stops with exit code 7 and the not-ended text. Otherwise the install continues:
    // Silent mode writes the text to the log, and Passive mode shows it as a notice.
    if (c.patch) {
      ASSERT_TRUE(fatal);
      EXPECT_EQ(fatal->exitCode, 7);
      EXPECT_EQ(fatal->text, kProcessesNotEndedText);
      continue;
    }
    EXPECT_FALSE(fatal) << "the install goes on";
    if (c.mode == UiMode::Silent) {
      EXPECT_TRUE(run.Logged(told));
    } else {
      EXPECT_EQ(run.notices.shown.back(), std::wstring(L"notice: ") + kProcessesNotEndedText);
    }
  }
}

// UPDATECLOSEPROCESS of a patch names programs by path or by executable name.
TEST(InstallProcessClosingTest, APatchClosesTheProgramsItNames) {
  ClosingRun run;
  run.state.OriginalType = ProgramType::Patch;
  // `UPDATECLOSEPROCESS` is a comma-separated list. "tray.exe" matches TRAY.EXE in another folder
  // by its executable name, ignoring case. The full path matches `svc.exe`, while `keep.exe` in
  // the same folder is left running.
  run.state.UPDATECLOSEPROCESS = L"tray.exe, C:\\Other\\svc.exe";
  run.m.processes.Start(L"C:\\Somewhere\\TRAY.EXE", 60);
  run.m.processes.Start(L"C:\\Other\\svc.exe", 61);
  run.m.processes.Start(L"C:\\Other\\keep.exe", 62);
  run.Run();
  EXPECT_TRUE(run.Logged(L" - Check if any patch/upgrade path files are currently running processes"));
  EXPECT_FALSE(run.m.processes.IsRunning(60));
  EXPECT_FALSE(run.m.processes.IsRunning(61));
  EXPECT_TRUE(run.m.processes.IsRunning(62));
}

}  // namespace
}  // namespace tovak
