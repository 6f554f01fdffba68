/*
 * Collects processes to close and closes them two ways: matching the stored snapshot by file,
 * folder or executable name and terminating the matches, or a Restart Manager session.
 * TakeSnapshot clears the matched list, so each snapshot starts matching afresh. The session calls
 * run as StartSession, RegisterFiles, GetAffected, Shutdown, and each first checks the session.
 * Shutdown needs the list that GetAffected fills.
 */
#include "services/process_closing.h"

#include <algorithm>

#include "core/paths.h"
#include "core/text_case.h"

namespace tovak {

const wchar_t kDebugPrivilege[] = L"SeDebugPrivilege";

namespace {

constexpr std::size_t kRegistrationBatch = 1000;
constexpr uint32_t kWaitStepMs = 50;
constexpr platform::SysError kErrorMoreData = 234, kErrorFailNoAction = 350;

bool HasFolderPart(const std::wstring& image) { return image.find(L'\\') != std::wstring::npos; }

}  // namespace

// Appends the texts of set bits 0 to 4 with no separator; higher bits are ignored and 0 gives an
// empty string, e.g. 0x3 gives the rights text directly followed by the session text.
std::wstring RebootReasonText(uint32_t reasons) {
  static const wchar_t* const kReasons[] = {
      L"Permission Denied/Insufficient user rights.",
      L"One or more processes are running in another session.",
      L"One or more processes are critical processes and cannot be stopped.",
      L"One or more services are critical services and cannot be stopped.",
      L"The current process (self) must be shutdown.",
  };
  std::wstring text;
  for (uint32_t bit = 0; bit < 5; ++bit)
    if (reasons & (1u << bit)) text += kReasons[bit];
  return text;
}

void ProcessClosing::WaitHandlingMessages(uint32_t milliseconds) {
  // The end is fixed once, so the wait may overrun by up to one 50 ms sleep, and 0 returns without
  // handling messages.
  const uint64_t end = machine_.system.TickCount() + milliseconds;
  while (machine_.system.TickCount() < end) {
    if (processMessages_) processMessages_();
    machine_.system.Sleep(kWaitStepMs);
  }
}

void ProcessClosing::AdjustDebugPrivilege(bool enable) { machine_.system.AdjustPrivilege(kDebugPrivilege, enable); }

bool ProcessClosing::TakeSnapshot() {
  snapshot_.clear();
  matched_.clear();
  AdjustDebugPrivilege(true);
  const bool taken = machine_.processes.Snapshot(true, snapshot_);
  AdjustDebugPrivilege(false);
  return taken;
}

bool ProcessClosing::IsMatched(uint32_t id) const {
  return std::any_of(matched_.begin(), matched_.end(), [id](const MatchedProcess& p) { return p.id == id; });
}

template <typename Predicate>
std::vector<MatchedProcess> ProcessClosing::MatchWhere(Predicate matches) {
  std::vector<MatchedProcess> added;
  for (const platform::ProcessEntry& entry : snapshot_) {
    // An id already matched is skipped, so calling several matchers in turn never adds a process
    // twice; `added` holds only this call's new entries.
    if (IsMatched(entry.id) || !matches(entry.image)) continue;
    matched_.push_back({entry.id, entry.image});
    added.push_back(matched_.back());
  }
  return added;
}

std::vector<MatchedProcess> ProcessClosing::MatchFile(const std::wstring& path) {
  return MatchWhere([&](const std::wstring& image) { return EqualsNoCase(image, path); });
}

std::vector<MatchedProcess> ProcessClosing::MatchFolder(const std::wstring& folder) {
  // E.g. "C:\App\" becomes "C:\APP\", which matches "C:\App\x.exe" but not "C:\AppData\x.exe"; the
  // test is find, so the folder may appear anywhere in the image path.
  const std::wstring below = ToUpper(StripTrailingBackslash(folder)) + L"\\";
  return MatchWhere([&](const std::wstring& image) { return ToUpper(image).find(below) != std::wstring::npos; });
}

std::vector<MatchedProcess> ProcessClosing::MatchExecutableName(const std::wstring& name) {
  return MatchWhere([&](const std::wstring& image) {
    // An image without a backslash is compared whole, any other by its file name only.
    return EqualsNoCase(HasFolderPart(image) ? SplitFolderAndName(image).name : image, name);
  });
}

bool ProcessClosing::TerminateMatched() {
  AdjustDebugPrivilege(true);
  std::vector<platform::ProcessEntry> fresh;
  // A failed fresh snapshot already makes the result false; matched processes absent from the
  // snapshot are skipped and not counted as failures.
  bool allEnded = machine_.processes.Snapshot(true, fresh);
  for (const MatchedProcess& process : matched_) {
    const bool stillRuns = std::any_of(fresh.begin(), fresh.end(),
                                       [&](const platform::ProcessEntry& e) { return e.id == process.id; });
    if (stillRuns && machine_.processes.Terminate(process.id) != platform::kOk) allEnded = false;
  }
  AdjustDebugPrivilege(false);
  return allEnded;
}

bool ProcessClosing::StartSession() {
  EndSession();
  std::wstring key;
  uint32_t session = platform::Processes::kNoSession;
  if (machine_.processes.RmStartSession(session, key) == platform::kOk) session_ = session;
  return HasSession();
}

bool ProcessClosing::RegisterFiles(const std::vector<std::wstring>& files) {
  // The condition rechecks the session, so once a failed batch ends it no further batch is sent;
  // e.g. 2500 files go as 1000, 1000 and 500.
  for (std::size_t start = 0; HasSession() && start < files.size(); start += kRegistrationBatch) {
    const auto first = files.begin() + static_cast<std::ptrdiff_t>(start);
    const auto last = files.begin() + static_cast<std::ptrdiff_t>(std::min(files.size(), start + kRegistrationBatch));
    if (machine_.processes.RmRegisterFiles(session_, std::vector<std::wstring>(first, last)) != platform::kOk)
      EndSession();
  }
  return HasSession();
}

AffectedResult ProcessClosing::GetAffected() {
  affected_ = platform::AffectedList();
  if (!HasSession()) return AffectedResult::NoneOrFailed;
  affected_ = machine_.processes.RmGetList(session_);
  // The more-data error still counts as a listing, with whatever applications came back.
  const bool listed = affected_.result == platform::kOk || affected_.result == kErrorMoreData;
  if (!listed || affected_.applications.empty()) return AffectedResult::NoneOrFailed;
  return affected_.rebootReasons != 0 ? AffectedResult::AffectedRebootNeeded : AffectedResult::Affected;
}

ShutdownResult ProcessClosing::Shutdown(bool force) {
  if (!HasSession() || affected_.applications.empty()) return ShutdownResult::Failed;
  const platform::SysError result = machine_.processes.RmShutdown(session_, force);
  if (result == platform::kOk) return ShutdownResult::Succeeded;
  return result == kErrorFailNoAction ? ShutdownResult::NoAction : ShutdownResult::Failed;
}

// The handle is given up even when ending fails: no later step may use it.
void ProcessClosing::EndSession() {
  if (HasSession()) machine_.processes.RmEndSession(session_);
  session_ = platform::Processes::kNoSession;
}

}  // namespace tovak
