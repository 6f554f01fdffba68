// The calls of System that the uninstaller's start-up needs: a named mutex,
// the program's own file, starting a copy (elevated or not) and waiting for
// it, and whether another process runs the same executable.
#include <algorithm>

#include "core/text_case.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_system.h"

#include <shellapi.h>
#include <tlhelp32.h>

namespace tovak::platform {
namespace {

HANDLE AsHandle(System::MutexHandle mutex) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(mutex)); }

std::wstring FileNameOf(const std::wstring& path) {
  std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

SysError WaitForExit(HANDLE process, bool wait, uint32_t& exitCode) {
  if (!wait) return kOk;
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) return GetLastError();
  exitCode = code;
  return kOk;
}

}  // namespace

System::MutexHandle Win32System::CreateOwnedMutex(const std::wstring& name, bool& existed) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
  existed = mutex && GetLastError() == ERROR_ALREADY_EXISTS;
  return static_cast<MutexHandle>(reinterpret_cast<uintptr_t>(mutex));
}

bool Win32System::WaitForMutex(MutexHandle mutex, uint32_t timeoutMs) {
  DWORD result = WaitForSingleObject(AsHandle(mutex), timeoutMs);
  return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

// ReleaseMutex fails harmlessly when this process does not own it.
void Win32System::CloseMutex(MutexHandle mutex) {
  if (!mutex) return;
  ReleaseMutex(AsHandle(mutex));
  CloseHandle(AsHandle(mutex));
}

std::wstring Win32System::OwnModulePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::wstring();
    if (length < buffer.size()) return buffer.substr(0, length);
    buffer.resize(buffer.size() * 2);
  }
}

SysError Win32System::LaunchProgram(const std::wstring& program, const std::wstring& arguments,
                                    const std::wstring& workingFolder, bool elevated, bool wait,
                                    uint32_t& exitCode) {
  const wchar_t* folder = workingFolder.empty() ? nullptr : workingFolder.c_str();
  if (elevated) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = arguments.c_str();
    info.lpDirectory = folder;
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) return GetLastError();
    if (!info.hProcess) return wait ? ERROR_INVALID_HANDLE : kOk;
    win32::UniqueKernelHandle process(info.hProcess);
    return WaitForExit(process.Get(), wait, exitCode);
  }
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder, &startup,
                      &started))
    return GetLastError();
  win32::UniqueKernelHandle process(started.hProcess), thread(started.hThread);
  return WaitForExit(process.Get(), wait, exitCode);
}

bool Win32System::OtherInstanceRunning() {
  const std::wstring ownName = ToUpper(FileNameOf(OwnModulePath()));
  // The snapshot handle is INVALID_HANDLE_VALUE on failure, as a file's is.
  win32::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot || ownName.empty()) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  const DWORD self = GetCurrentProcessId();
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry))
    if (entry.th32ProcessID != self && ToUpper(FileNameOf(entry.szExeFile)) == ownName) return true;
  return false;
}

}  // namespace tovak::platform
