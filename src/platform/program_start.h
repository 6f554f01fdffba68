// Starting programs and waiting for them: the shell's and the kernel's ways
// of starting a process, the questions asked of a started process, and the
// window calls a wait makes so that the caller's windows stay responsive.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/file_system.h"

namespace tovak::platform {

// A started process, owned by the caller until CloseProcess; 0 is none.
using ProcessHandle = uint64_t;

// GetExitCodeProcess of a process that still runs.
constexpr uint32_t kStillActive = 259;

class ProgramStart {
 public:
  virtual ~ProgramStart() = default;
  // SHGetFileInfoW with SHGFI_EXETYPE: its raw result, 0 for a file that is
  // no program.
  virtual uint32_t ExeType(const std::wstring& path) = 0;
  // ShellExecuteExW with SEE_MASK_NOCLOSEPROCESS and `verb`; `process` stays
  // 0 when the shell handed the file to a program that was running already.
  virtual SysError ShellStart(const std::wstring& verb, const std::wstring& file, const std::wstring& arguments,
                                  const std::wstring& folder, int show, uintptr_t ownerWindow,
                                  ProcessHandle& process) = 0;
  // ShellExecuteW: the shell's own result, above 32 on success.
  virtual uintptr_t ShellOpen(const std::wstring& verb, const std::wstring& file, const std::wstring& arguments,
                              const std::wstring& folder, int show) = 0;
  // CreateProcessW with STARTF_USESHOWWINDOW and `show`. An empty `program`
  // leaves finding the program to the command line; an empty `folder` starts
  // in the current folder.
  virtual SysError StartProcess(const std::wstring& program, const std::wstring& commandLine,
                                 const std::wstring& folder, int show, ProcessHandle& process) = 0;
  // GetExitCodeProcess (kStillActive while it runs); false when it cannot be asked.
  virtual bool ExitCode(ProcessHandle process, uint32_t& code) = 0;
  // WaitForSingleObject: true when the process has ended within `milliseconds`.
  virtual bool WaitForEnd(ProcessHandle process, uint32_t milliseconds) = 0;
  virtual void CloseProcess(ProcessHandle process) = 0;
  // Handles the window messages waiting for the calling thread.
  virtual void ProcessMessages() = 0;
  // ShowWindow with SW_HIDE on a window of the caller.
  virtual void HideWindow(uintptr_t window) = 0;
};

// A started process that its owner closes when it goes, on every way out.
// Moving it hands the duty on, so that the handle is closed exactly once.
class OwnedProcess {
 public:
  OwnedProcess() = default;
  OwnedProcess(ProgramStart& start, ProcessHandle process) : start_(&start), process_(process) {}
  ~OwnedProcess() { Reset(); }
  OwnedProcess(OwnedProcess&& other) noexcept : start_(other.start_), process_(std::exchange(other.process_, 0)) {}
  OwnedProcess& operator=(OwnedProcess&& other) noexcept {
    if (this != &other) {
      Reset();
      start_ = other.start_;
      process_ = std::exchange(other.process_, 0);
    }
    return *this;
  }
  OwnedProcess(const OwnedProcess&) = delete;
  OwnedProcess& operator=(const OwnedProcess&) = delete;

  ProcessHandle Get() const { return process_; }
  explicit operator bool() const { return process_ != 0; }
  void Reset() {
    if (process_) start_->CloseProcess(std::exchange(process_, 0));
  }

 private:
  ProgramStart* start_ = nullptr;
  ProcessHandle process_ = 0;
};

}  // namespace tovak::platform
