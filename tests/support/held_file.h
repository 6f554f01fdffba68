// Another process that holds a file open without sharing, as a running
// program or a virus scanner would: tovak_hold_file, started from the test
// program's own folder, until the test lets go.
#pragma once

#include <string>

#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_api.h"

namespace tovak::testing {

namespace win32 = ::tovak::platform::win32;

inline std::wstring ThisProgram() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size())));
  return path;
}

inline std::wstring NextToThisProgram(const std::wstring& name) {
  std::wstring self = ThisProgram();
  return self.substr(0, self.rfind(L'\\') + 1) + name;
}

// tovak_hold_file running with `path` open and unshared, until this ends.
class HeldByOtherProcess {
 public:
  explicit HeldByOtherProcess(const std::wstring& path) : marker_(path + L".held") {
    std::wstring commandLine = L"\"" + NextToThisProgram(L"tovak_hold_file.exe") + L"\" \"" + path + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
      return;
    process_.Reset(info.hProcess);
    win32::UniqueKernelHandle thread(info.hThread);
    for (int i = 0; i < 400 && !Holding(); ++i) {
      if (WaitForSingleObject(process_.Get(), 25) == WAIT_OBJECT_0) return;  // it gave up
    }
  }
  ~HeldByOtherProcess() { Release(); }
  bool Holding() const { return GetFileAttributesW(marker_.c_str()) != INVALID_FILE_ATTRIBUTES; }
  DWORD ProcessId() const { return process_ ? GetProcessId(process_.Get()) : 0; }
  void Release() {
    DeleteFileW(marker_.c_str());
    if (process_) WaitForSingleObject(process_.Get(), 30000);
    process_.Reset();
  }

 private:
  std::wstring marker_;
  win32::UniqueKernelHandle process_;
};

}  // namespace tovak::testing
