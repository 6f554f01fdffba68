#include "engine/setup/install_run.h"

#include "core/language_text.h"
#include "core/numbered_error.h"
#include "engine/install/uninstall_records.h"

namespace tovak {
namespace {

// Thrown by a step to end the sequence for the user's cancel; `undone` when
// the installed uninstaller has already taken the install away.
struct CancelledByUser {
  bool undone;
};

class RunningFlag {
 public:
  explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~RunningFlag() { flag_ = false; }
  RunningFlag(const RunningFlag&) = delete;
  RunningFlag& operator=(const RunningFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace

InstallRun::InstallRun(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices,
                       InstallLog& log, std::function<void()> step)
    : state_(state),
      machine_(machine),
      services_(services),
      notices_(notices),
      log_(log),
      step_(std::move(step)),
      components_(state, machine, services),
      sequence_(state, machine, services, notices, log, &components_, [this] { Step(); }) {}

InstallRun::~InstallRun() = default;

InstallOutcome InstallRun::Run() {
  RunningFlag running(running_);
  cancelRequested_ = false;
  try {
    sequence_.RunInstall();
  } catch (const CancelledByUser& cancelled) {
    if (!cancelled.undone) {
      WriteCancelLines();
      sequence_.Rollback();
    }
    log_.CloseLog();
    return outcome_ = InstallOutcome::Cancelled;
  } catch (const NumberedError& error) {
    Fail(error.number(), error.description());
    return outcome_ = InstallOutcome::Failed;
  } catch (const FatalCondition& fatal) {
    sequence_.Line(L" - " + (fatal.shortText.empty() ? fatal.text : fatal.shortText));
    log_.CloseLog();
    sequence_.Rollback();
    throw;
  }
  if (sequence_.ChooseOtherFolder()) {
    sequence_.Rollback();
    state_.ExitCode = exit_code::kFilesExist;
    return outcome_ = InstallOutcome::OtherFolder;
  }
  return outcome_ = InstallOutcome::Completed;
}

void InstallRun::Report() {
  FatalCondition ending;
  if (outcome_ == InstallOutcome::Cancelled) {
    ending.text = LanguageText(state_.Language, 72);
    ending.exitCode = exit_code::kCancelled;
  } else if (outcome_ == InstallOutcome::Failed) {
    ending = InstallError(state_.Language);
  } else {
    return;
  }
  ReportFatal(state_, ending, notices_, services_.files, machine_.system.TempFolder());
  if (outcome_ == InstallOutcome::Cancelled) log_.DeleteLog();
}

bool InstallRun::RequestCancel() {
  const CancelMode mode = sequence_.Cancel();
  if (!running_ || mode == CancelMode::Ignored || mode == CancelMode::Complete) return false;
  cancelRequested_ = true;
  return true;
}

// The front's step first (the user's click arrives there), then the cancel it
// may have asked for, carried out between two pieces of the install.
void InstallRun::Step() {
  if (step_) step_();
  if (!cancelRequested_) return;
  cancelRequested_ = false;
  switch (sequence_.Cancel()) {
    case CancelMode::ByRollback:
      throw CancelledByUser{false};
    case CancelMode::ByUninstaller:
      CancelByUninstaller();
      return;
    case CancelMode::Ignored:
    case CancelMode::Complete:
      return;
  }
}

// The uninstaller takes away what the install has recorded; only once it
// ran does the log go, so that a cancel that could not be carried out keeps
// its log, and the install goes on.
void InstallRun::CancelByUninstaller() {
  if (!OwnUninstallerThere()) {
    sequence_.Line(L" - The install cannot be cancelled now: its uninstaller or uninstall file is missing");
    return;
  }
  WriteCancelLines();
  log_.CloseLog();
  if (!RunOwnUninstaller()) return;
  throw CancelledByUser{true};
}

void InstallRun::WriteCancelLines() {
  log_.WriteLogLine(L"**USER CANCELLED INSTALLATION!**");
  log_.WriteLogLine(L"");
  log_.WriteLogLine(L"**INSTALL FAILED!**");
}

// The critical error in the log, the install undone.
void InstallRun::Fail(int32_t number, const std::wstring& description) {
  if (log_.IsOpen()) {
    log_.WriteCriticalError(number, description);
    log_.CloseLog();
  }
  sequence_.Rollback();
}

bool InstallRun::OwnUninstallerThere() const {
  return !state_.UninstallerName.empty() &&
         services_.files.FileExists(state_.InstallFolder + L"\\" + state_.UninstallerName) &&
         services_.files.FileExists(UninstallFilePath(state_));
}

bool InstallRun::RunOwnUninstaller() {
  if (!OwnUninstallerThere()) return false;
  LaunchRequest request;
  request.program = state_.InstallFolder + L"\\" + state_.UninstallerName;
  request.arguments = L"\"" + UninstallFilePath(state_) + L"\" /AUTO";
  request.wait = true;
  return services_.launcher.Launch(request).started;
}

}  // namespace tovak
