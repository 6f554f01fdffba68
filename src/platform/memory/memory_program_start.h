// The in-memory machine's program starts: programs are files of the memory
// file system with a kind (the SHGFI_EXETYPE answer), a run time on the
// memory system's clock and an exit code. Every start is recorded; waits
// move the clock on; handles are counted so that tests see none left open.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/memory/memory_file_system.h"
#include "platform/program_start.h"
#include "platform/system.h"

namespace tovak::platform {

constexpr uint32_t kExeTypeWindowsGui = 0x04004550;  // "PE", subsystem version 4.0
constexpr uint32_t kExeTypeConsole = 0x00004550;     // "PE", high word 0
constexpr uint32_t kExeTypeMsDos = 0x00005A4D;       // "MZ": MS-DOS programs and batch files
constexpr uint64_t kRunsForever = UINT64_MAX;

struct MemoryProgram {
  uint32_t exeType = kExeTypeWindowsGui;
  uint64_t runsForMs = 0;
  uint32_t exitCode = 0;
};

struct RecordedStart {
  std::wstring way;  // the verb of a shell start, "ShellOpen:" and its verb, or "Process"
  std::wstring file, arguments, folder;  // for "Process": the program (may be empty) and the command line
  int show = 0;
  std::wstring currentFolder;  // the process's current folder at the start
};

class MemoryProgramStart final : public ProgramStart {
 public:
  MemoryProgramStart(MemoryFileSystem& files, System& system) : files_(files), system_(system) {}

  void SetProgram(const std::wstring& path, const MemoryProgram& program);
  // What a program that SetProgram did not name is.
  void SetDefaultProgram(const MemoryProgram& program) { defaultProgram_ = program; }
  void FailStarts(SysError error) { failStarts_ = error; }
  const std::vector<RecordedStart>& Starts() const { return starts_; }
  // Whether the caller waited for (or asked for the exit code of) start `index` of Starts().
  bool WaitedFor(std::size_t index) const { return waitedFor_.count(index) != 0; }
  int OpenHandles() const { return static_cast<int>(handles_.size()); }
  int MessagePumps() const { return messagePumps_; }
  const std::vector<uintptr_t>& HiddenWindows() const { return hiddenWindows_; }
  // Starts a process of `path` directly, as another start function would (a
  // token's start, for one); 0 when the program is no file.
  ProcessHandle StartOf(const std::wstring& path);

  uint32_t ExeType(const std::wstring& path) override;
  SysError ShellStart(const std::wstring& verb, const std::wstring& file, const std::wstring& arguments,
                      const std::wstring& folder, int show, uintptr_t ownerWindow, ProcessHandle& process) override;
  uintptr_t ShellOpen(const std::wstring& verb, const std::wstring& file, const std::wstring& arguments,
                      const std::wstring& folder, int show) override;
  SysError StartProcess(const std::wstring& program, const std::wstring& commandLine, const std::wstring& folder,
                        int show, ProcessHandle& process) override;
  bool ExitCode(ProcessHandle process, uint32_t& code) override;
  bool WaitForEnd(ProcessHandle process, uint32_t milliseconds) override;
  void CloseProcess(ProcessHandle process) override { handles_.erase(process); }
  void ProcessMessages() override { ++messagePumps_; }
  void HideWindow(uintptr_t window) override { hiddenWindows_.push_back(window); }

 private:
  struct Running {
    uint64_t endsAt = 0;
    uint32_t exitCode = 0;
    std::size_t start = 0;  // its index in starts_
  };
  SysError Begin(const std::wstring& path, RecordedStart start, ProcessHandle& process);
  MemoryProgram ProgramOf(const std::wstring& path) const;

  MemoryFileSystem& files_;
  System& system_;
  std::map<std::wstring, MemoryProgram> programs_;  // by upper-case path
  MemoryProgram defaultProgram_;
  std::set<std::size_t> waitedFor_;
  std::map<ProcessHandle, Running> handles_;
  ProcessHandle nextHandle_ = 1;
  std::vector<RecordedStart> starts_;
  std::vector<uintptr_t> hiddenWindows_;
  SysError failStarts_ = kOk;
  int messagePumps_ = 0;
};

}  // namespace tovak::platform
