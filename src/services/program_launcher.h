// The one way both programs start other programs: the command split, the
// window state of console programs, the four ways of starting, waiting with
// the caller's windows kept responsive, the time limit with its completion
// file, and ending what a command processor started when time runs out.
//
// Methods: 1 the shell (ShellExecuteExW, verb "runas" or "open", the process
// kept for waiting); 2 the shell's plain "Open" (never waits); 3
// CreateProcessW with the quoted program, a blank and the arguments; 4 the
// runtime's own start from the program's folder (".EXE", ".COM", ".BAT" and
// ".PIF" only, never elevated, always waiting).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/processes.h"
#include "platform/program_start.h"
#include "platform/system.h"
#include "services/unicode_file.h"

namespace tovak {

// Window states (SW_ values) the launcher itself decides on.
constexpr int kShowHidden = 0, kShowNormal = 1, kShowMinimized = 2;
// Hidden for a console program, shown normally for anything else.
constexpr int kShowByProgramKind = 999;
// The exit code of a program that asks for a restart.
constexpr uint32_t kExitRestartRequired = 3010;

// A command taken apart: a quoted program ends at its closing quote, an
// unquoted one at the first blank after its extension.
struct CommandParts {
  std::wstring folder;    // without a trailing backslash; empty for a bare name
  std::wstring fileName;  // the program's file name
  std::wstring fullPath;  // the program without quotes
  std::wstring arguments;
};
CommandParts SplitCommand(const std::wstring& command);

// SHGFI_EXETYPE's answer for a console program: "PE" with a high word of 0
// (a Windows console program) or "MZ" (an MS-DOS program or batch file).
bool IsConsoleExeType(uint32_t exeType);
bool IsConsoleProgram(platform::ProgramStart& start, const std::wstring& path);
// Whether the path ends in one of the program extensions ".EXE", ".COM", ".BAT", ".PIF".
bool HasProgramExtension(const std::wstring& path);
// kShowByProgramKind becomes hidden for a console program with a program
// extension and shown normally otherwise; any other state stays.
int ResolveShow(platform::ProgramStart& start, int show, const std::wstring& path);

// The program that "CMD.EXE /C ..." runs: the quoted text after "/C", or
// the text up to and including ".EXE"; empty when the command is no such
// command-processor call.
std::wstring CommandProcessorInnerProgram(const std::wstring& program, const std::wstring& arguments);

// The restart state raised to 1 by a program that ended with 3010.
void RaiseRestartStateFor(uint32_t exitCode, int& restartState);

enum class LaunchMethod { ShellStart = 1, ShellOpen = 2, ProcessStart = 3, RuntimeStart = 4 };

// How long a wait may take. Once `limitSeconds` (when above 0) has passed,
// the wait ends as timed out, unless a completion file is named: then, at
// every step after the limit, the wait goes on while that file exists; in
// completion mode 2 with a completion text it goes on until the text turns
// up in the file's first 30 lines (case-insensitive), and then ends as timed
// out with the text found.
struct WaitLimit {
  int limitSeconds = 0;
  std::wstring completionFile;
  int completionMode = 0;
  std::wstring completionText;
};

struct WaitOptions {
  WaitLimit limit;
  bool noHide = true;                  // poll the exit code every 0.25 s; else wait in 1 s steps
  uintptr_t windowToHide = 0;          // hidden first when not noHide
  std::function<void()> refresh;       // called once after 3 s of waiting
};

struct WaitOutcome {
  bool ended = false;
  bool timedOut = false;
  bool foundText = false;
  uint32_t exitCode = 0;
};

struct LaunchRequest {
  std::wstring program;      // path, optionally followed by its arguments
  std::wstring arguments;    // used when not empty, else those split off the program
  std::wstring workingFolder;  // used when not empty, else the program's folder
  bool wait = false;
  int show = kShowByProgramKind;
  bool elevate = false;
  LaunchMethod method = LaunchMethod::ShellStart;
  uintptr_t ownerWindow = 0;
  WaitOptions waiting;
  bool commandProcessorMode = false;  // end the inner program of "CMD.EXE /C" when time runs out
};

struct LaunchResult {
  bool ok = false;       // started and, when waiting, ended within the time limit
  bool started = false;
  platform::SysError error = 0;  // why the start failed
  WaitOutcome wait;
};

class ProgramLauncher {
 public:
  // `processes` may be null: then nothing is ended when a command processor's time runs out.
  ProgramLauncher(UnicodeFile& files, platform::System& system, platform::ProgramStart& start,
                  platform::Processes* processes);
  LaunchResult Launch(const LaunchRequest& request);
  // Waits for `process` (which stays the caller's) as the options say.
  WaitOutcome Wait(platform::ProcessHandle process, const WaitOptions& options);
  platform::ProgramStart& Start() { return start_; }

 private:
  LaunchResult StartAndWait(const LaunchRequest& request, const CommandParts& parts, int show);
  LaunchResult RuntimeStart(const LaunchRequest& request, const CommandParts& parts, int show);
  bool LimitReached(const WaitLimit& limit, uint64_t startTick, WaitOutcome& outcome);
  bool CompletionTextFound(const WaitLimit& limit);
  void EndInnerProgram(const std::wstring& innerProgram);

  UnicodeFile& files_;
  platform::System& system_;
  platform::ProgramStart& start_;
  platform::Processes* processes_;
};

}  // namespace tovak
