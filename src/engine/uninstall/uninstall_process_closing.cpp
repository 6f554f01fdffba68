#include "engine/uninstall/uninstall_process_closing.h"

#include <utility>

#include "core/text_case.h"
#include "core/text_codec.h"
#include "engine/uninstall/uninstall_removal.h"
#include "services/process_closing.h"

namespace tovak {

const wchar_t kProcessLogName[] = L"tovakuninproclog.dat";

namespace {

constexpr uint32_t kGraceMs = 4000, kWaitAfterEndingMs = 6000, kWaitAfterRestartManagerMs = 3000;

bool WantsProcessLog(const UninstallerState& state) {
  return state.switches.ProcessLog || ToUpper(state.facts.UNINSTDIAG).find(L"PROCLOG") != std::wstring::npos;
}

// The process-closing log; writes nothing when it was not asked for or cannot be made.
class ProcessLogFile {
 public:
  ProcessLogFile(UnicodeFile& files, const std::wstring& path) : files_(files) {
    if (path.empty()) return;
    try {
      SlotGuard opened(files_);
      files_.OpenForOutput(path, opened.Number(), kCpUtf16Le, true);
      slot_ = std::move(opened);
    } catch (const NumberedError&) {
      // no log: the programs are closed all the same
    }
  }
  void Write(const std::wstring& line) {
    if (slot_.Number() == 0) return;
    try {
      files_.WriteText(slot_.Number(), line, kCpUtf16Le);
    } catch (const NumberedError&) {
    }
  }

 private:
  UnicodeFile& files_;
  SlotGuard slot_;
};

// While programs are closed the question window may not be closed from its close box.
class ClosingMark {
 public:
  explicit ClosingMark(UninstallerState& state) : state_(state) { state_.ProcessClosingWait = true; }
  ~ClosingMark() { state_.ProcessClosingWait = false; }
  ClosingMark(const ClosingMark&) = delete;
  ClosingMark& operator=(const ClosingMark&) = delete;

 private:
  UninstallerState& state_;
};

class UninstallProcessClosing {
 public:
  UninstallProcessClosing(UninstallerState& state, UninstallRunState& run, platform::Machine& machine,
                          Services& services, UninstallerWindows& windows, ComponentServices& components,
                          long long mode)
      : state_(state),
        run_(run),
        machine_(machine),
        services_(services),
        windows_(windows),
        components_(components),
        mode_(mode),
        closing_(machine, [&windows] { windows.ProcessMessages(); }),
        log_(services.files,
             WantsProcessLog(state) ? state.folders.Temp + L"\\" + kProcessLogName : std::wstring()) {}

  void Run(const std::vector<UninstallFileEntry>& entries, const std::wstring& installedUninstaller);

 private:
  std::wstring ProcessPathOf(const UninstallFileEntry& entry) const;
  std::vector<std::wstring> CheckEntries(const std::vector<UninstallFileEntry>& entries,
                                         const std::wstring& installedUninstaller);
  bool CloseThroughRestartManager();
  bool MayCloseOtherPrograms();
  void EndMatched(bool restartManagerClosed);
  void GiveGrace();

  UninstallerState& state_;
  UninstallRunState& run_;
  platform::Machine& machine_;
  Services& services_;
  UninstallerWindows& windows_;
  ComponentServices& components_;
  long long mode_;
  ProcessClosing closing_;
  ProcessLogFile log_;
  bool graceGiven_ = false;
};

void UninstallProcessClosing::Run(const std::vector<UninstallFileEntry>& entries,
                                  const std::wstring& installedUninstaller) {
  if (!closing_.TakeSnapshot() || mode_ == 0) return;
  for (const platform::ProcessEntry& entry : closing_.Snapshot())
    log_.Write(entry.image + L"    ProcID:" + std::to_wstring(entry.id));
  if (services_.os.Version().major >= 6 && (mode_ == 1 || mode_ == 2)) closing_.StartSession();
  closing_.RegisterFiles(CheckEntries(entries, installedUninstaller));
  const bool restartManagerClosed = closing_.HasSession() && CloseThroughRestartManager();
  closing_.EndSession();
  if (!closing_.Matched().empty()) EndMatched(restartManagerClosed);
}

// Where the process that runs the entry shows its image: a 32-bit install's
// system files (and those tagged 32-bit) are in the 32-bit system folder on
// 64-bit Windows.
std::wstring UninstallProcessClosing::ProcessPathOf(const UninstallFileEntry& entry) const {
  const bool install32 = run_.Bits64Mode == 0;
  const bool moved = (entry.bits == 32 || (entry.bits == 0 && install32)) && services_.os.Is64BitWindows() &&
                     !run_.SystemFolder32.empty() && IsInside(entry.path, run_.SystemFolder);
  return moved ? run_.SystemFolder32 + entry.path.substr(run_.SystemFolder.size()) : entry.path;
}

// Matches every file the uninstall removes against the snapshot, and gives
// those to register with the Restart Manager.
std::vector<std::wstring> UninstallProcessClosing::CheckEntries(const std::vector<UninstallFileEntry>& entries,
                                                               const std::wstring& installedUninstaller) {
  std::vector<std::wstring> registrations;
  for (const UninstallFileEntry& entry : entries) {
    if (entry.createdFoldersFlag) break;  // the folders Setup made follow
    const std::wstring path = ProcessPathOf(entry);
    if (path.find(L'<') != std::wstring::npos || EqualsNoCase(path, installedUninstaller)) continue;
    for (const MatchedProcess& process : closing_.MatchFile(path)) {
      log_.Write(L"");
      log_.Write(L"CONFLICTING PROCESS:" + process.image);
    }
    const bool executable = EndsWithNoCase(path, L".EXE");
    if (closing_.HasSession() && (mode_ == 1 || !executable) &&
        WillRemoveFileEntry(run_, machine_, services_, components_, entry))
      registrations.push_back(path);
  }
  return registrations;
}

// True when the Restart Manager closed the programs it named.
bool UninstallProcessClosing::CloseThroughRestartManager() {
  const AffectedResult result = closing_.GetAffected();
  log_.Write(L"RestartManagerCheckConflicting return val: " + std::to_wstring(static_cast<int>(result)));
  if (result != AffectedResult::Affected) return false;
  ClosingMark mark(state_);
  GiveGrace();
  if (!MayCloseOtherPrograms()) return false;
  const ShutdownResult shutdown = closing_.Shutdown(state_.switches.AutoUninstallMode);
  log_.Write(L"RestartManagerShutdownConflicting return val: " + std::to_wstring(static_cast<int>(shutdown)));
  return shutdown == ShutdownResult::Succeeded;
}

// The programs the Restart Manager would close that do not run a file of this
// uninstall belong to the user: in interactive mode the user decides.
bool UninstallProcessClosing::MayCloseOtherPrograms() {
  if (state_.switches.AutoUninstallMode) return true;
  std::vector<std::wstring> others;
  for (const platform::AffectedApplication& app : closing_.Affected().applications)
    if (!closing_.IsMatched(app.processId)) others.push_back(app.appName);
  return others.empty() || windows_.AskCloseApplications(state_.LanguageBase, others);
}

void UninstallProcessClosing::EndMatched(bool restartManagerClosed) {
  ClosingMark mark(state_);
  GiveGrace();
  if (!closing_.TerminateMatched()) return;
  closing_.WaitHandlingMessages(restartManagerClosed && mode_ == 1 ? kWaitAfterRestartManagerMs : kWaitAfterEndingMs);
}

// A program the uninstall started without waiting gets time to finish first.
void UninstallProcessClosing::GiveGrace() {
  if (!run_.ProcessClosingGrace || graceGiven_) return;
  graceGiven_ = true;
  closing_.WaitHandlingMessages(kGraceMs);
}

}  // namespace

void CloseProcessesForUninstall(UninstallerState& state, UninstallRunState& run, platform::Machine& machine,
                                Services& services, UninstallerWindows& windows, ComponentServices& components,
                                const std::vector<UninstallFileEntry>& entries, long long processCloseMode,
                                const std::wstring& installedUninstaller) {
  UninstallProcessClosing(state, run, machine, services, windows, components, processCloseMode)
      .Run(entries, installedUninstaller);
}

}  // namespace tovak
