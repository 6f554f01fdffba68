// The uninstall itself: the uninstall definition file read into memory, and
// the run that removes what the install left, in this order: programs to
// run, process closing, Task Scheduler items, permissions and rights,
// registry statements, files and folders, overwrite backups, system file
// backups, helper folders, update-module files, patch records, remaining
// files and folders, and the end with the final window or, in auto mode, the
// restart decision.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/uninstall_definition.h"
#include "engine/component_registration.h"
#include "engine/uninstall/uninstall_backups.h"
#include "core/uninstall_items.h"
#include "engine/uninstall/uninstall_run_state.h"
#include "engine/uninstall/uninstaller_state.h"

namespace tovak {

// The notice (in auto mode: the text of a file beside them) when copies of
// replaced files had to stay; the folders that hold them follow, one a line.
extern const wchar_t kBackupsKeptText[];
extern const wchar_t kBackupsKeptFileName[];  // "TovakBackupsKept.txt", beside them in auto mode

class UninstallSequence final : public UninstallSession {
 public:
  UninstallSequence(platform::Machine& machine, Services& services, UninstallerParts& parts);
  ~UninstallSequence() override;

  DefinitionLoad Load(const std::wstring& definitionPath, UninstallDefinitionFacts& facts) override;
  bool Run(UninstallerState& state) override;

  // What the run left behind for the restart and the end (for tests).
  const UninstallRunState& RunState() const { return run_; }

 private:
  void PrepareRunState(UninstallerState& state);
  void FindVirtualStoreMirror();
  void RunItems(UninstallerState& state);
  void CloseProcessesForUninstall(UninstallerState& state);
  void SetAsideInstalledUninstaller(UninstallerState& state);
  void RestoreBackups(UninstallerState& state);
  void ListForRegistrationAtLogon(UninstallerState& state, const std::vector<RestartRegistration>& files);
  void RemoveHelperFolders(UninstallerState& state);
  void RemoveUpdateModuleFiles();
  bool UpdatePatchRecords();
  void KeepBackups(UninstallerState& state);
  void RewriteKeepingLook(const std::wstring& path, const std::vector<std::wstring>& lines, int codePage);
  void RemoveLeftovers(UninstallerState& state);
  void RemoveFromMainProgram();
  void End(UninstallerState& state);
  void OpenCompletionAddress(const UninstallerState& state);

  platform::Machine& machine_;
  Services& services_;
  UninstallerParts& parts_;
  std::wstring definitionPath_;
  std::wstring completionAddress_;  // OPENURLUNINSTALL after its draw; empty: none this time
  int codePage_ = 0;  // the definition file's encoding; files written anew use it
  UninstallDefinitionRead read_;
  std::vector<UninstallFileEntry> fileEntries_;
  UninstallMiscItems miscItems_;
  UninstallRegistryItems registryItems_;
  std::vector<RunProgramItem> programs_;
  std::wstring inUseFolder_;  // this run's in-use processing folder; empty: none
  std::vector<std::wstring> keptBackups_;  // backup folders whose copies stay, and then the definition file

  UninstallRunState run_;
  DesktopUser* actingUser_ = nullptr;  // the desktop user, while the run acts for it
  InstallerState componentState_;  // the system folder for the registration tool
  ComponentRegistration components_;
};

}  // namespace tovak
