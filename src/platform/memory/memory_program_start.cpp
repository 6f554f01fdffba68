/*
 * Simulates program starts on the memory file system and the memory clock. All four start paths
 * (direct, shell start, shell open and process creation) funnel into Begin. Begin checks the
 * scripted failure and that the file exists, records the start with the current folder, and hands
 * out a new handle whose end time is the clock plus the program's run time. ExitCode and
 * WaitForEnd look a handle up, mark its start as waited for and compare the clock with that end
 * time. Waits move the memory clock forward rather than block.
 */
#include "platform/memory/memory_program_start.h"

#include <algorithm>

#include "core/command_line.h"
#include "core/text_case.h"
#include "core/text_helpers.h"

namespace tovak::platform {

void MemoryProgramStart::SetProgram(const std::wstring& path, const MemoryProgram& program) {
  programs_[ToUpper(path)] = program;
}

MemoryProgram MemoryProgramStart::ProgramOf(const std::wstring& path) const {
  auto found = programs_.find(ToUpper(path));
  // The lookup ignores case because SetProgram stores upper-case keys; a path SetProgram never
  // named gets the default program.
  return found != programs_.end() ? found->second : defaultProgram_;
}

uint32_t MemoryProgramStart::ExeType(const std::wstring& path) {
  // A path that is no file answers 0, whatever program was set for it.
  return files_.Exists(path) ? ProgramOf(path).exeType : 0;
}

SysError MemoryProgramStart::Begin(const std::wstring& path, RecordedStart start, ProcessHandle& process) {
  // The scripted failure is checked first, so a failed start is neither recorded nor given a
  // handle.
  if (failStarts_ != kOk) return failStarts_;
  // The shell's "open" also takes an address, which its protocol's handler opens.
  const bool address = StartsWith(start.way, L"ShellOpen:") && path.find(L"://") != std::wstring::npos;
  if (!address && !files_.Exists(path)) return kErrorFileNotFound;
  start.currentFolder = system_.CurrentDirectory();
  starts_.push_back(start);
  const MemoryProgram program = ProgramOf(path);
  const uint64_t now = system_.TickCount();
  // kRunsForever is kept as it is so the sum cannot wrap; at tick 1000, a program of 250 ms ends
  // at 1250, and ExitCode gives its code from then on.
  const uint64_t endsAt = program.runsForMs == kRunsForever ? kRunsForever : now + program.runsForMs;
  process = nextHandle_++;
  // The handle keeps the index of its record so that waits on it can be matched with Starts().
  handles_[process] = {endsAt, program.exitCode, starts_.size() - 1};
  return kOk;
}

ProcessHandle MemoryProgramStart::StartOf(const std::wstring& path) {
  ProcessHandle process = 0;
  return Begin(path, {L"Direct", path, L"", L"", 0, L""}, process) == kOk ? process : 0;
}

SysError MemoryProgramStart::ShellStart(const std::wstring& verb, const std::wstring& file,
                                        const std::wstring& arguments, const std::wstring& folder, int show,
                                        uintptr_t, ProcessHandle& process) {
  return Begin(file, {verb, file, arguments, folder, show, L""}, process);
}

uintptr_t MemoryProgramStart::ShellOpen(const std::wstring& verb, const std::wstring& file,
                                        const std::wstring& arguments, const std::wstring& folder, int show) {
  ProcessHandle process = 0;
  const SysError error = Begin(file, {L"ShellOpen:" + verb, file, arguments, folder, show, L""}, process);
  if (error != kOk) return error;  // the shell's small numbers are its errors
  CloseProcess(process);           // the shell keeps no handle for the caller
  return 33;                       // the shell's success: anything above 32
}

SysError MemoryProgramStart::StartProcess(const std::wstring& program, const std::wstring& commandLine,
                                          const std::wstring& folder, int show, ProcessHandle& process) {
  std::wstring path = program;
  if (path.empty()) {
    // With no program given, the program part of the command line, stripped of quotes, is what
    // must exist; the record keeps the empty program as it was passed.
    path = SplitProgramAndArguments(commandLine).program;
    path.erase(std::remove(path.begin(), path.end(), L'"'), path.end());
  }
  return Begin(path, {L"Process", program, commandLine, folder, show, L""}, process);
}

bool MemoryProgramStart::ExitCode(ProcessHandle process, uint32_t& code) {
  auto found = handles_.find(process);
  if (found == handles_.end()) return false;
  waitedFor_.insert(found->second.start);
  // Asking for the code counts as waiting; before the end time the answer is kStillActive.
  code = system_.TickCount() >= found->second.endsAt ? found->second.exitCode : kStillActive;
  return true;
}

bool MemoryProgramStart::WaitForEnd(ProcessHandle process, uint32_t milliseconds) {
  auto found = handles_.find(process);
  // An unknown or already closed handle counts as ended.
  if (found == handles_.end()) return true;
  waitedFor_.insert(found->second.start);
  const uint64_t now = system_.TickCount();
  if (now >= found->second.endsAt) return true;
  // The sleep never passes the end time: with 5000 ms asked and 200 ms left, the clock moves 200
  // ms and the wait succeeds; with 100 ms asked, it moves 100 ms and the wait fails.
  system_.Sleep(static_cast<uint32_t>(std::min<uint64_t>(milliseconds, found->second.endsAt - now)));
  return system_.TickCount() >= found->second.endsAt;
}

}  // namespace tovak::platform
