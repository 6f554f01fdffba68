/*
 * Answers questions about the running process and machine through Win32: version, WOW64 state,
 * folders, privileges, the environment, resources, administrator membership, timing and display.
 * Calls that older Windows lacks are resolved at run time with SystemExport or
 * SystemLibraryExport, and the method falls back or fails when they are absent. SizedFolder runs
 * the shared grow-and-retry loop for folder calls that report a needed size. CallComponentEntry
 * runs an exported entry of a loaded library on its own COM-initialised thread and waits for it
 * with a time limit. DisableRedirection and RevertRedirection form a pair: the value written by
 * the first must be handed to the second.
 */
#include "platform/win32/win32_system.h"

#include <iterator>
#include <vector>

#include "core/paths.h"
#include "platform/win32/module_file.h"
#include "platform/win32/process_token.h"
#include "platform/win32/system_library.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_api.h"

#include <shlobj.h>

namespace tovak::platform {

namespace {

using win32::SystemExport;

using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
using GetSystemWow64DirectoryFn = UINT(WINAPI*)(LPWSTR, UINT);
using Wow64DisableFn = BOOL(WINAPI*)(PVOID*);
using Wow64RevertFn = BOOL(WINAPI*)(PVOID);
using GetTickCount64Fn = ULONGLONG(WINAPI*)();
using RtlGetVersionFn = LONG(WINAPI*)(PRTL_OSVERSIONINFOEXW);

WindowsVersion ToWindowsVersion(const OSVERSIONINFOEXW& info) {
  WindowsVersion v;
  v.major = info.dwMajorVersion;
  v.minor = info.dwMinorVersion;
  v.build = info.dwBuildNumber;
  v.platformId = info.dwPlatformId;
  // The whole fixed array is copied first, then cut at its first NUL, so the service-pack text
  // carries no trailing padding.
  v.servicePack = std::wstring(info.szCSDVersion, std::size(info.szCSDVersion));
  v.servicePack = CutAtNul(v.servicePack);
  v.servicePackMajor = info.wServicePackMajor;
  v.servicePackMinor = info.wServicePackMinor;
  v.suiteMask = info.wSuiteMask;
  v.productType = info.wProductType;
  return v;
}

bool TryGetVersionEx(OSVERSIONINFOEXW& info) {
  // The struct is zeroed and its size set before each call, because the API reads
  // dwOSVersionInfoSize to know which layout it may fill.
  info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)) != FALSE;
}

bool TryRtlGetVersion(RTL_OSVERSIONINFOEXW& info) {
  auto rtlGetVersion = SystemExport<RtlGetVersionFn>(L"ntdll.dll", "RtlGetVersion");
  info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  return rtlGetVersion && rtlGetVersion(&info) == 0;  // STATUS_SUCCESS
}

}  // namespace

bool Win32System::GetVersion(WindowsVersion& out) {
  OSVERSIONINFOEXW info;
  // RtlGetVersion is tried only when GetVersionExW fails. When both fail, `out` is left untouched.
  if (!TryGetVersionEx(info) && !TryRtlGetVersion(info)) return false;
  out = ToWindowsVersion(info);
  return true;
}

bool Win32System::IsWow64Process() {
  auto isWow64Process = SystemExport<IsWow64ProcessFn>(L"kernel32.dll", "IsWow64Process");
  BOOL wow64 = FALSE;
  // The result is true only when the export exists, the call succeeds and the flag is set. A
  // missing export counts as not WOW64.
  return isWow64Process && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// The answer comes from the pointer size of this build, fixed at compile time, not from a system
// call.
bool Win32System::Is64BitProcess() { return sizeof(void*) == 8; }

namespace {

// A folder from one of the calls sized like GetFullPathNameW: too small a
// buffer gives the size needed with its NUL, 0 a failure.
template <typename GetFolder>
std::wstring SizedFolder(GetFolder getFolder) {
  std::wstring buffer;
  // Worked example: a folder of 10 characters first reports 11, with its NUL. The buffer grows to
  // 11, the second call returns 10, the loop ends because 10 is not above 11, and the resize drops
  // the NUL.
  UINT length = getFolder(nullptr, 0);
  // If the folder grew between calls, the larger size goes round again. A failure returns 0, which
  // ends the loop with an empty buffer.
  while (length > buffer.size()) {
    buffer.resize(length);
    length = getFolder(&buffer[0], length);
  }
  buffer.resize(length);
  return StripTrailingBackslash(buffer);
}

}  // namespace

std::wstring Win32System::SystemWow64Directory() {
  auto getDirectory = SystemExport<GetSystemWow64DirectoryFn>(L"kernel32.dll", "GetSystemWow64DirectoryW");
  // Where the export is missing, the result is an empty string, the same as a failed call.
  if (!getDirectory) return {};
  return SizedFolder(getDirectory);
}

std::wstring Win32System::WindowsDirectory() { return SizedFolder(GetWindowsDirectoryW); }

std::wstring Win32System::SystemDirectory() { return SizedFolder(GetSystemDirectoryW); }

bool Win32System::DisableRedirection(uintptr_t& previous) {
  auto disable = SystemExport<Wow64DisableFn>(L"kernel32.dll", "Wow64DisableWow64FsRedirection");
  PVOID old = nullptr;
  if (!disable || !disable(&old)) return false;
  previous = reinterpret_cast<uintptr_t>(old);
  // `previous` is written only on success. It must be passed back unchanged to RevertRedirection.
  return true;
}

bool Win32System::RevertRedirection(uintptr_t previous) {
  auto revert = SystemExport<Wow64RevertFn>(L"kernel32.dll", "Wow64RevertWow64FsRedirection");
  // A missing export gives false, so there is nothing to revert where redirection could not be
  // turned off.
  return revert && revert(reinterpret_cast<PVOID>(previous));
}

PrivilegeAdjustment Win32System::AdjustPrivilege(const std::wstring& name, bool enable) {
  PrivilegeAdjustment result;
  HANDLE rawToken = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &rawToken)) {
    result.lastError = GetLastError();
    return result;
  }
  win32::UniqueKernelHandle token(rawToken);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  // When `enable` is false, the attributes are 0, so the same call turns the privilege off.
  privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  // The privilege name is resolved to a LUID on the local system, because the system name is null.
  if (!LookupPrivilegeValueW(nullptr, name.c_str(), &privileges.Privileges[0].Luid)) {
    result.lastError = GetLastError();
    return result;
  }
  // Success with a privilege the token lacks still returns TRUE; only the last
  // error (1300) tells, so it is taken whatever the result.
  result.succeeded = AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr) != FALSE;
  result.lastError = GetLastError();
  return result;
}

SysError Win32System::ExitWindows(uint32_t flags, uint32_t reason) {
  // The success path returns kOk. The failure path passes GetLastError on as the SysError.
  return ExitWindowsEx(flags, reason) ? kOk : GetLastError();
}

bool Win32System::GetEnvironmentVariable(const std::wstring& name, std::wstring& value) {
  // An empty variable needs one character (its NUL); an absent one none.
  DWORD length = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
  if (length == 0) return false;
  std::wstring buffer;
  // Worked example: for a variable "abc", the first call returns 4, the buffer becomes 4, the
  // second returns 3, and the resize keeps 3. An empty variable returns 1, then 0, and ends as an
  // empty value with true.
  while (length > buffer.size()) {
    buffer.resize(length);
    length = GetEnvironmentVariableW(name.c_str(), &buffer[0], length);
  }
  buffer.resize(length);
  // `value` is written only when the variable exists. An absent one returns false and leaves it as
  // the caller had it.
  value = buffer;
  return true;
}

std::wstring Win32System::CommandLine() { return GetCommandLineW(); }

std::wstring Win32System::TempFolder() {
  // GetTempPathW takes its size first, so the lambda swaps the order and casts to UINT to fit the
  // shape SizedFolder calls with.
  return SizedFolder([](LPWSTR buffer, UINT size) { return static_cast<UINT>(GetTempPathW(size, buffer)); });
}

std::wstring Win32System::CurrentDirectory() {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return std::wstring();
  std::wstring path(size, L'\0');
  // The second call returns the length without the NUL, so the resize drops it. A failure there
  // returns 0 and leaves an empty path.
  path.resize(GetCurrentDirectoryW(size, &path[0]));
  return path;
}

bool Win32System::SetCurrentDirectory(const std::wstring& path) { return SetCurrentDirectoryW(path.c_str()) != FALSE; }

bool Win32System::ReadOwnResource(const std::wstring& type, uint16_t id, std::string& bytes) {
  // `bytes` is cleared first, so every false result leaves it empty.
  bytes.clear();
  // The null module means the executable of the running process.
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type.c_str());
  if (!found) return false;
  DWORD size = SizeofResource(nullptr, found);
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return false;
  bytes.assign(static_cast<const char*>(data), size);
  return true;
}

// Every group of the token counts, also one that UAC keeps only for denying
// access: a filtered administrator is still an administrator, just not elevated.
bool Win32System::IsAdministratorsMember() {
  std::vector<DWORD> buffer;
  // The group list comes back in a DWORD vector. It is then read as a TOKEN_GROUPS.
  if (!win32::ProcessTokenInformation(TokenGroups, buffer)) return false;
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                0, &administrators))
    return false;
  const TOKEN_GROUPS* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  bool member = false;
  // The loop stops at the first matching SID.
  for (DWORD i = 0; i < groups->GroupCount && !member; ++i) member = EqualSid(groups->Groups[i].Sid, administrators);
  // The SID from AllocateAndInitializeSid is freed before returning, on both the member and
  // non-member paths.
  FreeSid(administrators);
  return member;
}

// IsUserAnAdmin: 2 where the shell does not offer it.
int Win32System::TokenElevation() {
  using IsUserAnAdminFn = BOOL(WINAPI*)();
  const auto isUserAnAdmin = win32::SystemExport<IsUserAnAdminFn>(L"shell32.dll", "IsUserAnAdmin");
  if (!isUserAnAdmin) return 2;
  return isUserAnAdmin() ? 1 : 0;
}

std::wstring Win32System::SpecialFolder(int csidl) {
  LPITEMIDLIST list = nullptr;
  // A failed call, or one that gives no item list, returns an empty string without touching the
  // buffer.
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list) return std::wstring();
  wchar_t buffer[MAX_PATH + 1] = {};
  BOOL found = SHGetPathFromIDListW(list, buffer);
  // The item list is freed whether or not a path was found.
  CoTaskMemFree(list);
  std::wstring path = found ? buffer : L"";
  // The length check keeps the backslash of a drive root. For example, "C:\" has length 3 and
  // stays whole, while "C:\Data\" loses its last character.
  if (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
}

namespace {

using GetKnownFolderPathFn = HRESULT(WINAPI*)(const GUID&, DWORD, HANDLE, PWSTR*);

// The FOLDERID values of KnownFolders.h, in the order of KnownFolderId.
const GUID kKnownFolderIds[] = {
    {0x374DE290, 0x123F, 0x4565, {0x91, 0x64, 0x39, 0xC4, 0x92, 0x5E, 0x46, 0x7B}},  // Downloads
    {0x4C5C32FF, 0xBB9D, 0x43B0, {0xB5, 0xB4, 0x2D, 0x72, 0xE5, 0x4E, 0xAA, 0xA4}},  // SavedGames
    {0x56784854, 0xC6CB, 0x462B, {0x81, 0x69, 0x88, 0xE3, 0x50, 0xAC, 0xB8, 0x82}},  // Contacts
    {0xBFB9D5E0, 0xC6A9, 0x404C, {0xB2, 0xB2, 0xAE, 0x6D, 0xB6, 0xAF, 0x49, 0x68}},  // Links
    {0x7D1D3A04, 0xDEBB, 0x4115, {0x95, 0xCF, 0x2F, 0x29, 0xDA, 0x29, 0x20, 0xDA}},  // SavedSearches
    {0x0762D272, 0xC50A, 0x4BB0, {0xA3, 0x82, 0x69, 0x7D, 0xCD, 0x72, 0x9B, 0x80}},  // UserProfiles
    {0xDFDF76A2, 0xC82A, 0x4D63, {0x90, 0x6A, 0x56, 0x44, 0xAC, 0x45, 0x73, 0x85}},  // Public
    {0x3D644C9B, 0x1FB8, 0x4F30, {0x9B, 0x45, 0xF6, 0x70, 0x23, 0x5F, 0x79, 0xC0}},  // PublicDownloads
    {0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}},  // LocalAppDataLow
};

}  // namespace

std::wstring Win32System::KnownFolder(KnownFolderId id) {
  // The export is looked up once per process and kept in a static. A missing export gives an empty
  // string on every call.
  static const auto getPath = SystemExport<GetKnownFolderPathFn>(L"shell32.dll", "SHGetKnownFolderPath");
  PWSTR path = nullptr;  // freed even after a failure, as the shell asks
  // The enum value is used directly as an index into kKnownFolderIds.
  const bool found = getPath && SUCCEEDED(getPath(kKnownFolderIds[static_cast<int>(id)], 0, nullptr, &path)) && path;
  std::wstring folder = found ? path : L"";
  CoTaskMemFree(path);
  if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  return folder;
}

namespace {

using ComponentEntry = HRESULT(STDAPICALLTYPE*)();

// The thread runs the entry through this, so that the entry keeps its own
// signature; its HRESULT becomes the thread's exit code. Components may
// create COM objects while they register, which needs COM on their thread.
DWORD WINAPI RunComponentEntry(LPVOID entry) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // The entry travels as a generic function pointer and is cast back to the no-argument HRESULT
  // signature before it is called.
  const HRESULT result = reinterpret_cast<ComponentEntry>(reinterpret_cast<void (*)()>(entry))();
  // CoUninitialize is called only when CoInitializeEx succeeded, so every successful
  // initialisation is matched once.
  if (SUCCEEDED(com)) CoUninitialize();
  return static_cast<DWORD>(result);
}

}  // namespace

// A library whose entry has not ended in time stays loaded: its thread may still run in it.
ComponentEntryRun Win32System::CallComponentEntry(const std::wstring& path, const std::string& entryName,
                                                  uint32_t timeoutMs) {
  ComponentEntryRun run;
  win32::UniqueModule library(LoadLibraryW(path.c_str()));
  // Each early return hands back the run as default-constructed.
  if (!library) return run;
  FARPROC entry = GetProcAddress(library.Get(), entryName.c_str());
  if (!entry) return run;
  // The entry is passed to the thread through void(*)(), since a function pointer can't be cast
  // straight to a data pointer in standard C++.
  win32::UniqueKernelHandle thread(CreateThread(nullptr, 0, RunComponentEntry,
                                                reinterpret_cast<LPVOID>(reinterpret_cast<void (*)()>(entry)), 0,
                                                nullptr));
  if (!thread) return run;
  // Any result other than WAIT_OBJECT_0 counts as a time-out, WAIT_FAILED included.
  if (WaitForSingleObject(thread.Get(), timeoutMs) != WAIT_OBJECT_0) {
    library.Release();
    run.timedOut = true;
    return run;
  }
  DWORD exitCode = 0;
  // Once the thread has ended, the thread handle and then the library are released in reverse
  // order of declaration at return.
  run.ended = GetExitCodeThread(thread.Get(), &exitCode) != 0;
  // The exit code is cast back to a signed value, so the entry's HRESULT comes out as it was
  // returned.
  run.result = static_cast<int32_t>(exitCode);
  return run;
}


void Win32System::Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

uint64_t Win32System::TickCount() {
  auto getTickCount64 = SystemExport<GetTickCount64Fn>(L"kernel32.dll", "GetTickCount64");
  // Without GetTickCount64, the 32-bit count is used, which wraps after about 49.7 days.
  return getTickCount64 ? getTickCount64() : GetTickCount();
}

DisplayInfo Win32System::Display() {
  DisplayInfo display;
  display.width = GetSystemMetrics(SM_CXSCREEN);
  display.height = GetSystemMetrics(SM_CYSCREEN);
  HWND desktop = GetDesktopWindow();
  // Without a device context, bitsPerPixel keeps its default while width and height are already
  // set.
  if (HDC dc = GetDC(desktop)) {
    display.bitsPerPixel = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(desktop, dc);
  }
  return display;
}

bool Win32System::PhysicalMemory(uint64_t& total, uint64_t& available) {
  MEMORYSTATUSEX status{};
  // dwLength must be set before the call. On failure, `total` and `available` are left untouched.
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return false;
  total = status.ullTotalPhys;
  available = status.ullAvailPhys;
  return true;
}

// The visual style arrived with Windows XP; the library is no Known DLL.
bool Win32System::ThemeActive() {
  using IsThemeActiveFn = BOOL(WINAPI*)();
  auto isThemeActive = win32::SystemLibraryExport<IsThemeActiveFn>(L"uxtheme.dll", "IsThemeActive");
  return isThemeActive && isThemeActive();
}

int Win32System::DepPolicy() {
  using GetSystemDepPolicyFn = int(WINAPI*)();
  auto policy = SystemExport<GetSystemDepPolicyFn>(L"kernel32.dll", "GetSystemDEPPolicy");
  // kDepPolicyUnknown stands in for every system without the export. Otherwise the system's value
  // is passed on as is.
  return policy ? policy() : kDepPolicyUnknown;
}

// A null module names the executable file of the running process.
std::wstring Win32System::OwnModulePath() { return win32::ModuleFile(nullptr); }

}  // namespace tovak::platform
