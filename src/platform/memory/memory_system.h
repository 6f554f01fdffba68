// The in-memory machine's process and system: a settable Windows version,
// WOW64 with redirection switching that reaches the in-memory file system,
// privileges the process holds or lacks, restarts that are recorded (or
// refused), environment variables, folders, a display and memory, and the
// virtual clock every wait of the machine moves on.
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
  void SetAdministrator(bool member, int elevation) { administrator_ = member, elevation_ = elevation; }
  void SetSpecialFolder(int csidl, const std::wstring& path) { specialFolders_[csidl] = path; }
  // Those of Windows 10 for the user "user" by default; empty: unknown (before Vista).
  void SetKnownFolder(KnownFolderId id, const std::wstring& path) { knownFolders_[id] = path; }
  // What GetWindowsDirectoryW and GetSystemDirectoryW give; empty: their failure.
  void SetWindowsDirectories(const std::wstring& windows, const std::wstring& system) {
    windowsDirectory_ = windows, systemDirectory_ = system;
  }
  // Components: which files have the registration entries, what their entries
  // return (an HRESULT), and the entries run.
  void SetSelfRegistering(const std::wstring& path, int32_t result = 0) { selfRegistering_[ToUpper(path)] = result; }
  struct ComponentCall {
    std::wstring path;
    std::string entry;
  };
  const std::vector<ComponentCall>& ComponentCalls() const { return componentCalls_; }
  // The hardware; a desktop machine of its time by default, with a visual
  // style and DEP for Windows' own programs only (policy 2).
  void SetDisplay(const DisplayInfo& display) { display_ = display; }
  void SetPhysicalMemory(uint64_t total, uint64_t available, bool known = true) {
    memoryTotal_ = total, memoryAvailable_ = available, memoryKnown_ = known;
  }
  void SetThemeActive(bool active) { themeActive_ = active; }
  void SetDepPolicy(int policy) { depPolicy_ = policy; }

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
  bool IsAdministratorsMember() override { return administrator_; }
  int TokenElevation() override { return elevation_; }
  std::wstring SpecialFolder(int csidl) override;
  std::wstring KnownFolder(KnownFolderId id) override;
  std::wstring WindowsDirectory() override { return windowsDirectory_; }
  std::wstring SystemDirectory() override { return systemDirectory_; }
  // Component entries run when the file exists and was made self-registering.
  ComponentEntryRun CallComponentEntry(const std::wstring& path, const std::string& entryName,
                                       uint32_t timeoutMs) override;
  void Sleep(uint32_t milliseconds) override { clock_ += milliseconds; }
  uint64_t TickCount() override { return clock_; }
  DisplayInfo Display() override { return display_; }
  bool PhysicalMemory(uint64_t& total, uint64_t& available) override;
  bool ThemeActive() override { return themeActive_; }
  int DepPolicy() override { return depPolicy_; }

  // The program's own file, as the uninstaller's start-up asks for it.
  void SetOwnModulePath(const std::wstring& path) { ownModulePath_ = path; }
  std::wstring OwnModulePath() override { return ownModulePath_; }

 private:
  std::wstring ownModulePath_;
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
  std::map<std::wstring, int32_t> selfRegistering_;
  std::vector<ComponentCall> componentCalls_;
  DisplayInfo display_{1920, 1080, 32};
  uint64_t memoryTotal_ = 8ull << 30, memoryAvailable_ = 5ull << 30;
  bool memoryKnown_ = true;
  bool themeActive_ = true;
  int depPolicy_ = 2;
};

}  // namespace tovak::platform
