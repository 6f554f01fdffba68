// The in-memory machine's processes: programs the tests start (with their
// image paths, sessions and the files they hold), processes whose image path
// cannot be read, ends that fail, and a Restart Manager whose answers the
// tests script. A process that ends lets go of its image and its files.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/memory/memory_file_system.h"
#include "platform/processes.h"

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
  explicit MemoryProcesses(MemoryFileSystem& files) : files_(files) {}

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
  SysError RmStartSession(uint32_t& session, std::wstring& sessionKey) override;
  SysError RmRegisterFiles(uint32_t session, const std::vector<std::wstring>& files) override;
  AffectedList RmGetList(uint32_t session) override;
  SysError RmShutdown(uint32_t session, bool force) override;
  SysError RmEndSession(uint32_t session) override;

 private:
  bool SessionOpen(uint32_t session) const;
  void End(uint32_t id);

  MemoryFileSystem& files_;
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
