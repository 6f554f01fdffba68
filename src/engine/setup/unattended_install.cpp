#include "engine/setup/unattended_install.h"

#include "core/command_line.h"
#include "core/language_text.h"
#include "engine/setup/install_checks.h"
#include "engine/setup/install_run.h"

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

}  // namespace

void RunUnattended(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices,
                   InstallLog& log) {
  CheckAlreadyInstalled(state, machine, services);
  CheckDisclaimerFile(state, services);
  PrepareInstallFolder(state, machine, services);
  InstallRun run(state, machine, services, notices, log, [&notices] { notices.ProcessMessages(); });
  InstallOutcome outcome;
  {
    InstallMessage message(state, notices);
    outcome = run.Run();
  }
  if (outcome != InstallOutcome::Completed) {
    run.Report();
    return;
  }
  run.RemoveRunFolder();
  FinishInstall(state, services, log);
}

}  // namespace tovak
