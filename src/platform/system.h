// The process and machine around the programs: versions, WOW64 and
// redirection, privileges, restart, the command line and environment
// variables, folders, the program's own resources and module, its token, the
// display and memory, and the timer its waits run on.
#pragma once

#include <cstdint>
#include <string>

#include "core/windows_version.h"
#include "platform/file_system.h"

namespace tovak::platform {

// ExitWindowsEx.
constexpr uint32_t kEwxReboot = 0x2;
// A planned restart that an installation asked for.
constexpr uint32_t kShutdownReasonPlannedInstallation = 0x80000000u | 0x00040000u | 0x2u;

struct DisplayInfo {
  int width = 0, height = 0;
  int bitsPerPixel = 0;
};

// Folders of the user and the machine that have no CSIDL number (Windows
// Vista on).
enum class KnownFolderId {
  Downloads, SavedGames, Contacts, Links, Searches, UserProfiles, Public, PublicDownloads, LocalAppDataLow
};

constexpr int kDepPolicyUnknown = -1;

struct PrivilegeAdjustment {
  bool succeeded = false;  // every call up to AdjustTokenPrivileges returned success
  SysError lastError = 0;  // GetLastError right after it (1300: not held)
};

// What became of a component's entry run on a thread of its own.
struct ComponentEntryRun {
  bool ended = false;     // the entry returned within the wait
  bool timedOut = false;  // its thread was still running (or could not be waited for): the library stays loaded
  int32_t result = 0;     // the entry's HRESULT, when it ended
};

class System {
 public:
  virtual ~System() = default;

  // GetVersionExW with the extended record; RtlGetVersion when that fails.
  virtual bool GetVersion(WindowsVersion& out) = 0;
  virtual bool IsWow64Process() = 0;
  // Whether the program itself is a 64-bit process (then Windows is 64-bit too).
  virtual bool Is64BitProcess() = 0;
  virtual std::wstring SystemWow64Directory() = 0;  // empty on failure
  virtual bool DisableRedirection(uintptr_t& previous) = 0;
  virtual bool RevertRedirection(uintptr_t previous) = 0;
  // Enables or disables a privilege of the process token.
  virtual PrivilegeAdjustment AdjustPrivilege(const std::wstring& name, bool enable) = 0;
  virtual SysError ExitWindows(uint32_t flags, uint32_t reason) = 0;

  virtual bool GetEnvironmentVariable(const std::wstring& name, std::wstring& value) = 0;
  virtual std::wstring CommandLine() = 0;
  virtual std::wstring TempFolder() = 0;  // GetTempPathW, without its trailing backslash
  virtual std::wstring CurrentDirectory() = 0;  // no trailing backslash but at a drive root
  virtual bool SetCurrentDirectory(const std::wstring& path) = 0;
  // A resource of the running program: type as FindResourceW takes it ("#10"
  // for RCDATA, or a name such as "INTERMEDIARY").
  virtual bool ReadOwnResource(const std::wstring& type, uint16_t id, std::string& bytes) = 0;
  // The process token holds BUILTIN\Administrators (S-1-5-32-544) among its
  // groups, enabled or not (a token filtered by UAC holds it disabled).
  virtual bool IsAdministratorsMember() = 0;
  // Whether the process runs with administrator rights in effect
  // (IsUserAnAdmin): 0 no, 1 yes, 2 unknown (the shell does not offer the test).
  virtual int TokenElevation() = 0;
  // A shell folder by its CSIDL number, without a trailing backslash; empty
  // when the shell does not know it.
  virtual std::wstring SpecialFolder(int csidl) = 0;
  // SHGetKnownFolderPath (looked up at run time), without a trailing
  // backslash; empty where this Windows does not know the folder.
  virtual std::wstring KnownFolder(KnownFolderId id) = 0;
  // GetWindowsDirectoryW and GetSystemDirectoryW, without a trailing
  // backslash; empty on failure.
  virtual std::wstring WindowsDirectory() = 0;
  virtual std::wstring SystemDirectory() = 0;
  // Loads the library `path` into the process, runs its export `entryName`
  // (no arguments, an HRESULT back) on a new thread with COM initialised
  // apartment-threaded, and waits up to `timeoutMs`. Nothing ended when the
  // library or its export is missing.
  virtual ComponentEntryRun CallComponentEntry(const std::wstring& path, const std::string& entryName,
                                               uint32_t timeoutMs) = 0;
  // The timer the process's waits run on: milliseconds since Windows started.
  virtual void Sleep(uint32_t milliseconds) = 0;
  virtual uint64_t TickCount() = 0;

  // The primary screen in pixels (GetSystemMetrics) and the desktop's colour
  // depth (GetDeviceCaps BITSPIXEL); zeros where Windows cannot tell.
  virtual DisplayInfo Display() = 0;
  // Physical memory in bytes (GlobalMemoryStatusEx); false when unknown.
  virtual bool PhysicalMemory(uint64_t& total, uint64_t& available) = 0;
  // Whether the desktop draws with a visual style (IsThemeActive, looked up
  // at run time); false where Windows has none.
  virtual bool ThemeActive() = 0;
  // GetSystemDEPPolicy (looked up at run time) as Windows gives it, or
  // kDepPolicyUnknown where Windows lacks the call.
  virtual int DepPolicy() = 0;

  // GetModuleFileNameW of the running program; empty on failure.
  virtual std::wstring OwnModulePath() = 0;
};

}  // namespace tovak::platform
