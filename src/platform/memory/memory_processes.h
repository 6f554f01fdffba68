// The in-memory machine's processes: programs the tests start (with their
// image paths, sessions and the files they hold), processes whose image path
// cannot be read, ends that fail, named mutexes that other processes may hold,
// and a Restart Manager whose answers the tests script. A process that ends
// lets go of its image and its files.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/text_case.h"
#include "platform/memory/memory_file_system.h"
#include "platform/processes.h"
#include "platform/system.h"

namespace tovak::platform {

struct MemoryProcess {
  std::wstring image;  // full path
  uint32_t id = 0;
  uint32_t sessionId = 1;
  bool imageReadable = true;  // false: a protected process, left out of full-path snapshots
  std::vector<std::wstring> heldFiles;
};

class MemoryProcesses final : public Processes {
 public:
  // Waits for a mutex move the clock of `system` on.
  MemoryProcesses(MemoryFileSystem& files, System& system) : files_(files), system_(system) {}

  // --- setting up and inspecting ---
  // Starts `process`: its image counts as running, its files as held open.
  void Start(const MemoryProcess& process);
  // A process of the console session with a readable image and no files held.
  void Start(const std::wstring& image, uint32_t id) {
    MemoryProcess process;
    process.image = image;
    process.id = id;
    Start(process);
  }
  bool IsRunning(uint32_t id) const { return running_.count(id) > 0; }
  // Ending the process fails with `error` (0: it ends again).
  void RefuseTermination(uint32_t id, SysError error) { refusals_[id] = error; }
  void FailSnapshots(bool fail) { snapshotFails_ = fail; }
  // Every Terminate call, in order (also those that failed).
  const std::vector<uint32_t>& TerminateCalls() const { return terminateCalls_; }
  void SetConsoleSessionId(uint32_t id) { consoleSession_ = id; }
  void SetOtherInstanceRunning(bool running) { otherInstance_ = running; }
  // A mutex that another process holds (until the clock reaches `releasedAt`,
  // or for good) exists already.
  void HoldMutexElsewhere(const std::wstring& name, uint64_t releasedAt = UINT64_MAX) {
    mutexes_[ToUpper(name)] = {true, releasedAt, false};
  }
  bool MutexOwned(const std::wstring& name) const;
  int OpenMutexCount() const { return static_cast<int>(mutexHandles_.size()); }

  // The Restart Manager: missing (StartSession fails with `error`) or present;
  // its affected list and the result of RmShutdown (with 0 the affected
  // processes end). Registered files and shutdown calls are recorded.
  void RemoveRestartManager(SysError error) { rmStartError_ = error; }
  void ScriptAffected(const AffectedList& list) { affected_ = list; }
  void ScriptShutdownResult(SysError result) { shutdownResult_ = result; }
  void FailRegistration(SysError error) { registerError_ = error; }
  int SessionsStarted() const { return sessionsStarted_; }
  int SessionsOpen() const { return static_cast<int>(openSessions_.size()); }
  const std::vector<std::wstring>& RegisteredFiles() const { return registered_; }
  const std::vector<size_t>& RegistrationBatches() const { return batches_; }
  // The force flag of every RmShutdown call.
  const std::vector<bool>& Shutdowns() const { return shutdowns_; }

  // --- Processes ---
  bool Snapshot(bool fullPaths, std::vector<ProcessEntry>& out) override;
  SysError Terminate(uint32_t processId) override;
  uint32_t ConsoleSessionId() override { return consoleSession_; }
  bool OtherInstanceRunning() override { return otherInstance_; }
  MutexHandle CreateOwnedMutex(const std::wstring& name, bool& existed) override;
  bool WaitForMutex(MutexHandle mutex, uint32_t timeoutMs) override;
  void CloseMutex(MutexHandle mutex) override;
  SysError RmStartSession(uint32_t& session, std::wstring& sessionKey) override;
  SysError RmRegisterFiles(uint32_t session, const std::vector<std::wstring>& files) override;
  AffectedList RmGetList(uint32_t session) override;
  SysError RmShutdown(uint32_t session, bool force) override;
  SysError RmEndSession(uint32_t session) override;

 private:
  bool SessionOpen(uint32_t session) const;
  void End(uint32_t id);

  struct MemoryMutex {
    bool heldElsewhere = false;
    uint64_t releasedAt = 0;
    bool ownedHere = false;
  };

  MemoryFileSystem& files_;
  System& system_;
  std::map<std::wstring, MemoryMutex> mutexes_;
  std::map<MutexHandle, std::wstring> mutexHandles_;
  MutexHandle nextMutex_ = 1;
  bool otherInstance_ = false;
  std::map<uint32_t, MemoryProcess> running_;
  std::map<uint32_t, SysError> refusals_;
  std::vector<uint32_t> terminateCalls_;
  bool snapshotFails_ = false;
  uint32_t consoleSession_ = 1;
  SysError rmStartError_ = 0;
  SysError registerError_ = 0;
  AffectedList affected_;
  SysError shutdownResult_ = 0;
  int sessionsStarted_ = 0;
  std::vector<uint32_t> openSessions_;
  std::vector<std::wstring> registered_;
  std::vector<size_t> batches_;
  std::vector<bool> shutdowns_;
};

}  // namespace tovak::platform
