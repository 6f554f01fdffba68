// The in-memory machine's process and system: a settable Windows version,
// WOW64 with redirection switching that reaches the in-memory file system,
// privileges the process holds or lacks, restarts that are recorded (or
// refused), environment, a virtual clock, and Windows-1252 as the ANSI code page.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/text_case.h"
#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_processes.h"
#include "platform/memory/memory_registry.h"
#include "platform/system.h"

namespace tovak::platform {

struct RestartRequest {
  uint32_t flags;
  uint32_t reason;
};

class MemorySystem final : public System {
 public:
  MemorySystem(MemoryFileSystem& files, MemoryRegistry& registry);

  // --- setting up and inspecting ---
  void SetVersion(const WindowsVersion& v, bool available = true) { version_ = v, versionAvailable_ = available; }
  // Windows and the process, passed on to the file system's redirection and
  // the registry's views; SetWow64 chooses between 32-bit Windows and a
  // 32-bit process on 64-bit Windows.
  void SetBitness(MachineBitness bitness);
  void SetWow64(bool wow64);
  void SetPrivilegeHeld(const std::wstring& name, bool held);
  bool PrivilegeEnabled(const std::wstring& name) const { return enabled_.count(name) > 0; }
  void RefuseRestart(SysError error) { restartRefusal_ = error; }
  const std::vector<RestartRequest>& Restarts() const { return restarts_; }
  void SetEnvironment(const std::wstring& name, const std::wstring& value) { environment_[name] = value; }
  void SetCommandLine(const std::wstring& text) { commandLine_ = text; }
  void SetResource(const std::wstring& type, uint16_t id, const std::string& bytes) { resources_[{ToUpper(type), id}] = bytes; }
  bool RedirectionDisabled() const { return redirectionDisabled_; }
  void SetLanguageId(int id) { languageId_ = id; }
  void SetAdministrator(bool member, int elevation) { administrator_ = member, elevation_ = elevation; }
  void SetSpecialFolder(int csidl, const std::wstring& path) { specialFolders_[csidl] = path; }
  // Those of Windows 10 for the user "user" by default; empty: unknown (before Vista).
  void SetKnownFolder(KnownFolderId id, const std::wstring& path) { knownFolders_[id] = path; }
  // What GetWindowsDirectoryW and GetSystemDirectoryW give; empty: their failure.
  void SetWindowsDirectories(const std::wstring& windows, const std::wstring& system) {
    windowsDirectory_ = windows, systemDirectory_ = system;
  }
  void SetLocalNow(const LocalTime& now) { localNow_ = now; }
  struct StartedProgram {
    std::wstring program, arguments;
    bool waited;
  };
  const std::vector<StartedProgram>& StartedPrograms() const { return started_; }
  void SetExitCode(const std::wstring& program, uint32_t code) { exitCodes_[ToUpper(program)] = code; }
  // Components: which files have the registration entries, and the entries run.
  void SetSelfRegistering(const std::wstring& path) { selfRegistering_.insert(ToUpper(path)); }
  struct ComponentCall {
    std::wstring path;
    std::string entry;
  };
  const std::vector<ComponentCall>& ComponentCalls() const { return componentCalls_; }
  // Fonts: a file that holds `fonts` fonts described as `description`;
  // GetFontResourceInfoW can be made to fail for every file, as under Wine.
  void SetFontFile(const std::wstring& path, const std::wstring& description, int fonts) {
    fontFiles_[ToUpper(path)] = {description, fonts};
  }
  void SetFontInfoAvailable(bool available) { fontInfoAvailable_ = available; }
  bool FontLoaded(const std::wstring& path) const { return loadedFonts_.count(ToUpper(path)) > 0; }
  // System Restore: available or not; the calls made, as "begin <description>",
  // "end <sequence>", "remove <sequence>"; the shell's association notices.
  void SetRestoreAvailable(bool available) { restoreAvailable_ = available; }
  const std::vector<std::wstring>& RestoreCalls() const { return restoreCalls_; }
  int AssociationNotices() const { return associationNotices_; }
  // The hardware and the locale; a desktop machine of its time by default.
  void SetDisplay(const DisplayInfo& display) { display_ = display; }
  void SetPhysicalMemory(uint64_t total, uint64_t available, bool known = true) {
    memoryTotal_ = total, memoryAvailable_ = available, memoryKnown_ = known;
  }
  void SetNowText(const std::wstring& text) { now_ = text; }
  void SetDecimalSeparator(const std::wstring& separator) { decimalSeparator_ = separator; }

  // --- System ---
  bool GetVersion(WindowsVersion& out) override;
  bool IsWow64Process() override { return wow64_; }
  bool Is64BitProcess() override { return bitness_ == MachineBitness::Windows64Process64; }
  std::wstring SystemWow64Directory() override;
  bool DisableRedirection(uintptr_t& previous) override;
  bool RevertRedirection(uintptr_t previous) override;
  PrivilegeAdjustment AdjustPrivilege(const std::wstring& name, bool enable) override;
  SysError ExitWindows(uint32_t flags, uint32_t reason) override;
  bool GetEnvironmentVariable(const std::wstring& name, std::wstring& value) override;
  std::wstring CommandLine() override { return commandLine_; }
  std::wstring TempFolder() override;
  std::wstring CurrentDirectory() override { return currentDirectory_; }
  bool SetCurrentDirectory(const std::wstring& path) override;
  bool ReadOwnResource(const std::wstring& type, uint16_t id, std::string& bytes) override;
  int SystemLanguageId() override { return languageId_; }
  bool IsAdministratorsMember() override { return administrator_; }
  int TokenElevation() override { return elevation_; }
  std::wstring SpecialFolder(int csidl) override;
  std::wstring KnownFolder(KnownFolderId id) override;
  std::wstring WindowsDirectory() override { return windowsDirectory_; }
  std::wstring SystemDirectory() override { return systemDirectory_; }
  LocalTime LocalNow() override { return localNow_; }
  // Records the start; a program that is not in the file system gives error 2.
  SysError StartProgram(const std::wstring& program, const std::wstring& arguments, bool wait) override;
  // Programs give the exit code set for them (0 by default); component
  // entries run when the file exists and was made self-registering; a font
  // file is known to the system once added.
  SysError RunHiddenAndWait(const std::wstring& program, const std::wstring& arguments, uint32_t& exitCode) override;
  bool CallComponentEntry(const std::wstring& path, const std::string& entryName, uint32_t timeoutMs) override;
  bool FontResourceDescription(const std::wstring& path, std::wstring& description) override;
  int AddFontFile(const std::wstring& path) override;
  void Sleep(uint32_t milliseconds) override { clock_ += milliseconds; }
  bool SetRestorePoint(uint32_t eventType, const std::wstring& description, int64_t& sequence) override;
  bool RemoveRestorePoint(int64_t sequence) override;
  void NotifyAssociationsChanged() override { ++associationNotices_; }
  uint64_t TickCount() override { return clock_; }
  bool AnsiToWide(int codePage, const std::string& bytes, std::wstring& text) override;
  bool WideToAnsi(int codePage, const std::wstring& text, std::string& bytes, bool& lossless) override;
  DisplayInfo Display() override { return display_; }
  bool PhysicalMemory(uint64_t& total, uint64_t& available) override;
  std::wstring NowText() override { return now_; }
  std::wstring DecimalSeparator() override { return decimalSeparator_; }

  // Fonts the uninstaller takes away again: a loaded font is unloaded.
  bool RemoveFontFile(const std::wstring& path) override { return loadedFonts_.erase(ToUpper(path)) > 0; }

  // The uninstaller's start-up. A mutex that another process holds (until the
  // virtual clock reaches `releasedAt`, or for good) exists already; waits
  // advance the clock. Programs launched are recorded and give the exit code
  // set for them (SetExitCode).
  void HoldMutexElsewhere(const std::wstring& name, uint64_t releasedAt = UINT64_MAX) {
    mutexes_[ToUpper(name)] = {true, releasedAt, false};
  }
  bool MutexOwned(const std::wstring& name) const;
  int OpenMutexCount() const { return static_cast<int>(mutexHandles_.size()); }
  void SetOwnModulePath(const std::wstring& path) { ownModulePath_ = path; }
  void SetOtherInstanceRunning(bool running) { otherInstance_ = running; }
  struct LaunchedProgram {
    std::wstring program, arguments, workingFolder;
    bool elevated, waited;
  };
  const std::vector<LaunchedProgram>& LaunchedPrograms() const { return launched_; }
  // The exit code of a launched program without one of its own.
  void SetLaunchExitCode(uint32_t code) { launchExitCode_ = code; }
  MutexHandle CreateOwnedMutex(const std::wstring& name, bool& existed) override;
  bool WaitForMutex(MutexHandle mutex, uint32_t timeoutMs) override;
  void CloseMutex(MutexHandle mutex) override;
  std::wstring OwnModulePath() override { return ownModulePath_; }
  SysError LaunchProgram(const std::wstring& program, const std::wstring& arguments, const std::wstring& workingFolder,
                         bool elevated, bool wait, uint32_t& exitCode) override;
  bool OtherInstanceRunning() override { return otherInstance_; }

 private:
  struct MemoryMutex {
    bool heldElsewhere = false;
    uint64_t releasedAt = 0;
    bool ownedHere = false;
  };
  std::map<std::wstring, MemoryMutex> mutexes_;
  std::map<MutexHandle, std::wstring> mutexHandles_;
  MutexHandle nextMutex_ = 1;
  std::wstring ownModulePath_;
  bool otherInstance_ = false;
  std::vector<LaunchedProgram> launched_;
  uint32_t launchExitCode_ = 0;
  MemoryFileSystem& files_;
  MemoryRegistry& registry_;
  MachineBitness bitness_ = MachineBitness::Windows32;
  WindowsVersion version_;
  bool versionAvailable_ = true;
  bool wow64_ = false;
  bool redirectionDisabled_ = false;
  std::set<std::wstring> held_;
  std::set<std::wstring> enabled_;
  SysError restartRefusal_ = 0;
  std::vector<RestartRequest> restarts_;
  std::map<std::wstring, std::wstring> environment_;
  std::wstring commandLine_ = L"\"C:\\Setup.exe\"";
  uint64_t clock_ = 1000;
  std::wstring currentDirectory_ = L"C:\\";
  std::map<std::pair<std::wstring, uint16_t>, std::string> resources_;
  int languageId_ = 0x409;  // English (United States)
  bool administrator_ = true;
  int elevation_ = 1;
  std::map<int, std::wstring> specialFolders_;
  std::map<KnownFolderId, std::wstring> knownFolders_ = {
      {KnownFolderId::Downloads, L"C:\\Users\\user\\Downloads"},
      {KnownFolderId::SavedGames, L"C:\\Users\\user\\Saved Games"},
      {KnownFolderId::Contacts, L"C:\\Users\\user\\Contacts"},
      {KnownFolderId::Links, L"C:\\Users\\user\\Links"},
      {KnownFolderId::Searches, L"C:\\Users\\user\\Searches"},
      {KnownFolderId::UserProfiles, L"C:\\Users"},
      {KnownFolderId::Public, L"C:\\Users\\Public"},
      {KnownFolderId::PublicDownloads, L"C:\\Users\\Public\\Downloads"},
      {KnownFolderId::LocalAppDataLow, L"C:\\Users\\user\\AppData\\LocalLow"},
  };
  std::wstring windowsDirectory_ = L"C:\\Windows", systemDirectory_ = L"C:\\Windows\\system32";
  LocalTime localNow_{2024, 3, 14, 9, 26, 53};
  std::vector<StartedProgram> started_;
  std::map<std::wstring, uint32_t> exitCodes_;
  std::set<std::wstring> selfRegistering_;
  std::vector<ComponentCall> componentCalls_;
  std::map<std::wstring, std::pair<std::wstring, int>> fontFiles_;
  std::set<std::wstring> loadedFonts_;
  bool fontInfoAvailable_ = true;
  bool restoreAvailable_ = true;
  std::vector<std::wstring> restoreCalls_;
  int64_t lastRestoreSequence_ = 40;
  int associationNotices_ = 0;
  DisplayInfo display_{1920, 1080, 32};
  uint64_t memoryTotal_ = 8ull << 30, memoryAvailable_ = 5ull << 30;
  bool memoryKnown_ = true;
  std::wstring now_ = L"3/14/2024 9:26:53 AM";
  std::wstring decimalSeparator_ = L".";
};

}  // namespace tovak::platform
