// The install sequence as every front runs it (the wizard, the classic
// window, a Passive or Silent run), with its failures and the user's cancel
// carried out. A failure is undone by the rollback, which takes back
// everything this run did wherever it stopped (files, folders, replaced
// files, registry changes, the entry in the list of installed programs). A
// cancel is carried out the way the point the install has reached allows:
// by the rollback, not at all, or, once the uninstall definition file is
// written, by the installed uninstaller.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/installer_state.h"
#include "engine/component_registration.h"
#include "engine/install/install_log.h"
#include "engine/install/install_sequence.h"
#include "engine/setup/setup_exit.h"
#include "platform/machine.h"
#include "services/services.h"

namespace tovak {

enum class InstallOutcome {
  Completed,    // every phase done
  OtherFolder,  // files to install exist in the folder: rolled back, ExitCode 35, the user picks another
  Failed,       // undone; Report() tells the user, ExitCode 28
  Cancelled,    // the user's cancel carried out; Report() tells the user, ExitCode 22
};

class InstallRun {
 public:
  // `step` is one step of the front's progress display; it also lets the
  // front's windows handle what the user does meanwhile (a cancel among it).
  InstallRun(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices,
             InstallLog& log, std::function<void()> step);
  ~InstallRun();
  InstallRun(const InstallRun&) = delete;
  InstallRun& operator=(const InstallRun&) = delete;

  // Runs every phase. A FatalCondition that a phase raises is rethrown once
  // the install is undone.
  InstallOutcome Run();
  // After a failed or cancelled run: the notice (or in Silent mode the
  // return-error text) and the exit code; a cancelled run's log goes once
  // the user has read the notice. The caller closes its progress display first.
  void Report();

  // The user asked to cancel, from a window the step let handle its events.
  // Where the install can be undone now, that is done at the end of the step;
  // where it cannot (CancelMode::Ignored, Complete) the request is dropped.
  // False when it was dropped.
  bool RequestCancel();
  bool Running() const { return running_; }
  CancelMode Cancel() const { return sequence_.Cancel(); }

  // Removes the run's own folder below the temp folder (after a completed run).
  void RemoveRunFolder() { sequence_.RemoveRunFolder(); }

 private:
  void Step();
  void CancelByUninstaller();
  void WriteCancelLines();
  void Fail(int32_t number, const std::wstring& description);
  bool OwnUninstallerThere() const;
  bool RunOwnUninstaller();

  InstallerState& state_;
  platform::Machine& machine_;
  Services& services_;
  SetupNotices& notices_;
  InstallLog& log_;
  std::function<void()> step_;
  ComponentRegistration components_;
  InstallSequence sequence_;
  bool running_ = false;
  bool cancelRequested_ = false;
  InstallOutcome outcome_ = InstallOutcome::Completed;
};

}  // namespace tovak
