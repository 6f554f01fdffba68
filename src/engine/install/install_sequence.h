// The install itself: the one routine that changes the machine. It runs a
// fixed order of phases, each opened and closed by its lines in the
// installation log, and hands each to the module that owns it. A phase this
// program does not carry out does nothing and logs nothing; where the package
// has items for such a phase the install fails (and is rolled back) instead of
// reporting items it did not install.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/installer_state.h"
#include "engine/component_services.h"
#include "engine/install/install_backups.h"
#include "engine/install/in_use_files.h"
#include "engine/install/install_files.h"
#include "engine/install/install_log.h"
#include "engine/install/link_phase.h"
#include "platform/machine.h"
#include "services/services.h"
#include "engine/install/uninstall_records.h"

namespace tovak {

// The name of Setup's copy kept in the program folder.
extern const wchar_t kSetupCopyName[];  // "tovakexec.dat"

// How a cancel by the user is carried out at this point of the install: by
// the rollback until the privileges phase; not at all from there until the
// uninstall definition file is written (neither way could undo a half-made
// part); by the installed uninstaller after that; and once every phase is
// done, no more (the install is complete).
enum class CancelMode { ByRollback, Ignored, ByUninstaller, Complete };

class InstallSequence {
 public:
  // `components` none: components are the item's error; `advance` is one step
  // of the progress display (may be empty).
  InstallSequence(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices,
                  InstallLog& log, ComponentServices* components, std::function<void()> advance);
  ~InstallSequence();

  // Every phase in order. Returns normally when the install is complete or
  // when ChooseOtherFolder() is set (the caller goes back to the folder
  // choice); raises what a phase raised (a NumberedError, or a
  // FatalCondition that ends Setup), after which the caller rolls back.
  void RunInstall();
  bool ChooseOtherFolder() const;
  CancelMode Cancel() const { return cancelMode_; }
  const FilePhaseResult* FileResult() const;

  // The uninstaller's temporary copy ("S-" + its name in the run's own folder
  // below the temp folder, which RemoveRunFolder removes).
  std::wstring UninstallerCopy() const;

  // Undoes what the install did so far: the files it installed and the
  // folders it made go, every file it replaced comes back, its registry
  // changes and its entry in the list of installed programs go back. Never
  // raises.
  void Rollback();
  // Removes the run folder and what Setup left in it.
  void RemoveRunFolder();

  // One log line: the date and time, then `text` (which starts with " - ").
  void Line(const std::wstring& text);

 private:
  void BeginInstall();
  void InsertProgramPaths();
  void LogKeptFiles();
  void SwitchRedirectionOff(const std::wstring& again);
  void SwitchRedirectionOn();
  void CreateRestorePoint();
  void FinalizeRestorePoint();
  bool RestorePointWanted() const;
  void PrepareUninstaller();
  void AddSetupCopy();
  void AddInternetUpdateModule();
  void CopyFiles();
  void EndInstall();
  void ProcessLinks();
  void UndoRegistryChanges();
  InstallRecords Records() const;
  void Advance();
  bool Is64BitInstallOn64BitWindows() const;
  bool IsPatchInstall() const;
  bool IsUpgradeInstall() const;

  InstallerState& state_;
  platform::Machine& machine_;
  Services& services_;
  SetupNotices& notices_;
  InstallLog& log_;
  ComponentServices* components_;
  std::function<void()> advance_;
  std::unique_ptr<InstallBackups> backups_;
  std::unique_ptr<InUseFiles> inUse_;
  FilePhaseParts phaseParts_;
  std::unique_ptr<FilePhase> files_;
  LinkPhaseResult links_;
  // Where this run's undo lines begin: those before are the package's own
  // lines for the uninstall, never run by a rollback.
  std::size_t registryUndoFrom_ = 0;
  bool restorePointBegun_ = false;
  bool restorePointCreated_ = false;
  int64_t restoreSequence_ = 0;
  CancelMode cancelMode_ = CancelMode::ByRollback;
  std::wstring runFolder_;
};

}  // namespace tovak
