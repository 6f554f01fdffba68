#include "platform/memory/memory_processes.h"

#include <algorithm>

namespace tovak::platform {

namespace {

constexpr SysError kErrorInvalidHandle = 6;

std::wstring FileNameOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

void MemoryProcesses::Start(const MemoryProcess& process) {
  running_[process.id] = process;
  if (files_.Exists(process.image)) files_.MarkRunning(process.image);
  for (const std::wstring& held : process.heldFiles)
    if (files_.Exists(held)) files_.HoldOpen(held);
}

void MemoryProcesses::End(uint32_t id) {
  auto it = running_.find(id);
  if (it == running_.end()) return;
  const MemoryProcess process = it->second;
  running_.erase(it);
  for (const auto& [otherId, other] : running_)
    if (other.image == process.image) return;  // another instance still runs it
  if (files_.Exists(process.image)) files_.MarkRunning(process.image, false);
  for (const std::wstring& held : process.heldFiles)
    if (files_.Exists(held)) files_.HoldOpen(held, false);
}

bool MemoryProcesses::Snapshot(bool fullPaths, std::vector<ProcessEntry>& out) {
  out.clear();
  if (snapshotFails_) return false;
  for (const auto& [id, process] : running_) {
    if (fullPaths && !process.imageReadable) continue;
    out.push_back({fullPaths ? process.image : FileNameOf(process.image), id, process.sessionId});
  }
  return true;
}

SysError MemoryProcesses::Terminate(uint32_t processId) {
  terminateCalls_.push_back(processId);
  auto refusal = refusals_.find(processId);
  if (refusal != refusals_.end() && refusal->second != kOk) return refusal->second;
  if (!running_.count(processId)) return kErrorInvalidParameter;
  End(processId);
  return kOk;
}

bool MemoryProcesses::SessionOpen(uint32_t session) const {
  return std::find(openSessions_.begin(), openSessions_.end(), session) != openSessions_.end();
}

SysError MemoryProcesses::RmStartSession(uint32_t& session, std::wstring& sessionKey) {
  session = kNoSession;
  if (rmStartError_ != kOk) return rmStartError_;
  session = static_cast<uint32_t>(++sessionsStarted_);
  sessionKey = L"session-" + std::to_wstring(session);
  openSessions_.push_back(session);
  return kOk;
}

SysError MemoryProcesses::RmRegisterFiles(uint32_t session, const std::vector<std::wstring>& files) {
  if (!SessionOpen(session)) return kErrorInvalidHandle;
  if (registerError_ != kOk) return registerError_;
  batches_.push_back(files.size());
  registered_.insert(registered_.end(), files.begin(), files.end());
  return kOk;
}

AffectedList MemoryProcesses::RmGetList(uint32_t session) {
  if (!SessionOpen(session)) return {kErrorInvalidHandle, {}, 0};
  return affected_;
}

SysError MemoryProcesses::RmShutdown(uint32_t session, bool force) {
  if (!SessionOpen(session)) return kErrorInvalidHandle;
  shutdowns_.push_back(force);
  if (shutdownResult_ == kOk)
    for (const AffectedApplication& app : affected_.applications) End(app.processId);
  return shutdownResult_;
}

SysError MemoryProcesses::RmEndSession(uint32_t session) {
  auto it = std::find(openSessions_.begin(), openSessions_.end(), session);
  if (it == openSessions_.end()) return kErrorInvalidHandle;
  openSessions_.erase(it);
  return kOk;
}

// ---- mutexes ----

bool MemoryProcesses::MutexOwned(const std::wstring& name) const {
  auto it = mutexes_.find(ToUpper(name));
  return it != mutexes_.end() && it->second.ownedHere;
}

Processes::MutexHandle MemoryProcesses::CreateOwnedMutex(const std::wstring& name, bool& existed) {
  MemoryMutex& mutex = mutexes_[ToUpper(name)];
  existed = mutex.heldElsewhere || mutex.ownedHere;
  if (!existed) mutex.ownedHere = true;
  mutexHandles_[nextMutex_] = ToUpper(name);
  return nextMutex_++;
}

bool MemoryProcesses::WaitForMutex(MutexHandle handle, uint32_t timeoutMs) {
  auto it = mutexHandles_.find(handle);
  if (it == mutexHandles_.end()) return false;
  MemoryMutex& mutex = mutexes_[it->second];
  const uint64_t now = system_.TickCount();
  if (mutex.heldElsewhere && mutex.releasedAt > now) {
    system_.Sleep(static_cast<uint32_t>(std::min<uint64_t>(timeoutMs, mutex.releasedAt - now)));
    if (mutex.releasedAt > system_.TickCount()) return false;
  }
  mutex.heldElsewhere = false;
  mutex.ownedHere = true;
  return true;
}

void MemoryProcesses::CloseMutex(MutexHandle handle) {
  auto it = mutexHandles_.find(handle);
  if (it == mutexHandles_.end()) return;
  mutexes_[it->second].ownedHere = false;
  mutexHandles_.erase(it);
}

}  // namespace tovak::platform
