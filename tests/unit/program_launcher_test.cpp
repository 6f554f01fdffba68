/*
 * Tests how commands are split and launched: SplitCommand and CommandProcessorInnerProgram parse
 * command text, RaiseRestartStateFor maps exit codes, and ProgramLauncher starts programs on an
 * in-memory machine. LauncherTest builds that machine and registers each program with AddProgram
 * as a file plus a MemoryProgram, whose fields are, as these tests use them, the executable type,
 * the run time in ticks and the exit code. Each launch is recorded by the MemoryProgramStart, and
 * the tests read back its Starts, WaitedFor, HiddenWindows and OpenHandles. Time is simulated, so
 * the tick count after a wait shows exactly how the waiting loop stepped.
 */
#include "services/program_launcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "platform/memory/memory_program_start.h"
#include "platform/memory/memory_machine.h"

namespace tovak {
namespace {

using platform::MemoryProgram;

// Covers a quoted path with spaces, an unquoted path ending at the first space, surrounding blanks
// that are trimmed, a bare name with an empty folder, and a quoted path with no arguments.
TEST(SplitCommand, TakesProgramFolderNameAndArguments) {
  struct Case {
    const wchar_t* command;
    const wchar_t *folder, *fileName, *fullPath, *arguments;
  };
  const Case cases[] = {
      {L"\"C:\\Program Files\\App\\set up.exe\" /S /D=x", L"C:\\Program Files\\App", L"set up.exe",
       L"C:\\Program Files\\App\\set up.exe", L"/S /D=x"},
      {L"C:\\Tools\\run.bat one two", L"C:\\Tools", L"run.bat", L"C:\\Tools\\run.bat", L"one two"},
      {L"  C:\\Tools\\run.exe  ", L"C:\\Tools", L"run.exe", L"C:\\Tools\\run.exe", L""},
      {L"notepad.exe readme.txt", L"", L"notepad.exe", L"notepad.exe", L"readme.txt"},
      {L"\"C:\\a b\\x.exe\"", L"C:\\a b", L"x.exe", L"C:\\a b\\x.exe", L""},
  };
  for (const Case& c : cases) {
    const CommandParts parts = SplitCommand(c.command);
    EXPECT_EQ(parts.folder, c.folder) << c.command;
    EXPECT_EQ(parts.fileName, c.fileName) << c.command;
    EXPECT_EQ(parts.fullPath, c.fullPath) << c.command;
    EXPECT_EQ(parts.arguments, c.arguments) << c.command;
  }
}

// After /C or /c, a quoted path is taken whole, even inside an outer pair of quotes, and unquoted
// text runs up to .exe keeping its own case; /K, or a processor named mycmd.exe, gives an empty
// result.
TEST(CommandProcessorInnerProgram, IsTheQuotedProgramOrTheTextUpToExe) {
  EXPECT_EQ(CommandProcessorInnerProgram(L"C:\\Windows\\system32\\cmd.exe", L"/C \"C:\\a b\\slow.exe\" /x"),
            L"C:\\a b\\slow.exe");
  EXPECT_EQ(CommandProcessorInnerProgram(L"cmd.exe", L"/C \"\"C:\\a b\\slow.exe\" \"x y\"\""), L"C:\\a b\\slow.exe");
  EXPECT_EQ(CommandProcessorInnerProgram(L"CMD.EXE", L"/c C:\\Tools\\Slow.EXE -q"), L"C:\\Tools\\Slow.EXE");
  EXPECT_EQ(CommandProcessorInnerProgram(L"CMD.EXE", L"/K C:\\Tools\\slow.exe"), L"");
  EXPECT_EQ(CommandProcessorInnerProgram(L"C:\\Tools\\mycmd.exe", L"/C C:\\Tools\\slow.exe"), L"");
}

// Exit codes 0 and 1641 leave the state alone, 3010 raises it from 0 to 1, and a state already at
// 2 is not lowered by 3010.
TEST(RaiseRestartStateFor, OnlyExitCode3010RaisesAndNeverLowers) {
  int state = 0;
  RaiseRestartStateFor(0, state);
  RaiseRestartStateFor(1641, state);
  EXPECT_EQ(state, 0);
  RaiseRestartStateFor(3010, state);
  EXPECT_EQ(state, 1);
  state = 2;
  RaiseRestartStateFor(3010, state);
  EXPECT_EQ(state, 2);
}

class LauncherTest : public ::testing::Test {
 protected:
  // Every test starts in C:\Work with the program, work and system folders present and long path
  // mode on.
  LauncherTest() {
    m.files.AddFolder(L"C:\\App");
    m.files.AddFolder(L"C:\\Work");
    m.files.AddFolder(L"C:\\Windows\\system32");
    m.system.SetCurrentDirectory(L"C:\\Work");
    files.SetLongPathMode(true);
  }
  // The file gives the path something to find, and SetProgram tells the in-memory starter how that
  // path behaves when run.
  void AddProgram(const std::wstring& path, const MemoryProgram& program) {
    m.files.AddFile(path, "MZ");
    start.SetProgram(path, program);
  }
  LaunchResult Run(const std::wstring& program, bool wait, LaunchMethod method = LaunchMethod::ShellStart) {
    LaunchRequest request;
    request.program = program;
    request.wait = wait;
    request.method = method;
    return launcher.Launch(request);
  }

  // Declaration order is construction order: files, start and launcher all reach into m, so m must
  // come first.
  platform::MemoryMachine m;
  UnicodeFile files{m.machine};
  platform::MemoryProgramStart& start = m.programStart;
  ProgramLauncher launcher{files, m.system, start, &m.processes};
};

TEST_F(LauncherTest, ShowByProgramKindHidesOnlyConsoleProgramsWithAProgramExtension) {
  struct Case {
    const wchar_t* path;
    uint32_t exeType;
    int show, expected;
  };
  // With 999 requested, the .bat, .exe, .com and .pif files of console or MS-DOS type get 0, while
  // .cmd, a GUI program and a text file get 1; a requested 3 is kept.
  const Case cases[] = {
      {L"C:\\App\\job.bat", platform::kExeTypeMsDos, 999, 0},
      {L"C:\\App\\tool.exe", platform::kExeTypeConsole, 999, 0},
      {L"C:\\App\\old.com", platform::kExeTypeMsDos, 999, 0},
      {L"C:\\App\\old.pif", platform::kExeTypeMsDos, 999, 0},
      {L"C:\\App\\app.exe", platform::kExeTypeWindowsGui, 999, 1},
      {L"C:\\App\\script.cmd", platform::kExeTypeMsDos, 999, 1},  // not a program extension
      {L"C:\\App\\readme.txt", 0, 999, 1},
      {L"C:\\App\\tool2.exe", platform::kExeTypeConsole, 3, 3},  // a given state stays
  };
  for (const Case& c : cases) {
    AddProgram(c.path, {c.exeType, 0, 0});
    EXPECT_EQ(ResolveShow(start, c.show, c.path), c.expected) << c.path;
  }
  // A path with no file behind it falls back to 1.
  EXPECT_EQ(ResolveShow(start, 999, L"C:\\App\\missing.exe"), 1);
}

TEST_F(LauncherTest, EachMethodStartsItsOwnWay) {
  AddProgram(L"C:\\App\\app.exe", {platform::kExeTypeWindowsGui, 0, 0});
  LaunchRequest request;
  request.program = L"\"C:\\App\\app.exe\" /quiet";
  request.elevate = true;
  ASSERT_TRUE(launcher.Launch(request).ok);
  request.elevate = false;
  request.method = LaunchMethod::ProcessStart;
  request.workingFolder = L"C:\\Work";
  ASSERT_TRUE(launcher.Launch(request).ok);
  request.method = LaunchMethod::ShellOpen;
  request.wait = true;  // never waits
  ASSERT_TRUE(launcher.Launch(request).ok);

  const auto& starts = start.Starts();
  ASSERT_EQ(starts.size(), 3u);
  // The elevated shell start gets the program split from its arguments and show state 1 for a GUI
  // program.
  EXPECT_EQ(starts[0].way, L"runas");
  EXPECT_EQ(starts[0].file, L"C:\\App\\app.exe");
  EXPECT_EQ(starts[0].arguments, L"/quiet");
  EXPECT_EQ(starts[0].folder, L"C:\\App");  // the program's folder when none is given
  EXPECT_EQ(starts[0].show, 1);
  EXPECT_EQ(starts[1].way, L"Process");
  EXPECT_EQ(starts[1].arguments, L"\"C:\\App\\app.exe\" /quiet");  // the command line
  EXPECT_EQ(starts[1].folder, L"C:\\Work");
  EXPECT_EQ(starts[2].way, L"ShellOpen:Open");
  // No process handle from the three starts is left open.
  EXPECT_EQ(start.OpenHandles(), 0);
}

// The in-memory record the tests read: which starts were waited for, and the
// program that a path never named stands for.
TEST_F(LauncherTest, TheRecordTellsTheStartsWaitedForAndUnnamedProgramsTakeTheDefault) {
  // Only a file is added, with no SetProgram, so launching it runs the default program, which
  // lasts 2000 ticks and exits with 9.
  m.files.AddFile(L"C:\\App\\unnamed.exe", "MZ");
  start.SetDefaultProgram({platform::kExeTypeWindowsGui, 2000, 9});
  struct Case {
    bool wait;
    LaunchMethod method;
    bool waited;
    uint32_t exitCode;
  };
  // ProcessStart and ShellStart wait and return the exit code when asked; ShellOpen never waits,
  // so it reports 0 even with wait set.
  const Case cases[] = {{true, LaunchMethod::ProcessStart, true, 9},
                        {false, LaunchMethod::ProcessStart, false, 0},
                        {true, LaunchMethod::ShellStart, true, 9},
                        {true, LaunchMethod::ShellOpen, false, 0}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const LaunchResult result = Run(L"C:\\App\\unnamed.exe", c.wait, c.method);
    EXPECT_TRUE(result.ok) << i;
    EXPECT_EQ(result.wait.exitCode, c.exitCode) << i;
    // WaitedFor reads the record by start index, which matches the case index because each case
    // starts exactly once.
    EXPECT_EQ(start.WaitedFor(i), c.waited) << i;
  }
  AddProgram(L"C:\\App\\named.exe", {platform::kExeTypeWindowsGui, 0, 4});
  EXPECT_EQ(Run(L"C:\\App\\named.exe", true).wait.exitCode, 4u) << "a named program keeps its own";
}

TEST_F(LauncherTest, AFailedStartIsReportedWithItsError) {
  // A missing program fails before starting and carries the file-not-found error, for ShellOpen as
  // well.
  const LaunchResult missing = Run(L"C:\\App\\missing.exe", true);
  EXPECT_FALSE(missing.ok);
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(missing.error, platform::kErrorFileNotFound);
  const LaunchResult shellOpen = Run(L"C:\\App\\missing.exe", false, LaunchMethod::ShellOpen);
  EXPECT_FALSE(shellOpen.ok);
  EXPECT_EQ(shellOpen.error, platform::kErrorFileNotFound);
}

TEST_F(LauncherTest, RuntimeStartRunsFromTheProgramsFolderAndPutsTheCurrentFolderBack) {
  AddProgram(L"C:\\App\\job.bat", {platform::kExeTypeMsDos, 700, 4});
  // job.bat is an MS-DOS type program with a program extension, so it runs hidden with show 0,
  // from its own folder, and returns exit code 4.
  const LaunchResult result = Run(L"C:\\App\\job.bat", true, LaunchMethod::RuntimeStart);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.wait.exitCode, 4u);
  ASSERT_EQ(start.Starts().size(), 1u);
  EXPECT_EQ(start.Starts()[0].currentFolder, L"C:\\App");
  EXPECT_EQ(start.Starts()[0].show, 0);
  // The current directory changed for the start is put back to C:\Work afterwards.
  EXPECT_EQ(m.system.CurrentDirectory(), L"C:\\Work");

  // Only programs, never elevated, always waiting.
  AddProgram(L"C:\\App\\doc.txt", {0, 0, 0});
  EXPECT_FALSE(Run(L"C:\\App\\doc.txt", true, LaunchMethod::RuntimeStart).started);
  EXPECT_FALSE(Run(L"C:\\App\\job.bat", false, LaunchMethod::RuntimeStart).started);
  LaunchRequest elevated;
  elevated.program = L"C:\\App\\job.bat";
  elevated.wait = true;
  elevated.elevate = true;
  elevated.method = LaunchMethod::RuntimeStart;
  EXPECT_FALSE(launcher.Launch(elevated).started);
  // None of the three refused requests (not a program, not waiting, elevated) reached the starter,
  // so the record still holds one start.
  EXPECT_EQ(start.Starts().size(), 1u);
}

TEST_F(LauncherTest, NoHidePollsEveryQuarterSecondOtherwiseTheWindowIsHiddenAndWaitsTakeOneSecondSteps) {
  AddProgram(L"C:\\App\\app.exe", {platform::kExeTypeWindowsGui, 4100, 7});
  int refreshes = 0;
  LaunchRequest request;
  request.program = L"C:\\App\\app.exe";
  request.wait = true;
  // The refresh callback runs once per launch, as the counts of 1 and then 2 show.
  request.waiting.refresh = [&refreshes] { ++refreshes; };
  uint64_t begin = m.system.TickCount();
  // With noHide at its default the wait polls, so the program's 4100 ticks round up to the next
  // 250-tick poll.
  LaunchResult polled = launcher.Launch(request);
  EXPECT_TRUE(polled.ok);
  EXPECT_EQ(polled.wait.exitCode, 7u);
  EXPECT_EQ(m.system.TickCount() - begin, 4250u);  // 17 quarter-second polls
  EXPECT_EQ(refreshes, 1);
  // Messages are pumped between polls, at least 16 times over the 17 polls.
  EXPECT_GE(start.MessagePumps(), 16);
  EXPECT_TRUE(start.HiddenWindows().empty());

  request.waiting.noHide = false;
  request.waiting.windowToHide = 0x1234;
  begin = m.system.TickCount();
  // With noHide false the given window is hidden and the wait steps by 1000 ticks, so four full
  // steps pass and the fifth ends at 4100.
  LaunchResult stepped = launcher.Launch(request);
  EXPECT_EQ(stepped.wait.exitCode, 7u);
  EXPECT_EQ(m.system.TickCount() - begin, 4100u);  // the last step ends with the program
  EXPECT_EQ(start.HiddenWindows(), std::vector<uintptr_t>{0x1234});
  EXPECT_EQ(refreshes, 2);
  EXPECT_EQ(start.OpenHandles(), 0);
}

class TimeLimitTest : public LauncherTest {
 protected:
  // long.exe runs 10000 ticks, well past the two-second limits used below, and RunLimited always
  // waits with noHide false.
  TimeLimitTest() { AddProgram(L"C:\\App\\long.exe", {platform::kExeTypeWindowsGui, 10000, 0}); }
  // The WaitLimit fields are taken in order as limitSeconds, the completion file, the completion
  // mode and the text to find.
  LaunchResult RunLimited(const WaitLimit& limit) {
    LaunchRequest request;
    request.program = L"C:\\App\\long.exe";
    request.wait = true;
    request.waiting.limit = limit;
    request.waiting.noHide = false;
    return launcher.Launch(request);
  }
};

TEST_F(TimeLimitTest, WithoutCompletionFileTheWaitEndsAsTimedOut) {
  const uint64_t begin = m.system.TickCount();
  // A two-second limit with no completion file stops the wait at 2000 ticks: started, timed out,
  // and not ok.
  const LaunchResult result = RunLimited({2, L"", 0, L""});
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.wait.timedOut);
  EXPECT_EQ(m.system.TickCount() - begin, 2000u);
  EXPECT_TRUE(RunLimited({0, L"", 0, L""}).ok);  // no limit at all
}

TEST_F(TimeLimitTest, ACompletionFileThatExistsLetsTheWaitGoOnAMissingOneEndsIt) {
  // A completion file that does not exist ends the wait at the limit.
  EXPECT_TRUE(RunLimited({2, L"C:\\App\\done.txt", 0, L""}).wait.timedOut);
  m.files.AddFile(L"C:\\App\\done.txt", "");
  const uint64_t begin = m.system.TickCount();
  const LaunchResult result = RunLimited({2, L"C:\\App\\done.txt", 0, L""});
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(result.wait.ended);
  // Once the file exists the limit is passed over and the wait lasts the full 10000 ticks.
  EXPECT_EQ(m.system.TickCount() - begin, 10000u);
}

TEST_F(TimeLimitTest, CompletionModeTwoEndsWhenTheTextIsInTheFirstThirtyLines) {
  std::string lines;
  for (int i = 1; i <= 29; ++i) lines += "line " + std::to_string(i) + "\r\n";
  m.files.AddFile(L"C:\\App\\found.log", lines + "Setup COMPLETED fine\r\n");
  const LaunchResult found = RunLimited({2, L"C:\\App\\found.log", 2, L"setup completed"});
  EXPECT_FALSE(found.ok);
  EXPECT_TRUE(found.wait.timedOut);
  EXPECT_TRUE(found.wait.foundText);

  m.files.AddFile(L"C:\\App\\late.log", lines + "line 30\r\nSetup completed\r\n");  // line 31
  const LaunchResult late = RunLimited({2, L"C:\\App\\late.log", 2, L"setup completed"});
  EXPECT_TRUE(late.ok);
  EXPECT_FALSE(late.wait.foundText);
  EXPECT_TRUE(late.wait.ended);
}

TEST_F(LauncherTest, ACommandProcessorPastItsLimitHasItsInnerProgramEnded) {
  // cmd.exe never ends on its own, so the one-second limit always runs out.
  AddProgram(L"C:\\Windows\\system32\\cmd.exe", {platform::kExeTypeConsole, platform::kRunsForever, 0});
  m.processes.Start({L"C:\\Tools\\slow.exe", 41, 1, true, {}});
  m.processes.Start({L"C:\\Other\\slow.exe", 42, 1, true, {}});  // the same name: found by name only
  m.processes.Start({L"C:\\Tools\\keep.exe", 43, 1, true, {}});
  LaunchRequest request;
  request.program = L"C:\\Windows\\system32\\cmd.exe";
  request.arguments = L"/C \"C:\\Tools\\slow.exe\" /work";
  request.wait = true;
  request.commandProcessorMode = true;
  request.waiting.limit.limitSeconds = 1;
  const LaunchResult result = launcher.Launch(request);
  // On timeout in command processor mode, both processes named slow.exe are ended whatever their
  // folder, while keep.exe stays.
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.wait.timedOut);
  EXPECT_FALSE(m.processes.IsRunning(41));
  EXPECT_FALSE(m.processes.IsRunning(42));
  EXPECT_TRUE(m.processes.IsRunning(43));

  // Without the mode nothing is ended.
  m.processes.Start({L"C:\\Tools\\slow.exe", 44, 1, true, {}});
  request.commandProcessorMode = false;
  // Without the mode the wait still times out, but process 44 is left running.
  EXPECT_FALSE(launcher.Launch(request).ok);
  EXPECT_TRUE(m.processes.IsRunning(44));
}

// Records every close, so that a handle closed twice or too early shows.
class ClosesRecorded final : public platform::ProgramStart {
 public:
  // Holds each handle passed to CloseProcess, in call order.
  std::vector<platform::ProcessHandle> closed;

  // The remaining overrides are inert stubs returning fixed values, so only closing is observed.
  uint32_t ExeType(const std::wstring&) override { return 0; }
  platform::SysError ShellStart(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                                int, uintptr_t, platform::ProcessHandle&) override {
    return platform::kOk;
  }
  uintptr_t ShellOpen(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&,
                      int) override {
    return 33;
  }
  platform::SysError StartProcess(const std::wstring&, const std::wstring&, const std::wstring&, int,
                                  platform::ProcessHandle&) override {
    return platform::kOk;
  }
  bool ExitCode(platform::ProcessHandle, uint32_t&) override { return false; }
  bool WaitForEnd(platform::ProcessHandle, uint32_t) override { return true; }
  void CloseProcess(platform::ProcessHandle process) override { closed.push_back(process); }
  void ProcessMessages() override {}
  void HideWindow(uintptr_t) override {}
};

TEST(OwnedProcess, ClosesItsProcessExactlyOnceOnEveryWayOut) {
  using platform::OwnedProcess;
  struct Case {
    const char* name;
    std::function<void(ClosesRecorded&)> run;
    std::vector<platform::ProcessHandle> closed;
  };
  // Each case lists the handles expected closed, in order, once its lambda returns.
  const Case cases[] = {
      {"scope end", [](ClosesRecorded& s) { OwnedProcess owned(s, 7); }, {7}},
      {"exception",
       [](ClosesRecorded& s) {
         try {
           OwnedProcess owned(s, 7);
           throw std::runtime_error("step failed");
         } catch (const std::runtime_error&) {
         }
       },
       {7}},
      {"none held", [](ClosesRecorded& s) { OwnedProcess owned(s, 0); }, {}},
      {"moved on",
       [](ClosesRecorded& s) {
         // Starts empty; moving from first to second and back leaves the handle with later, which
         // closes it when the lambda returns.
         OwnedProcess later;
         {
           OwnedProcess first(s, 7);
           later = std::move(first);
           OwnedProcess second(std::move(later));
           EXPECT_TRUE(s.closed.empty());
           later = std::move(second);
         }
         EXPECT_TRUE(s.closed.empty());  // the moved-from owners closed nothing
       },
       {7}},
      {"assigned over", [](ClosesRecorded& s) {
         OwnedProcess owned(s, 7);
         // Assigning over closes 7 at once, before the new owner holds 8, which is closed at the
         // lambda's end.
         owned = OwnedProcess(s, 8);
         EXPECT_EQ(s.closed, std::vector<platform::ProcessHandle>{7});
       },
       {7, 8}},
  };
  for (const Case& c : cases) {
    ClosesRecorded start;
    // A fresh recorder per case keeps one case's closes out of the next.
    c.run(start);
    EXPECT_EQ(start.closed, c.closed) << c.name;
  }
}

}  // namespace
}  // namespace tovak
