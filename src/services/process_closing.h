// Finding and ending the programs that hold files: a snapshot of the running
// processes, matching their image paths against file paths, ending the
// matches, and the Restart Manager, which asks the owners of registered files
// to close. Both Setup and the uninstaller close programs through this module.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine.h"

namespace tovak {

extern const wchar_t kDebugPrivilege[];  // "SeDebugPrivilege"

struct MatchedProcess {
  uint32_t id = 0;
  std::wstring image;
};

// RmGetList as the callers read it.
enum class AffectedResult { NoneOrFailed = 0, Affected = 1, AffectedRebootNeeded = 2 };
// RmShutdown as the callers read it.
enum class ShutdownResult { Failed = 0, Succeeded = 1, NoAction = 2 };

// The reasons of the RM_REBOOT_REASON bits, in the order of the bits, joined.
std::wstring RebootReasonText(uint32_t reasons);

class ProcessClosing {
 public:
  // `processMessages` lets the windows paint while the caller waits; may be empty.
  ProcessClosing(platform::Machine& machine, std::function<void()> processMessages)
      : machine_(machine), processMessages_(std::move(processMessages)) {}
  ~ProcessClosing() { EndSession(); }
  ProcessClosing(const ProcessClosing&) = delete;
  ProcessClosing& operator=(const ProcessClosing&) = delete;

  // Waits `milliseconds` on the system clock, handling window messages meanwhile.
  void WaitHandlingMessages(uint32_t milliseconds);

  // A full-path snapshot with the debug privilege enabled around it; clears
  // the snapshot and the matched list first. False when none was taken.
  bool TakeSnapshot();
  const std::vector<platform::ProcessEntry>& Snapshot() const { return snapshot_; }

  // Each adds the snapshot entries it matches that are not matched yet, and
  // gives them. A file matches a process whose image is that file; a folder
  // every process whose image lies below it (the folder followed by a
  // backslash, so that a sibling folder whose name merely begins the same
  // stays out); a bare executable name every process of that file name.
  std::vector<MatchedProcess> MatchFile(const std::wstring& path);
  std::vector<MatchedProcess> MatchFolder(const std::wstring& folder);
  std::vector<MatchedProcess> MatchExecutableName(const std::wstring& name);
  const std::vector<MatchedProcess>& Matched() const { return matched_; }
  bool IsMatched(uint32_t id) const;

  // Ends every matched process still in a fresh snapshot, each id once, with
  // the debug privilege enabled around it. True when all of them ended.
  bool TerminateMatched();

  // The Restart Manager. Without a session every later step does nothing.
  bool StartSession();
  bool HasSession() const { return session_ != platform::Processes::kNoSession; }
  // Registers in batches of at most 1000 names; a failure ends the session.
  bool RegisterFiles(const std::vector<std::wstring>& files);
  AffectedResult GetAffected();
  const platform::AffectedList& Affected() const { return affected_; }
  // Only with a session and affected applications; otherwise Failed.
  ShutdownResult Shutdown(bool force);
  void EndSession();

 private:
  template <typename Predicate>
  std::vector<MatchedProcess> MatchWhere(Predicate matches);
  void AdjustDebugPrivilege(bool enable);

  platform::Machine& machine_;
  std::function<void()> processMessages_;
  std::vector<platform::ProcessEntry> snapshot_;
  std::vector<MatchedProcess> matched_;
  uint32_t session_ = platform::Processes::kNoSession;
  platform::AffectedList affected_;
};

}  // namespace tovak
