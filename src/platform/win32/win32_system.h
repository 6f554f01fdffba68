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
  int SystemLanguageId() override;
  bool IsAdministratorsMember() override;
  int TokenElevation() override;
  std::wstring SpecialFolder(int csidl) override;
  std::wstring KnownFolder(KnownFolderId id) override;
  std::wstring WindowsDirectory() override;
  std::wstring SystemDirectory() override;
  LocalTime LocalNow() override;
  SysError StartProgram(const std::wstring& program, const std::wstring& arguments, bool wait) override;
  SysError RunHiddenAndWait(const std::wstring& program, const std::wstring& arguments, uint32_t& exitCode) override;
  bool CallComponentEntry(const std::wstring& path, const std::string& entryName, uint32_t timeoutMs) override;
  bool FontResourceDescription(const std::wstring& path, std::wstring& description) override;
  int AddFontFile(const std::wstring& path) override;
  bool SetRestorePoint(uint32_t eventType, const std::wstring& description, int64_t& sequence) override;
  bool RemoveRestorePoint(int64_t sequence) override;
  void NotifyAssociationsChanged() override;
  void Sleep(uint32_t milliseconds) override;
  uint64_t TickCount() override;

  bool AnsiToWide(int codePage, const std::string& bytes, std::wstring& text) override;
  bool WideToAnsi(int codePage, const std::wstring& text, std::string& bytes, bool& lossless) override;
  DisplayInfo Display() override;
  bool PhysicalMemory(uint64_t& total, uint64_t& available) override;
  std::wstring NowText() override;
  std::wstring DecimalSeparator() override;

  // Fonts the uninstaller takes away again.
  bool RemoveFontFile(const std::wstring& path) override;

  // The uninstaller's start-up (win32_own_process.cpp).
  MutexHandle CreateOwnedMutex(const std::wstring& name, bool& existed) override;
  bool WaitForMutex(MutexHandle mutex, uint32_t timeoutMs) override;
  void CloseMutex(MutexHandle mutex) override;
  std::wstring OwnModulePath() override;
  SysError LaunchProgram(const std::wstring& program, const std::wstring& arguments, const std::wstring& workingFolder,
                         bool elevated, bool wait, uint32_t& exitCode) override;
  bool OtherInstanceRunning() override;
};

}  // namespace tovak::platform
