#include "engine/setup/unattended_install.h"

#include "core/command_line.h"
#include "core/language_text.h"
#include "engine/component_registration.h"
#include "engine/setup/install_checks.h"
#include "engine/install/install_log.h"
#include "engine/install/install_sequence.h"

namespace tovak {
namespace {

// The end of an install that went through: the log kept or removed, and a
// restart when one is due (or exit code 3010 when the command line forbids it).
void FinishInstall(InstallerState& state, Services& services, InstallLog& log) {
  log.FinishLog();
  if (state.REBOOT != 1) return;  // no restart due: nothing more to do
  if (HasSwitch(state.SwitchText, L"/IU") || HasSwitch(state.SwitchText, L"/NORESTART")) {
    state.ExitCode = exit_code::kRestartNeeded;
    return;
  }
  if (!services.os.Restart().accepted) state.ExitCode = exit_code::kRestartNeeded;
}

// The install folder and the checks that need it, before anything changes.
void PrepareInstallFolder(InstallerState& state, platform::Machine& machine, Services& services) {
  state.InstallFolder = CompleteInstallFolder(state, state.DefaultInstallFolder);
  if (state.InstallFolder.empty()) {
    FatalCondition fatal;
    fatal.text = L"Error: You have not selected a folder to install to.";
    fatal.exitCode = exit_code::kCritical;
    throw fatal;
  }
  CheckDiskSpace(state, machine, services);
  MakeInstallFolder(state, services);
  CheckUpgradeFolder(state);
}

// The progress message of a Passive run, open while the install runs.
class InstallMessage {
 public:
  InstallMessage(const InstallerState& state, SetupNotices& notices)
      : notices_(notices), shown_(state.uiMode == UiMode::Passive) {
    if (!shown_) return;
    const std::wstring installing = LanguageText(state.Language, 20) + L" " + state.NAME;
    notices_.ShowInstallMessage(installing, installing + LanguageText(state.Language, 21));
  }
  ~InstallMessage() {
    if (shown_) notices_.CloseInstallMessage();
  }
  InstallMessage(const InstallMessage&) = delete;
  InstallMessage& operator=(const InstallMessage&) = delete;

 private:
  SetupNotices& notices_;
  bool shown_;
};

// The failure of a started install: the critical error in the log, the
// install rolled back, the notice (or the return-error text), exit code 28.
void FailInstall(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices,
                 InstallLog& log, InstallSequence& sequence,
                 int32_t number, const std::wstring& description) {
  if (log.IsOpen()) {
    log.WriteCriticalError(number, description);
    log.CloseLog();
  }
  sequence.Rollback();
  FatalCondition fatal;
  fatal.text = LanguageText(state.Language, 37);
  fatal.shortText = L"An error occurred while trying to install.";
  fatal.exitCode = exit_code::kCritical;
  ReportFatal(state, fatal, notices, services.files, machine.system.TempFolder());
}

}  // namespace

void RunUnattended(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices,
                   InstallLog& log) {
  CheckAlreadyInstalled(state, machine, services);
  CheckDisclaimerFile(state, services);
  PrepareInstallFolder(state, machine, services);
  ComponentRegistration components(state, machine, services);
  InstallSequence sequence(state, machine, services, notices, log, &components,
                           [&notices] { notices.ProcessMessages(); });
  try {
    InstallMessage message(state, notices);
    sequence.RunInstall();
  } catch (const NumberedError& error) {
    FailInstall(state, machine, services, notices, log, sequence, error.number(), error.description());
    return;
  } catch (const FatalCondition& fatal) {
    sequence.Line(L" - " + (fatal.shortText.empty() ? fatal.text : fatal.shortText));
    log.CloseLog();
    sequence.Rollback();
    throw;
  }
  if (sequence.ChooseOtherFolder()) {
    sequence.Rollback();
    state.ExitCode = exit_code::kFilesExist;
    return;
  }
  sequence.RemoveRunFolder();
  FinishInstall(state, services, log);
}

}  // namespace tovak
