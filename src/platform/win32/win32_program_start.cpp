#include "platform/win32/win32_program_start.h"

#include "platform/win32/win32_api.h"

#include <shellapi.h>

namespace tovak::platform {

namespace {

HANDLE AsHandle(ProcessHandle process) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(process)); }
ProcessHandle FromHandle(HANDLE handle) { return static_cast<ProcessHandle>(reinterpret_cast<uintptr_t>(handle)); }
const wchar_t* OrNull(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

uint32_t Win32ProgramStart::ExeType(const std::wstring& path) {
  return static_cast<uint32_t>(SHGetFileInfoW(path.c_str(), 0, nullptr, 0, SHGFI_EXETYPE));
}

SysError Win32ProgramStart::ShellStart(const std::wstring& verb, const std::wstring& file,
                                           const std::wstring& arguments, const std::wstring& folder, int show,
                                           uintptr_t ownerWindow, ProcessHandle& process) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.hwnd = reinterpret_cast<HWND>(ownerWindow);
  info.lpVerb = verb.c_str();
  info.lpFile = file.c_str();
  info.lpParameters = OrNull(arguments);
  info.lpDirectory = OrNull(folder);
  info.nShow = show;
  if (!ShellExecuteExW(&info)) return GetLastError();
  process = FromHandle(info.hProcess);
  return kOk;
}

uintptr_t Win32ProgramStart::ShellOpen(const std::wstring& verb, const std::wstring& file,
                                       const std::wstring& arguments, const std::wstring& folder, int show) {
  return reinterpret_cast<uintptr_t>(
      ShellExecuteW(nullptr, verb.c_str(), file.c_str(), OrNull(arguments), OrNull(folder), show));
}

SysError Win32ProgramStart::StartProcess(const std::wstring& program, const std::wstring& commandLine,
                                          const std::wstring& folder, int show, ProcessHandle& process) {
  std::wstring line = commandLine;  // CreateProcessW may write into it
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(OrNull(program), &line[0], nullptr, nullptr, FALSE, 0, nullptr, OrNull(folder), &startup,
                      &started))
    return GetLastError();
  CloseHandle(started.hThread);
  process = FromHandle(started.hProcess);
  return kOk;
}

bool Win32ProgramStart::ExitCode(ProcessHandle process, uint32_t& code) {
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(AsHandle(process), &exitCode)) return false;
  code = exitCode;
  return true;
}

bool Win32ProgramStart::WaitForEnd(ProcessHandle process, uint32_t milliseconds) {
  return WaitForSingleObject(AsHandle(process), milliseconds) == WAIT_OBJECT_0;
}

void Win32ProgramStart::CloseProcess(ProcessHandle process) { CloseHandle(AsHandle(process)); }

void Win32ProgramStart::ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Win32ProgramStart::HideWindow(uintptr_t window) { ShowWindow(reinterpret_cast<HWND>(window), SW_HIDE); }

}  // namespace tovak::platform
