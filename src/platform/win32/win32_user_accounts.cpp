/*
 * Answers questions about users and acts as another user: the console user through WMI, account
 * privilege through NetUserGetInfo, token and SAM names, sessions, duplicated tokens,
 * impersonation, profiles and starting a process with a token. Exports from netapi32, secur32 and
 * userenv are looked up at run time, and the method returns ERROR_CALL_NOT_IMPLEMENTED or false
 * when they are missing. Tokens and profiles cross the interface as integers, converted by
 * AsHandle and FromHandle. UseImpersonatedUserHive and UseOwnHive swap Win32Registry's
 * HKEY_CURRENT_USER for the impersonated user's hive and back; the object keeps that key in
 * userHive_ until it is switched back or destroyed.
 */
#include "platform/win32/win32_user_accounts.h"

#include "platform/win32/win32_api.h"

#include <lm.h>
#include <objbase.h>
#define SECURITY_WIN32
#include <security.h>
#include <userenv.h>
#include <wbemidl.h>

#include <vector>

#include "platform/win32/com_object.h"
#include "platform/win32/process_token.h"
#include "platform/win32/system_export.h"
#include "platform/win32/system_library.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_registry.h"

namespace tovak::platform {

namespace {

using CreateProcessWithTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR,
                                               LPSTARTUPINFOW, LPPROCESS_INFORMATION);
// netapi32, secur32 and userenv are not Known DLLs: they come from the system folder.
using NetUserGetInfoFn = NET_API_STATUS(WINAPI*)(LPCWSTR, LPCWSTR, DWORD, LPBYTE*);
using NetApiBufferFreeFn = NET_API_STATUS(WINAPI*)(LPVOID);
using GetUserNameExFn = BOOLEAN(WINAPI*)(EXTENDED_NAME_FORMAT, LPWSTR, PULONG);
using ExpandForUserFn = BOOL(WINAPI*)(HANDLE, LPCWSTR, LPWSTR, DWORD);
using LoadUserProfileFn = BOOL(WINAPI*)(HANDLE, LPPROFILEINFOW);
using UnloadUserProfileFn = BOOL(WINAPI*)(HANDLE, HANDLE);

template <typename Function>
Function NetApi(const char* name) {
  return win32::SystemLibraryExport<Function>(L"netapi32.dll", name);
}
template <typename Function>
Function UserEnvironment(const char* name) {
  return win32::SystemLibraryExport<Function>(L"userenv.dll", name);
}

// Handles go through uintptr_t so that the 64-bit token and profile integers fit a handle on both
// 32-bit and 64-bit builds, and round-trip unchanged.
HANDLE AsHandle(uint64_t handle) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle)); }
uint64_t FromHandle(HANDLE handle) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)); }

using win32::ComPtr;
using win32::ComScope;

// Owns one BSTR for the length of a WMI call and frees it on destruction. It can't be copied, so
// there is only ever one owner to free it.
class Bstr {
 public:
  explicit Bstr(const wchar_t* text) : b_(SysAllocString(text)) {}
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR Get() const { return b_; }

 private:
  BSTR b_;
};

// The first Win32_ComputerSystem's UserName; false when WMI could not be asked.
bool QueryComputerSystemUserName(std::wstring& name) {
  ComPtr<IWbemLocator> locator;
  if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                              reinterpret_cast<void**>(locator.Out()))))
    return false;
  ComPtr<IWbemServices> services;
  Bstr space(L"\\\\.\\root\\cimv2"), language(L"WQL"), query(L"Select * from Win32_ComputerSystem");
  if (FAILED(locator->ConnectServer(space.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.Out())))
    return false;
  // The result of CoSetProxyBlanket isn't checked. The query goes ahead with whatever security the
  // proxy then has.
  CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                    RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
  ComPtr<IEnumWbemClassObject> rows;
  if (FAILED(services->ExecQuery(language.Get(), query.Get(), WBEM_FLAG_FORWARD_ONLY, nullptr, rows.Out())))
    return false;
  ComPtr<IWbemClassObject> row;
  ULONG count = 0;
  // Only the first row is read. An empty result counts as failure, just like a failed Next call.
  if (FAILED(rows->Next(static_cast<LONG>(WBEM_INFINITE), 1, row.Out(), &count)) || count == 0) return false;
  VARIANT value;
  VariantInit(&value);
  // When Get fails, the function returns before VariantClear, with the VARIANT still in its
  // initialised empty state.
  if (FAILED(row->Get(L"UserName", 0, &value, nullptr, nullptr))) return false;
  // A UserName that isn't a string, or is null, gives an empty name but still true, because WMI
  // could be asked.
  name = value.vt == VT_BSTR && value.bstrVal ? value.bstrVal : L"";
  VariantClear(&value);
  return true;
}

}  // namespace

// Destruction switches the registry back to the process's own hive and closes any user hive still
// held.
Win32UserAccounts::~Win32UserAccounts() { UseOwnHive(); }

bool Win32UserAccounts::ConsoleUserName(std::wstring& name) {
  ComScope com;
  // COM is set up only for the length of this one query. The query isn't made when COM can't be
  // used.
  return com.Usable() && QueryComputerSystemUserName(name);
}

SysError Win32UserAccounts::UserPrivilege(const std::wstring& server, const std::wstring& user,
                                          uint32_t& privilege) {
  auto getInfo = NetApi<NetUserGetInfoFn>("NetUserGetInfo");
  auto freeBuffer = NetApi<NetApiBufferFreeFn>("NetApiBufferFree");
  if (!getInfo || !freeBuffer) return ERROR_CALL_NOT_IMPLEMENTED;
  LPBYTE buffer = nullptr;
  // An empty server name becomes null, which asks the local computer. Level 2 selects the
  // USER_INFO_2 layout read below.
  const NET_API_STATUS status = getInfo(server.empty() ? nullptr : server.c_str(), user.c_str(), 2, &buffer);
  if (status != NERR_Success) return static_cast<SysError>(status);
  privilege = reinterpret_cast<USER_INFO_2*>(buffer)->usri2_priv;
  // The buffer is freed only after the privilege has been copied out of it.
  freeBuffer(buffer);
  return kOk;
}

bool Win32UserAccounts::SamCompatibleName(std::wstring& name) {
  auto getUserName = win32::SystemLibraryExport<GetUserNameExFn>(L"secur32.dll", "GetUserNameExW");
  if (!getUserName) return false;
  ULONG size = 0;
  // The first call has no buffer and is expected to fail. It only reports the size needed in
  // `size`, and 0 there means no name can be had.
  getUserName(NameSamCompatible, nullptr, &size);
  if (size == 0) return false;
  std::wstring buffer(size, L'\0');
  if (!getUserName(NameSamCompatible, &buffer[0], &size)) return false;
  // After the second call, `size` holds the name's length, so the copy is cut to it.
  name = buffer.substr(0, size);
  return true;
}

bool Win32UserAccounts::TokenUserName(std::wstring& name) {
  std::vector<DWORD> buffer;
  if (!win32::ProcessTokenInformation(TokenUser, buffer)) return false;
  PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  wchar_t user[256], domain[256];
  DWORD userSize = 256, domainSize = 256;
  SID_NAME_USE use;
  if (!LookupAccountSidW(nullptr, sid, user, &userSize, domain, &domainSize, &use)) return false;
  // The account is joined as domain, backslash, user. Both parts must fit the 256-character
  // buffers, or the lookup fails.
  name = std::wstring(domain) + L"\\" + user;
  return true;
}

bool Win32UserAccounts::ProcessSession(uint32_t processId, uint32_t& session) {
  DWORD id = 0;
  if (!ProcessIdToSessionId(processId, &id)) return false;
  session = id;
  return true;
}

SysError Win32UserAccounts::DuplicateProcessToken(uint32_t processId, TokenHandle& token) {
  win32::UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
  if (!process) return GetLastError();
  HANDLE raw = nullptr;
  if (!OpenProcessToken(process.Get(), TOKEN_DUPLICATE | TOKEN_QUERY, &raw)) return GetLastError();
  win32::UniqueKernelHandle processToken(raw);
  HANDLE duplicate = nullptr;
  // The copy is a primary token with the most access allowed. The two intermediate handles close
  // on return, while the copy belongs to the caller until CloseToken.
  if (!DuplicateTokenEx(processToken.Get(), MAXIMUM_ALLOWED, nullptr, SecurityIdentification, TokenPrimary,
                        &duplicate))
    return GetLastError();
  token = FromHandle(duplicate);
  return kOk;
}

void Win32UserAccounts::CloseToken(TokenHandle token) { CloseHandle(AsHandle(token)); }

SysError Win32UserAccounts::Impersonate(TokenHandle token) {
  // Impersonate and Revert act on the calling thread and are meant to be used as a pair.
  return ImpersonateLoggedOnUser(AsHandle(token)) ? kOk : GetLastError();
}

SysError Win32UserAccounts::Revert() { return RevertToSelf() ? kOk : GetLastError(); }

bool Win32UserAccounts::ExpandForUser(TokenHandle token, const std::wstring& text, std::wstring& expanded) {
  auto expand = UserEnvironment<ExpandForUserFn>("ExpandEnvironmentStringsForUserW");
  // A fixed buffer of 32768 characters is used. The result is copied through c_str, so it is cut
  // at the first NUL.
  std::wstring buffer(32768, L'\0');
  if (!expand || !expand(AsHandle(token), text.c_str(), &buffer[0], static_cast<DWORD>(buffer.size()))) return false;
  expanded = buffer.c_str();
  return true;
}

SysError Win32UserAccounts::LoadProfile(TokenHandle token, const std::wstring& userName, ProfileHandle& profile) {
  auto load = UserEnvironment<LoadUserProfileFn>("LoadUserProfileW");
  if (!load) return ERROR_CALL_NOT_IMPLEMENTED;
  // The name is copied because PROFILEINFOW takes a writable pointer, which the const parameter
  // can't give.
  std::wstring name = userName;
  PROFILEINFOW info{};
  info.dwSize = sizeof info;
  info.dwFlags = PI_NOUI;
  info.lpUserName = &name[0];
  if (!load(AsHandle(token), &info)) return GetLastError();
  // The profile handle comes back as an integer. It is meant for UnloadProfile together with the
  // same token.
  profile = FromHandle(info.hProfile);
  return kOk;
}

void Win32UserAccounts::UnloadProfile(TokenHandle token, ProfileHandle profile) {
  // Where the export is missing, unloading does nothing.
  if (auto unload = UserEnvironment<UnloadUserProfileFn>("UnloadUserProfile"))
    unload(AsHandle(token), AsHandle(profile));
}

SysError Win32UserAccounts::UseImpersonatedUserHive() {
  // Any hive already held is released first, so repeated calls never keep two open.
  UseOwnHive();
  HKEY hive = nullptr;
  // RegOpenCurrentUser opens the hive of the user the calling thread is impersonating, so this
  // must follow Impersonate.
  const LONG error = RegOpenCurrentUser(KEY_ALL_ACCESS, &hive);
  if (error != ERROR_SUCCESS) return static_cast<SysError>(error);
  userHive_ = reinterpret_cast<uintptr_t>(hive);
  // The key is stored in userHive_ before the registry is pointed at it, so UseOwnHive can always
  // find what to close.
  Win32Registry::UseCurrentUserHive(userHive_);
  return kOk;
}

void Win32UserAccounts::UseOwnHive() {
  if (!userHive_) return;
  // The registry is pointed back at the process's hive before the key is closed, so no later
  // RootHandle call can return a closed key.
  Win32Registry::UseCurrentUserHive(0);
  RegCloseKey(reinterpret_cast<HKEY>(userHive_));
  userHive_ = 0;
}

SysError Win32UserAccounts::StartWithToken(TokenHandle token, const std::wstring& commandLine,
                                           const std::wstring& folder, int show, ProcessHandle& process) {
  const auto start = win32::SystemExport<CreateProcessWithTokenFn>(L"advapi32.dll", "CreateProcessWithTokenW");
  if (!start) return ERROR_CALL_NOT_IMPLEMENTED;
  // The command line is copied because the call takes a writable buffer.
  std::wstring line = commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION started{};
  // An empty folder is passed as null instead of an empty string.
  if (!start(AsHandle(token), 0, nullptr, &line[0], 0, nullptr, folder.empty() ? nullptr : folder.c_str(), &startup,
             &started))
    return GetLastError();
  // The thread handle is closed at once. Only the process handle goes back to the caller.
  CloseHandle(started.hThread);
  process = FromHandle(started.hProcess);
  return kOk;
}

}  // namespace tovak::platform
