// The running Windows process and machine behind System. Calls that Windows XP
// lacks are looked up when needed, so the programs load there too.
#pragma once

#include "platform/system.h"

namespace tovak::platform {

class Win32System final : public System {
 public:
  bool GetVersion(WindowsVersion& out) override;
  bool IsWow64Process() override;
  bool Is64BitProcess() override;
  std::wstring SystemWow64Directory() override;
  bool DisableRedirection(uintptr_t& previous) override;
  bool RevertRedirection(uintptr_t previous) override;
  PrivilegeAdjustment AdjustPrivilege(const std::wstring& name, bool enable) override;
  SysError ExitWindows(uint32_t flags, uint32_t reason) override;

  bool GetEnvironmentVariable(const std::wstring& name, std::wstring& value) override;
  std::wstring CommandLine() override;
  std::wstring TempFolder() override;
  std::wstring CurrentDirectory() override;
  bool SetCurrentDirectory(const std::wstring& path) override;
  bool ReadOwnResource(const std::wstring& type, uint16_t id, std::string& bytes) override;
  bool IsAdministratorsMember() override;
  int TokenElevation() override;
  std::wstring SpecialFolder(int csidl) override;
  std::wstring KnownFolder(KnownFolderId id) override;
  std::wstring WindowsDirectory() override;
  std::wstring SystemDirectory() override;
  ComponentEntryRun CallComponentEntry(const std::wstring& path, const std::string& entryName,
                                       uint32_t timeoutMs) override;
  void Sleep(uint32_t milliseconds) override;
  uint64_t TickCount() override;

  DisplayInfo Display() override;
  bool PhysicalMemory(uint64_t& total, uint64_t& available) override;
  bool ThemeActive() override;
  int DepPolicy() override;

  // The program's own file, for the copies the uninstaller starts of itself.
  std::wstring OwnModulePath() override;
};

}  // namespace tovak::platform
