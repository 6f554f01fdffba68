/*
 * Finds running processes that would block the install and closes them. Run takes a process
 * snapshot and logs it, opens a Restart Manager session on Windows 6 and later in modes 1 and 2,
 * checks every install and upgrade target, the install folder and a patch's listed programs,
 * registers existing targets with the session, then asks the session which applications it
 * reports. If anything is found, a mode below 1 only logs a warning; otherwise a silent run or a
 * yes answer leads to Close, which shuts down through the Restart Manager, terminates matched
 * processes with one retry, and waits. ProcessClosing holds the snapshot, matches and session that
 * every step shares.
 */
#include "engine/install/install_process_closing.h"

#include "core/language_text.h"
#include "core/text_case.h"
#include "core/text_helpers.h"
#include "services/process_closing.h"

namespace tovak {

const wchar_t kProcessesNotEndedText[] =
    L"One or more of the processes that needed to be closed for install to be successful, couldn't be ended. It is "
    L"recommended that you manually close all of your non-Setup-related open programs before clicking OK.";

namespace {

// Waits in milliseconds: 6 s after terminating processes, 3 s after a successful Restart Manager
// shutdown, 1 s between two termination attempts.
constexpr uint32_t kWaitAfterEndingMs = 6000, kWaitAfterRestartManagerMs = 3000, kWaitBeforeRetryMs = 1000;

const wchar_t kRebootWarning[] =
    L" - WARNING: It has been determined that one or more of the processes to be closed cannot be closed now and "
    L"might require a reboot. The reasons given for this are as follows: ";
const wchar_t kDeveloperChoiceWarning[] =
    L" - WARNING: Due to developer choice, any conflicting processes as listed above will NOT be closed. This may "
    L"greatly increase the chance of a reboot being required and/or errors occuring during install.";

bool IsPatch(const InstallerState& state) { return state.OriginalType == ProgramType::Patch; }
bool IsExecutable(const std::wstring& path) { return EndsWithNoCase(path, L".EXE"); }

class InstallProcessClosing {
 public:
  InstallProcessClosing(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices,
                        InstallLog& log)
      : state_(state),
        machine_(machine),
        services_(services),
        notices_(notices),
        log_(log),
        closing_(machine, [&notices] { notices.ProcessMessages(); }) {}

  void Run();

 private:
  void Line(const std::wstring& text) { log_.Line(text); }
  void ListProcesses(const wchar_t* begin, const wchar_t* end);
  bool UsesRestartManager() const;
  void CheckTargets();
  void CheckFile(const std::wstring& target);
  void CheckPatchPrograms();
  void LogMatches(const std::vector<MatchedProcess>& matches);
  bool RestartManagerFoundPrograms();
  void Close(bool restartManagerFoundPrograms);
  bool EndMatched();
  void ReportNotEnded();

  InstallerState& state_;
  platform::Machine& machine_;
  Services& services_;
  SetupNotices& notices_;
  InstallLog& log_;
  ProcessClosing closing_;
  // Existing targets collected by CheckFile, handed to the session in one RegisterFiles call after
  // all checks.
  std::vector<std::wstring> registrations_;
};

void InstallProcessClosing::Run() {
  Line(L" - Get the running processes");
  Line(L" - ProcessCloseMode is " + std::to_wstring(state_.PROCESSCLOSEMODE));
  closing_.TakeSnapshot();
  ListProcesses(L" - **BEGIN LISTING RUNNING PROCESSES**", L" - **END LISTING RUNNING PROCESSES**");
  // The session must start before CheckTargets, since CheckFile collects registrations only while
  // a session exists.
  if (UsesRestartManager()) closing_.StartSession();
  CheckTargets();
  closing_.RegisterFiles(registrations_);
  const bool restartManagerFoundPrograms = RestartManagerFoundPrograms();
  // Nothing matched and the Restart Manager reported nothing: no question is asked.
  if (closing_.Matched().empty() && !restartManagerFoundPrograms) {
    Line(L" - No problematic currently running processes found.");
    return;
  }
  // Mode 0 or below only logs the warning; nothing is closed.
  if (state_.PROCESSCLOSEMODE < 1) return Line(kDeveloperChoiceWarning);
  // A silent run closes without asking; a "no" answer leaves every process running with no further
  // log line.
  if (state_.uiMode == UiMode::Silent || notices_.AskClosePrograms(CloseProgramsQuestionFor(state_)))
    Close(restartManagerFoundPrograms);
}

// Each process as its image path, "    ProcID:" and its id.
void InstallProcessClosing::ListProcesses(const wchar_t* begin, const wchar_t* end) {
  Line(begin);
  for (const platform::ProcessEntry& entry : closing_.Snapshot())
    log_.WriteLogLine(entry.image + L"    ProcID:" + std::to_wstring(entry.id));
  Line(end);
}

bool InstallProcessClosing::UsesRestartManager() const {
  // E.g. Windows 6.1 in mode 2 opens a session; Windows 5.1, or mode 3, relies on snapshot
  // matching alone.
  return services_.os.Version().major >= 6 && (state_.PROCESSCLOSEMODE == 1 || state_.PROCESSCLOSEMODE == 2);
}

void InstallProcessClosing::CheckTargets() {
  Line(L" - Check to see if any files specified in the target install paths are running");
  for (const InstallFileItem& item : state_.InstallFileItems) CheckFile(item.TargetPath);
  if (!state_.UpgradeFileItems.empty()) {
    Line(L" - Check to see if any files specified in the upgradefiles target paths are running");
    for (const UpgradeFileItem& item : state_.UpgradeFileItems) CheckFile(item.TargetPath);
  }
  if (state_.PROCESSCLOSEALL && !state_.InstallFolder.empty()) {
    Line(L" - Check for any running programs in/under the install folder");
    LogMatches(closing_.MatchFolder(state_.InstallFolder));
  }
  if (IsPatch(state_) && !TrimBlanks(state_.UPDATECLOSEPROCESS).empty()) CheckPatchPrograms();
}

// An existing target is registered with the Restart Manager (in mode 2 only
// when it is not a program); a target program is looked for among the processes.
void InstallProcessClosing::CheckFile(const std::wstring& target) {
  if (target.empty()) return;
  const bool executable = IsExecutable(target);
  // Mode 1 registers every existing target; other modes register only non-programs. In mode 2,
  // "app.exe" is matched but not registered, while "lib.dll" is registered and never matched.
  const bool registered = state_.PROCESSCLOSEMODE == 1 || !executable;
  if (closing_.HasSession() && registered && services_.files.FileExists(target)) registrations_.push_back(target);
  if (executable) LogMatches(closing_.MatchFile(target));
}

void InstallProcessClosing::CheckPatchPrograms() {
  Line(L" - Check if any patch/upgrade path files are currently running processes");
  for (const std::wstring& program : SplitList(state_.UPDATECLOSEPROCESS)) {
    // A name with a backslash is matched as a full path, e.g. "C:\App\run.exe"; a bare "run.exe"
    // by executable name.
    LogMatches(program.find(L'\\') != std::wstring::npos ? closing_.MatchFile(program)
                                                         : closing_.MatchExecutableName(program));
  }
}

void InstallProcessClosing::LogMatches(const std::vector<MatchedProcess>& matches) {
  for (const MatchedProcess& process : matches) Line(L" - Interferring Process: " + process.image);
}

// The applications the Restart Manager names; a reboot reason (or none named)
// ends its part, and the matched processes are then closed alone.
bool InstallProcessClosing::RestartManagerFoundPrograms() {
  if (!closing_.HasSession()) return false;
  const AffectedResult result = closing_.GetAffected();
  // No applications, or a failed query, ends the session and leaves only the snapshot matches.
  if (result == AffectedResult::NoneOrFailed) {
    Line(L" - Note: No conflicting processes were found via RM.");
    closing_.EndSession();
    return false;
  }
  // Applications already matched from the snapshot are not logged twice.
  for (const platform::AffectedApplication& app : closing_.Affected().applications)
    if (!closing_.IsMatched(app.processId))
      Line(L" - Interferring Process: " + app.appName + L" - Process ID: " + std::to_wstring(app.processId));
  // Only Affected keeps the session open for Shutdown; any other result means a reboot reason, and
  // the session ends.
  if (result == AffectedResult::Affected) return true;
  Line(kRebootWarning + RebootReasonText(closing_.Affected().rebootReasons));
  Line(L" - RM processing suspended. Will continue with non-RM-process code.");
  closing_.EndSession();
  return false;
}

void InstallProcessClosing::Close(bool restartManagerFoundPrograms) {
  bool restartManagerClosed = false;
  if (restartManagerFoundPrograms) {
    // Only Succeeded counts; a partial shutdown still goes on to terminate matched processes.
    restartManagerClosed = closing_.Shutdown(false) == ShutdownResult::Succeeded;
    Line(restartManagerClosed
             ? L" - RM shutdown of processes succeeded. Will continue with non-RM-process code."
             : L" - WARNING: RM shutdown of processes seemed to partially or fully fail. Will continue with "
               L"non-RM-process code.");
  }
  closing_.EndSession();
  // Termination that fails twice skips the wait and goes straight to the report.
  if (!closing_.Matched().empty() && !EndMatched()) return ReportNotEnded();
  // E.g. no matched processes and a failed shutdown: no wait; matched processes ended: 6000 ms; a
  // successful shutdown, with or without matches: 3000 ms.
  if (closing_.Matched().empty() && !restartManagerClosed) return;
  // The programs' files are let go only once their processes are gone.
  closing_.WaitHandlingMessages(restartManagerClosed ? kWaitAfterRestartManagerMs : kWaitAfterEndingMs);
}

bool InstallProcessClosing::EndMatched() {
  // Two attempts in all, one second apart.
  bool ended = closing_.TerminateMatched();
  if (!ended) {
    Line(L" - One or more processes couldn't be stopped - trying again");
    closing_.WaitHandlingMessages(kWaitBeforeRetryMs);
    Line(L" - Trying again.");
    ended = closing_.TerminateMatched();
  }
  if (ended) Line(L" - Processes killed successfully - now continuing");
  return ended;
}

void InstallProcessClosing::ReportNotEnded() {
  // A fresh snapshot, so the log shows what still runs after the attempts.
  closing_.TakeSnapshot();
  ListProcesses(L" - **BEGIN UPDATED LIST OF RUNNING PROCESSES**", L" - **END UPDATED LIST OF RUNNING PROCESSES**");
  // A patch replaces files of a program that still runs: it would leave the
  // program half patched, so it stops here.
  if (IsPatch(state_)) {
    FatalCondition fatal;
    fatal.text = kProcessesNotEndedText;
    fatal.exitCode = exit_code::kProcessesNotClosed;
    throw fatal;
  }
  // An install other than a patch goes on: a silent run logs the text, otherwise the notice is
  // shown.
  if (state_.uiMode == UiMode::Silent) Line(std::wstring(L" - ") + kProcessesNotEndedText);
  else notices_.ShowNotice(kProcessesNotEndedText);
}

}  // namespace

CloseProgramsQuestion CloseProgramsQuestionFor(const InstallerState& state) {
  CloseProgramsQuestion question;
  // Language 0 falls back to English.
  question.language = state.Language != 0 ? state.Language : kLanguageEnglish;
  const int l = question.language;
  std::wstring first = LanguageText(l, 83);
  // English builds its caption and first sentence here; every other language takes all its text
  // from the language table.
  if (l == kLanguageEnglish) {
    question.caption = L"Question";
    first = IsPatch(state)
                ? L"In order to update this software, it is important that one or more of your open programs be closed."
                : L"In order to install this software, it is important that one or more of your open programs be "
                  L"closed.";
  } else {
    question.caption = LanguageText(l, 22);
  }
  // The three paragraphs are separated by blank lines.
  question.text = first + L"\r\n\r\n" + LanguageText(l, 84) + L"\r\n\r\n" + LanguageText(l, 85);
  question.yes = LanguageText(l, 18);
  question.no = LanguageText(l, 19);
  return question;
}

void CloseRunningProcesses(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices,
                           InstallLog& log) {
  // A new instance per call, so registrations and matches never carry over between calls.
  InstallProcessClosing(state, machine, services, notices, log).Run();
}

}  // namespace tovak
