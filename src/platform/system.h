// The process and machine around the programs: versions, WOW64, privileges,
// restart, environment, time and the ANSI code pages.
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

struct LocalTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
};

// Folders of the user and the machine that have no CSIDL number (Windows
// Vista on).
enum class KnownFolderId {
  Downloads, SavedGames, Contacts, Links, Searches, UserProfiles, Public, PublicDownloads, LocalAppDataLow
};

struct PrivilegeAdjustment {
  bool succeeded = false;  // every call up to AdjustTokenPrivileges returned success
  SysError lastError = 0;  // GetLastError right after it (1300: not held)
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
  // GetSystemDefaultLangID; 0 when Windows cannot tell.
  virtual int SystemLanguageId() = 0;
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
  // The local date and time (GetLocalTime).
  virtual LocalTime LocalNow() = 0;
  // Starts `program` (a full path) with `arguments` in a normal window and,
  // when asked, waits for its end.
  virtual SysError StartProgram(const std::wstring& program, const std::wstring& arguments, bool wait) = 0;
  // Starts `program` hidden, waits for its end and gives its exit code.
  virtual SysError RunHiddenAndWait(const std::wstring& program, const std::wstring& arguments,
                                    uint32_t& exitCode) = 0;
  // Loads the library `path` into the process, runs its export `entryName`
  // (no arguments) on a new thread and waits up to `timeoutMs`; true when the
  // entry ran to its end in time. The entry's own result is not looked at.
  virtual bool CallComponentEntry(const std::wstring& path, const std::string& entryName, uint32_t timeoutMs) = 0;
  // GetFontResourceInfoW (query type 1): the description of a font file the
  // system already knows; false when it does not.
  virtual bool FontResourceDescription(const std::wstring& path, std::wstring& description) = 0;
  // AddFontResourceW: the number of fonts the file added, 0 on failure.
  virtual int AddFontFile(const std::wstring& path) = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;

  // System Restore (SRSetRestorePointW, looked up at run time): a restore
  // point's begin (event 100, type 0: an application install, `sequence` set)
  // or end (event 101 with the sequence of its begin); false when the service
  // is missing or refuses. SRRemoveRestorePoint removes a begun one.
  virtual bool SetRestorePoint(uint32_t eventType, const std::wstring& description, int64_t& sequence) = 0;
  virtual bool RemoveRestorePoint(int64_t sequence) = 0;
  // Tells the shell that file associations changed (SHChangeNotify SHCNE_ASSOCCHANGED).
  virtual void NotifyAssociationsChanged() = 0;
  virtual uint64_t TickCount() = 0;

  // The primary screen in pixels (GetSystemMetrics) and the desktop's colour
  // depth (GetDeviceCaps BITSPIXEL); zeros where Windows cannot tell.
  virtual DisplayInfo Display() = 0;
  // Physical memory in bytes (GlobalMemoryStatusEx); false when unknown.
  virtual bool PhysicalMemory(uint64_t& total, uint64_t& available) = 0;
  // The current date and time in the user's general format: the short date,
  // a blank and the time (GetDateFormatW, GetTimeFormatW).
  virtual std::wstring NowText() = 0;
  // The user's decimal separator (GetLocaleInfoW, LOCALE_SDECIMAL); "." when unknown.
  virtual std::wstring DecimalSeparator() = 0;

  // The ANSI code page (0) and other non-Unicode code pages. WideToAnsi never
  // maps a character to a look-alike ("best fit"); `lossless` tells whether
  // every character had its own byte sequence.
  virtual bool AnsiToWide(int codePage, const std::string& bytes, std::wstring& text) = 0;
  virtual bool WideToAnsi(int codePage, const std::wstring& text, std::string& bytes, bool& lossless) = 0;

  // Fonts the uninstaller takes away again.
  // RemoveFontResourceW: false when the system did not remove the font.
  virtual bool RemoveFontFile(const std::wstring& path) = 0;

  // The uninstaller's start-up: its mutex, its own file and the copies it starts.
  using MutexHandle = uint64_t;  // 0: none
  // CreateMutexW with initial ownership; `existed` tells that another process
  // had made it already (then this process does not own it). 0 on failure.
  virtual MutexHandle CreateOwnedMutex(const std::wstring& name, bool& existed) = 0;
  // WaitForSingleObject up to `timeoutMs`: true when the mutex is now owned
  // (one its owner left behind at its end counts as owned).
  virtual bool WaitForMutex(MutexHandle mutex, uint32_t timeoutMs) = 0;
  // ReleaseMutex (when owned) and CloseHandle.
  virtual void CloseMutex(MutexHandle mutex) = 0;
  // GetModuleFileNameW of the running program; empty on failure.
  virtual std::wstring OwnModulePath() = 0;
  // Starts `program` with `arguments` in `workingFolder` in a normal window:
  // CreateProcessW, or ShellExecuteExW with the "runas" verb when `elevated`.
  // When `wait`, waits for its end and gives its exit code.
  virtual SysError LaunchProgram(const std::wstring& program, const std::wstring& arguments,
                                 const std::wstring& workingFolder, bool elevated, bool wait, uint32_t& exitCode) = 0;
  // Another process runs an executable of the running program's file name.
  virtual bool OtherInstanceRunning() = 0;
};

}  // namespace tovak::platform
