// Starting programs with the shell and the kernel, and waiting for them.
#pragma once

#include "platform/program_start.h"

namespace tovak::platform {

// Each member overrides a virtual of ProgramStart, and the class is final, so no further subclass
// can change what a call through Win32ProgramStart does. The process handles it fills in are the
// ones that ExitCode, WaitForEnd and CloseProcess take back.
class Win32ProgramStart final : public ProgramStart {
 public:
  uint32_t ExeType(const std::wstring& path) override;
  SysError ShellStart(const std::wstring& verb, const std::wstring& file, const std::wstring& arguments,
                          const std::wstring& folder, int show, uintptr_t ownerWindow,
                          ProcessHandle& process) override;
  uintptr_t ShellOpen(const std::wstring& verb, const std::wstring& file, const std::wstring& arguments,
                      const std::wstring& folder, int show) override;
  SysError StartProcess(const std::wstring& program, const std::wstring& commandLine, const std::wstring& folder,
                         int show, ProcessHandle& process) override;
  bool ExitCode(ProcessHandle process, uint32_t& code) override;
  bool WaitForEnd(ProcessHandle process, uint32_t milliseconds) override;
  void CloseProcess(ProcessHandle process) override;
  void ProcessMessages() override;
  void HideWindow(uintptr_t window) override;
};

}  // namespace tovak::platform
