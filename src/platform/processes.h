// The running processes of the machine: who runs what, ending a process,
// named mutexes that keep two processes of ours apart, and the Windows
// Restart Manager, which asks the owners of files to close.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tovak::platform {

struct ProcessEntry {
  std::wstring image;  // the full image path, or the bare executable name
  uint32_t id = 0;
  uint32_t sessionId = 0;  // the terminal-services session (ProcessIdToSessionId); 0 when unknown
};

// One application the Restart Manager says holds a registered file.
struct AffectedApplication {
  uint32_t processId = 0;
  std::wstring appName;
  std::wstring serviceShortName;
  uint32_t applicationType = 0;
  uint32_t status = 0;
  uint32_t sessionId = 0;
  bool restartable = false;
};

struct AffectedList {
  SysError result = 0;  // of RmGetList
  std::vector<AffectedApplication> applications;
  uint32_t rebootReasons = 0;  // RM_REBOOT_REASON bits
};

class Processes {
 public:
  virtual ~Processes() = default;

  // A tool-help walk of the processes. `fullPaths`: each entry's image is its
  // full path (QueryFullProcessImageNameW, or the first module below Vista),
  // and processes whose path cannot be read are left out; otherwise each
  // entry is the executable's file name. False when no snapshot was taken.
  virtual bool Snapshot(bool fullPaths, std::vector<ProcessEntry>& out) = 0;
  // OpenProcess with PROCESS_TERMINATE and TerminateProcess with exit code 0.
  virtual SysError Terminate(uint32_t processId) = 0;
  // WTSGetActiveConsoleSessionId; 0xFFFFFFFF when there is no console session.
  virtual uint32_t ConsoleSessionId() = 0;
  // Another process runs an executable of the running program's file name.
  virtual bool OtherInstanceRunning() = 0;

  using MutexHandle = uint64_t;  // 0: none
  // CreateMutexW with initial ownership; `existed` tells that another process
  // had made it already (then this process does not own it). 0 on failure.
  virtual MutexHandle CreateOwnedMutex(const std::wstring& name, bool& existed) = 0;
  // WaitForSingleObject up to `timeoutMs`: true when the mutex is now owned
  // (one its owner left behind at its end counts as owned).
  virtual bool WaitForMutex(MutexHandle mutex, uint32_t timeoutMs) = 0;
  // ReleaseMutex (when owned) and CloseHandle.
  virtual void CloseMutex(MutexHandle mutex) = 0;

  // The Restart Manager (absent below Vista, or where the library is missing:
  // then StartSession fails). A session is a handle; kNoSession is none.
  static constexpr uint32_t kNoSession = 0xFFFFFFFFu;
  virtual SysError RmStartSession(uint32_t& session, std::wstring& sessionKey) = 0;
  virtual SysError RmRegisterFiles(uint32_t session, const std::vector<std::wstring>& files) = 0;
  virtual AffectedList RmGetList(uint32_t session) = 0;
  // RmShutdown with RmForceShutdown when `force`, else without flags.
  virtual SysError RmShutdown(uint32_t session, bool force) = 0;
  virtual SysError RmEndSession(uint32_t session) = 0;
};

}  // namespace tovak::platform
