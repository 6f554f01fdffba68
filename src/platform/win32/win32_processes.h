// The running processes through the tool-help snapshot, named mutexes, and
// the Restart Manager, loaded from rstrtmgr.dll at run time so that the
// programs still start where it is missing (before Windows Vista).
#pragma once

#include "platform/processes.h"
#include "platform/win32/win32_api.h"

namespace tovak::platform {

class Win32Processes final : public Processes {
 public:
  Win32Processes();
  ~Win32Processes() override;
  Win32Processes(const Win32Processes&) = delete;
  Win32Processes& operator=(const Win32Processes&) = delete;

  bool Snapshot(bool fullPaths, std::vector<ProcessEntry>& out) override;
  SysError Terminate(uint32_t processId) override;
  uint32_t ConsoleSessionId() override;
  bool OtherInstanceRunning() override;
  MutexHandle CreateOwnedMutex(const std::wstring& name, bool& existed) override;
  bool WaitForMutex(MutexHandle mutex, uint32_t timeoutMs) override;
  void CloseMutex(MutexHandle mutex) override;

  SysError RmStartSession(uint32_t& session, std::wstring& sessionKey) override;
  SysError RmRegisterFiles(uint32_t session, const std::vector<std::wstring>& files) override;
  AffectedList RmGetList(uint32_t session) override;
  SysError RmShutdown(uint32_t session, bool force) override;
  SysError RmEndSession(uint32_t session) override;

 private:
  HMODULE restartManager_ = nullptr;  // kept loaded by SystemLibrary
};

}  // namespace tovak::platform
