/*
 * Starts programs in the way LaunchRequest::method chooses and optionally waits for them. Launch
 * splits the command, lets the request's arguments and folder override the split ones and resolves
 * the window state. It then calls ShellOpen directly, RuntimeStart or StartAndWait. Both waiting
 * paths use Wait, which waits in steps, pumps messages, refreshes once and checks the limit
 * through LimitReached. On a timeout in command-processor mode, EndInnerProgram ends the program
 * that "CMD.EXE /C" started, by its file name.
 */
#include "services/program_launcher.h"

#include <vector>

#include "core/command_line.h"
#include "core/numbered_error.h"
#include "core/paths.h"
#include "core/text_case.h"
#include "core/text_helpers.h"

namespace tovak {

namespace {

using platform::OwnedProcess;
using platform::ProcessHandle;

constexpr uint32_t kExeTypePe = 0x4550, kExeTypeMz = 0x5A4D;
constexpr uint32_t kPollStepMs = 250, kWaitStepMs = 1000, kRefreshAfterMs = 3000;
constexpr int kCompletionTextLines = 30;
// ERROR_INVALID_FUNCTION: a start the chosen method cannot make.
constexpr platform::SysError kCannotStartThisWay = 1;

// The current folder switched for the runtime's start and put back afterwards.
class CurrentFolderSwitch {
 public:
  // The current folder is read before switching; an empty folder leaves it unchanged, and the
  // destructor restores it only when the read gave a non-empty path.
  CurrentFolderSwitch(platform::System& system, const std::wstring& folder)
      : system_(system), previous_(system.CurrentDirectory()) {
    if (!folder.empty()) system_.SetCurrentDirectory(folder);
  }
  ~CurrentFolderSwitch() {
    if (!previous_.empty()) system_.SetCurrentDirectory(previous_);
  }
  CurrentFolderSwitch(const CurrentFolderSwitch&) = delete;
  CurrentFolderSwitch& operator=(const CurrentFolderSwitch&) = delete;

 private:
  platform::System& system_;
  std::wstring previous_;
};

std::wstring QuotedCommandLine(const CommandParts& parts) {
  std::wstring line = L"\"" + parts.fullPath + L"\"";
  if (!parts.arguments.empty()) line += L" " + parts.arguments;
  return line;
}

// Splits at '\n' only, so a preceding '\r' stays at the line's end; because of start <= size, text
// ending in a newline yields a final empty line, and empty text yields one empty line.
std::vector<std::wstring> FirstLines(const std::wstring& text, int count) {
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  while (static_cast<int>(lines.size()) < count && start <= text.size()) {
    std::size_t end = text.find(L'\n', start);
    lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

CommandParts SplitCommand(const std::wstring& command) {
  const ProgramAndArguments split = SplitProgramAndArguments(command);
  CommandParts parts;
  parts.fullPath = split.program;
  // Only one quote is removed at each end before the folder and name are split off.
  if (parts.fullPath.size() >= 1 && parts.fullPath.front() == L'"') parts.fullPath.erase(0, 1);
  if (!parts.fullPath.empty() && parts.fullPath.back() == L'"') parts.fullPath.pop_back();
  const PathParts path = SplitFolderAndName(parts.fullPath);
  parts.folder = path.folder;
  parts.fileName = path.name;
  parts.arguments = split.arguments;
  return parts;
}

bool IsConsoleExeType(uint32_t exeType) {
  // A PE with a non-zero high word gives false, while MZ counts whatever its high word holds.
  const uint32_t low = exeType & 0xFFFF, high = exeType >> 16;
  return (low == kExeTypePe && high == 0) || low == kExeTypeMz;
}

bool IsConsoleProgram(platform::ProgramStart& start, const std::wstring& path) {
  return IsConsoleExeType(start.ExeType(path));
}

bool HasProgramExtension(const std::wstring& path) {
  for (const wchar_t* extension : {L".EXE", L".COM", L".BAT", L".PIF"})
    if (EndsWithNoCase(path, extension)) return true;
  return false;
}

int ResolveShow(platform::ProgramStart& start, int show, const std::wstring& path) {
  if (show != kShowByProgramKind) return show;
  return HasProgramExtension(path) && IsConsoleProgram(start, path) ? kShowHidden : kShowNormal;
}

std::wstring CommandProcessorInnerProgram(const std::wstring& program, const std::wstring& arguments) {
  if (!EqualsNoCase(SplitFolderAndName(program).name, L"CMD.EXE")) return std::wstring();
  const std::wstring text = TrimBlanks(arguments);
  if (!StartsWithNoCase(text, L"/C")) return std::wstring();
  // E.g. rest `""C:\a b\x.exe" "arg""` skips both leading quotes and gives C:\a b\x.exe up to the
  // next quote; unquoted text gives everything through the first ".EXE", or empty when there is
  // none.
  const std::wstring rest = TrimBlanks(text.substr(2));
  // The command processor's own outer quotes may wrap a quoted program: /C ""C:\a b\x.exe" "arg"".
  const std::size_t open = rest.find_first_not_of(L'"');
  if (open != 0 && open != std::wstring::npos) {
    const std::size_t close = rest.find(L'"', open);
    return rest.substr(open, close == std::wstring::npos ? std::wstring::npos : close - open);
  }
  const std::size_t exe = FindNoCase(rest, L".EXE");
  return exe == std::wstring::npos ? std::wstring() : rest.substr(0, exe + 4);
}

void RaiseRestartStateFor(uint32_t exitCode, int& restartState) {
  // Only raises: a state already at 1 or above is kept, and any other exit code changes nothing.
  if (exitCode == kExitRestartRequired && restartState < 1) restartState = 1;
}

ProgramLauncher::ProgramLauncher(UnicodeFile& files, platform::System& system, platform::ProgramStart& start,
                                 platform::Processes* processes)
    : files_(files), system_(system), start_(start), processes_(processes) {}

LaunchResult ProgramLauncher::Launch(const LaunchRequest& request) {
  CommandParts parts = SplitCommand(request.program);
  if (!request.arguments.empty()) parts.arguments = request.arguments;
  if (!request.workingFolder.empty()) parts.folder = request.workingFolder;
  const int show = ResolveShow(start_, request.show, parts.fullPath);
  LaunchResult result;
  switch (request.method) {
    case LaunchMethod::ShellOpen: {
      const uintptr_t answer = start_.ShellOpen(L"Open", parts.fullPath, parts.arguments, parts.folder, show);
      // An answer above 32 means success; 32 or below is taken as the error code itself.
      result.started = result.ok = answer > 32;
      if (!result.ok) result.error = static_cast<platform::SysError>(answer);
      return result;
    }
    case LaunchMethod::RuntimeStart:
      // This method needs a wait, no elevation and a program extension; otherwise it fails with
      // the invalid-function error and starts nothing.
      if (request.elevate || !request.wait || !HasProgramExtension(parts.fullPath)) {
        result.error = kCannotStartThisWay;
        return result;
      }
      return RuntimeStart(request, parts, show);
    case LaunchMethod::ShellStart:
    case LaunchMethod::ProcessStart:
      break;
  }
  return StartAndWait(request, parts, show);
}

LaunchResult ProgramLauncher::StartAndWait(const LaunchRequest& request, const CommandParts& parts, int show) {
  LaunchResult result;
  ProcessHandle process = 0;
  // ProcessStart gets the full path plus a command line with the path quoted; the shell start gets
  // the arguments apart and the "runas" verb for elevation.
  if (request.method == LaunchMethod::ProcessStart)
    result.error = start_.StartProcess(parts.fullPath, QuotedCommandLine(parts), parts.folder, show, process);
  else
    result.error = start_.ShellStart(request.elevate ? L"runas" : L"open", parts.fullPath, parts.arguments,
                                         parts.folder, show, request.ownerWindow, process);
  if (result.error != platform::kOk) return result;
  OwnedProcess owned(start_, process);
  result.started = result.ok = true;
  // The shell may hand a document to a program that runs already: nothing of ours to wait for.
  if (!request.wait || !process) return result;
  result.wait = Wait(process, request.waiting);
  // A timeout makes ok false although the program started.
  if (result.wait.timedOut) {
    result.ok = false;
    if (request.commandProcessorMode) EndInnerProgram(CommandProcessorInnerProgram(parts.fullPath, parts.arguments));
  }
  return result;
}

LaunchResult ProgramLauncher::RuntimeStart(const LaunchRequest& request, const CommandParts& parts, int show) {
  LaunchResult result;
  // The switch lasts until the function returns, covering both the start and the wait.
  CurrentFolderSwitch folder(system_, parts.folder);
  ProcessHandle process = 0;
  result.error = start_.StartProcess(std::wstring(), QuotedCommandLine(parts), std::wstring(), show, process);
  if (result.error != platform::kOk) return result;
  OwnedProcess owned(start_, process);
  result.started = true;
  WaitOptions polling = request.waiting;
  // This method always polls the exit code, whatever the caller asked, so no window is hidden.
  polling.noHide = true;
  result.wait = Wait(process, polling);
  result.ok = !result.wait.timedOut;
  return result;
}

WaitOutcome ProgramLauncher::Wait(platform::ProcessHandle process, const WaitOptions& options) {
  WaitOutcome outcome;
  const uint64_t startTick = system_.TickCount();
  bool refreshed = false;
  if (!options.noHide && options.windowToHide) start_.HideWindow(options.windowToHide);
  for (;;) {
    if (options.noHide) {
      uint32_t code = 0;
      // A process that cannot be asked any more is as good as ended.
      if (!start_.ExitCode(process, code) || code != platform::kStillActive) {
        outcome.ended = true;
        outcome.exitCode = code;
        return outcome;
      }
      system_.Sleep(kPollStepMs);
    } else if (start_.WaitForEnd(process, kWaitStepMs)) {
      outcome.ended = true;
      start_.ExitCode(process, outcome.exitCode);
      return outcome;
    }
    start_.ProcessMessages();
    // The refresh runs once, at the first step on which 3 s have passed: checks come every 0.25 s
    // when polling, otherwise after up to 1 s each.
    if (!refreshed && options.refresh && system_.TickCount() - startTick >= kRefreshAfterMs) {
      refreshed = true;
      options.refresh();
    }
    if (LimitReached(options.limit, startTick, outcome)) return outcome;
  }
}

bool ProgramLauncher::LimitReached(const WaitLimit& limit, uint64_t startTick, WaitOutcome& outcome) {
  if (limit.limitSeconds <= 0) return false;
  // E.g. a 10 s limit is first tested at the first step 10000 ms after the start; a limit of 0 or
  // less never ends the wait.
  if (system_.TickCount() - startTick < static_cast<uint64_t>(limit.limitSeconds) * 1000) return false;
  if (limit.completionFile.empty()) {
    outcome.timedOut = true;
  } else if (limit.completionMode == 2 && !limit.completionText.empty()) {
    // In mode 2 timedOut turns true only once the text is found, so the wait goes on while it is
    // missing or the file cannot be read.
    outcome.timedOut = outcome.foundText = CompletionTextFound(limit);
  } else {
    // Any other mode with a file keeps waiting while the file exists and times out once it is
    // gone.
    outcome.timedOut = !files_.FileExists(limit.completionFile);
  }
  return outcome.timedOut;
}

bool ProgramLauncher::CompletionTextFound(const WaitLimit& limit) {
  std::wstring text;
  try {
    int codePage = 0;
    bool bom = false;
    text = files_.GetContents(limit.completionFile, codePage, -1, bom);
  } catch (const NumberedError&) {
    // A NumberedError from the read counts as text not found, so the wait goes on.
    return false;
  }
  for (const std::wstring& line : FirstLines(text, kCompletionTextLines))
    if (FindNoCase(line, limit.completionText) != std::wstring::npos) return true;
  return false;
}

void ProgramLauncher::EndInnerProgram(const std::wstring& innerProgram) {
  const std::wstring name = SplitFolderAndName(innerProgram).name;
  std::vector<platform::ProcessEntry> running;
  // Nothing happens without a name, without a Processes object or when the snapshot fails;
  // otherwise every running process with that file name is terminated, whatever its folder.
  if (name.empty() || !processes_ || !processes_->Snapshot(false, running)) return;
  for (const platform::ProcessEntry& entry : running)
    if (EqualsNoCase(SplitFolderAndName(entry.image).name, name)) processes_->Terminate(entry.id);
}

}  // namespace tovak
