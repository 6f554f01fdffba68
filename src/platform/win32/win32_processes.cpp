#include "platform/win32/win32_processes.h"

// restartmanager.h needs the Windows headers first.
#include <restartmanager.h>
#include <tlhelp32.h>

#include "core/text_case.h"
#include "platform/win32/module_file.h"
#include "platform/win32/system_library.h"
#include "platform/win32/unique_handle.h"

namespace tovak::platform {

namespace {

using win32::ExportOf;
using win32::SystemExport;

constexpr DWORD kImagePathRoom = 500;
constexpr DWORD kProcessQueryLimitedInformation = 0x1000;

using QueryFullProcessImageNameFn = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
using ProcessIdToSessionIdFn = BOOL(WINAPI*)(DWORD, DWORD*);
using WtsGetActiveConsoleSessionIdFn = DWORD(WINAPI*)();
using RmStartSessionFn = DWORD(WINAPI*)(DWORD*, DWORD, WCHAR*);
using RmRegisterResourcesFn = DWORD(WINAPI*)(DWORD, UINT, LPCWSTR*, UINT, RM_UNIQUE_PROCESS*, UINT, LPCWSTR*);
using RmGetListFn = DWORD(WINAPI*)(DWORD, UINT*, UINT*, RM_PROCESS_INFO*, DWORD*);
using RmShutdownFn = DWORD(WINAPI*)(DWORD, ULONG, RM_WRITE_STATUS_CALLBACK);
using RmEndSessionFn = DWORD(WINAPI*)(DWORD);

uint32_t SessionOf(DWORD processId) {
  auto toSession = SystemExport<ProcessIdToSessionIdFn>(L"kernel32.dll", "ProcessIdToSessionId");
  DWORD session = 0;
  return toSession && toSession(processId, &session) ? session : 0;
}

// The image path through QueryFullProcessImageNameW (Vista on); empty when
// the process cannot be opened or asked.
std::wstring QueriedImagePath(QueryFullProcessImageNameFn query, DWORD processId) {
  win32::UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
  if (!process) process.Reset(OpenProcess(kProcessQueryLimitedInformation, FALSE, processId));
  if (!process) return std::wstring();
  wchar_t path[kImagePathRoom + 1] = {};
  DWORD size = kImagePathRoom;
  return query(process.Get(), 0, path, &size) ? std::wstring(path, size) : std::wstring();
}

HANDLE AsHandle(Processes::MutexHandle mutex) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(mutex)); }

std::wstring FileNameOf(const std::wstring& path) {
  std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Below Vista: the first module of the process, or else the executable's name.
std::wstring FirstModulePath(const PROCESSENTRY32W& entry) {
  win32::UniqueFile modules(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, entry.th32ProcessID));
  MODULEENTRY32W module{};
  module.dwSize = sizeof module;
  if (modules && Module32FirstW(modules.Get(), &module)) return module.szExePath;
  return entry.szExeFile;
}

}  // namespace

Win32Processes::Win32Processes() : restartManager_(win32::SystemLibrary(L"rstrtmgr.dll")) {}

Win32Processes::~Win32Processes() = default;

bool Win32Processes::Snapshot(bool fullPaths, std::vector<ProcessEntry>& out) {
  out.clear();
  win32::UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  auto query = SystemExport<QueryFullProcessImageNameFn>(L"kernel32.dll", "QueryFullProcessImageNameW");
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
    if (!fullPaths) {
      out.push_back({entry.szExeFile, entry.th32ProcessID, SessionOf(entry.th32ProcessID)});
      continue;
    }
    if (entry.th32ProcessID == 0) continue;
    const std::wstring image = query ? QueriedImagePath(query, entry.th32ProcessID) : FirstModulePath(entry);
    if (!image.empty()) out.push_back({image, entry.th32ProcessID, SessionOf(entry.th32ProcessID)});
  }
  return true;
}

SysError Win32Processes::Terminate(uint32_t processId) {
  win32::UniqueKernelHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
  if (!process) return GetLastError();
  return TerminateProcess(process.Get(), 0) ? kOk : GetLastError();
}

uint32_t Win32Processes::ConsoleSessionId() {
  auto active = SystemExport<WtsGetActiveConsoleSessionIdFn>(L"kernel32.dll", "WTSGetActiveConsoleSessionId");
  return active ? active() : 0xFFFFFFFFu;
}

bool Win32Processes::OtherInstanceRunning() {
  const std::wstring ownName = ToUpper(FileNameOf(win32::ModuleFile(nullptr)));
  std::vector<ProcessEntry> running;
  if (ownName.empty() || !Snapshot(false, running)) return false;
  const DWORD self = GetCurrentProcessId();
  for (const ProcessEntry& entry : running)
    if (entry.id != self && ToUpper(FileNameOf(entry.image)) == ownName) return true;
  return false;
}

Processes::MutexHandle Win32Processes::CreateOwnedMutex(const std::wstring& name, bool& existed) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, name.c_str());
  existed = mutex && GetLastError() == ERROR_ALREADY_EXISTS;
  return static_cast<MutexHandle>(reinterpret_cast<uintptr_t>(mutex));
}

bool Win32Processes::WaitForMutex(MutexHandle mutex, uint32_t timeoutMs) {
  DWORD result = WaitForSingleObject(AsHandle(mutex), timeoutMs);
  return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

// ReleaseMutex fails harmlessly when this process does not own it.
void Win32Processes::CloseMutex(MutexHandle mutex) {
  if (!mutex) return;
  ReleaseMutex(AsHandle(mutex));
  CloseHandle(AsHandle(mutex));
}

SysError Win32Processes::RmStartSession(uint32_t& session, std::wstring& sessionKey) {
  session = kNoSession;
  auto start = ExportOf<RmStartSessionFn>(restartManager_, "RmStartSession");
  if (!start) return ERROR_PROC_NOT_FOUND;
  wchar_t key[CCH_RM_SESSION_KEY + 1] = {};
  DWORD handle = 0;
  const DWORD result = start(&handle, 0, key);
  if (result != ERROR_SUCCESS) return result;
  session = handle;
  sessionKey = key;
  return kOk;
}

SysError Win32Processes::RmRegisterFiles(uint32_t session, const std::vector<std::wstring>& files) {
  auto registerResources = ExportOf<RmRegisterResourcesFn>(restartManager_, "RmRegisterResources");
  if (!registerResources) return ERROR_PROC_NOT_FOUND;
  std::vector<LPCWSTR> names;
  for (const std::wstring& file : files) names.push_back(file.c_str());
  return registerResources(session, static_cast<UINT>(names.size()), names.data(), 0, nullptr, 0, nullptr);
}

AffectedList Win32Processes::RmGetList(uint32_t session) {
  AffectedList list;
  auto getList = ExportOf<RmGetListFn>(restartManager_, "RmGetList");
  if (!getList) return list.result = ERROR_PROC_NOT_FOUND, list;
  UINT needed = 0, count = 0;
  DWORD reasons = 0;
  list.result = getList(session, &needed, &count, nullptr, &reasons);
  if ((list.result != ERROR_SUCCESS && list.result != ERROR_MORE_DATA) || needed == 0) return list;
  std::vector<RM_PROCESS_INFO> records(needed);
  count = needed;
  list.result = getList(session, &needed, &count, records.data(), &reasons);
  list.rebootReasons = reasons;
  if (list.result != ERROR_SUCCESS) return list;
  for (UINT i = 0; i < count && i < records.size(); ++i) {
    const RM_PROCESS_INFO& r = records[i];
    list.applications.push_back({r.Process.dwProcessId, r.strAppName, r.strServiceShortName,
                                 static_cast<uint32_t>(r.ApplicationType), r.AppStatus, r.TSSessionId,
                                 r.bRestartable != FALSE});
  }
  return list;
}

SysError Win32Processes::RmShutdown(uint32_t session, bool force) {
  auto shutdown = ExportOf<RmShutdownFn>(restartManager_, "RmShutdown");
  if (!shutdown) return ERROR_PROC_NOT_FOUND;
  return shutdown(session, force ? RmForceShutdown : 0, nullptr);
}

SysError Win32Processes::RmEndSession(uint32_t session) {
  auto endSession = ExportOf<RmEndSessionFn>(restartManager_, "RmEndSession");
  if (!endSession) return ERROR_PROC_NOT_FOUND;
  return endSession(session);
}

}  // namespace tovak::platform
