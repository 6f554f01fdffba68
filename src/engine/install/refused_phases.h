// The phases of the install that this build does not carry out. Each is
// called in its place by the install sequence: it does nothing and logs
// nothing when the package has nothing for it, and fails the install (which
// is then rolled back) when the package has items for it, rather than report
// them as installed.
#pragma once

#include "core/installer_state.h"

namespace tovak {

void CompleteUpgradePaths(InstallerState& state);
void TakePatchUninstallerName(InstallerState& state);
void PreinstallUpgrade(InstallerState& state);
void PostcopyUpgrade(InstallerState& state);
void AddPatchAutoUninstall(InstallerState& state);
void ProcessModifyRights(InstallerState& state);
void AddPatchUninstallLink(InstallerState& state);
void WriteIntermediary(InstallerState& state);
void ProcessTaskItems(InstallerState& state);
void ProcessAclItems(InstallerState& state);
void ExamineOpenProgramLevel(InstallerState& state);
void RunTaskRunItems(InstallerState& state);
void RunProgramItems(InstallerState& state);
void RecordPatch(InstallerState& state);

}  // namespace tovak
