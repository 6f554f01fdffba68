// The steps of Setup's start-up that belong to other modules: folder and
// value macros, the item reader and the diagnostic log call into theirs; the
// search for an older version, the machine and custom prerequisites, the
// interactive user, shortcuts, audio, the windows and the install itself still
// wait for theirs. Start-up calls each in its place; a step whose module has
// not arrived does nothing and reports nothing it did not do, and the windows
// and the install end the run with exit code 28 and say why.
#pragma once

#include <string>

#include "core/definition_file.h"
#include "core/installer_state.h"
#include "engine/setup/startup_machine.h"

namespace tovak {

// Folder macros: the Windows, system and special folders; the program-files
// folders; the macro values in the definition lines (pass 0 as the desktop
// user when impersonating, pass 1 as Setup itself).
void ResolveSystemFolders(InstallerState& state, StartupMachine& machine);
void ResolveProgramFilesFolders(InstallerState& state, StartupMachine& machine);
void ExpandDefinitionMacros(InstallerState& state, StartupMachine& machine, DefinitionLines& definition, int pass);

// The item lists of the full settings pass (INSTALL, UPGRADEFILES, LINKS, REGISTRY ...).
void ReadDefinitionItems(InstallerState& state, StartupMachine& machine, DefinitionLines& definition);

// The older installed version (upgrades and patches); true when one was found.
bool FindOlderVersion(InstallerState& state, StartupMachine& machine, bool perUser);
// Puts back the data a failed upgrade left in "TovakUpgradeTemp"; true when all of it went back.
bool RestoreFailedUpgrade(InstallerState& state, StartupMachine& machine, const std::wstring& folder);

// Memory, processor, display and colour depth; throws FatalCondition when one falls short.
void CheckMachineRequirements(InstallerState& state, StartupMachine& machine);
// The custom prerequisites, and the pre-install prerequisite installations.
void TestCustomPrerequisites(InstallerState& state, StartupMachine& machine);
void RunPreInstallPrerequisites(InstallerState& state, StartupMachine& machine);

// The interactive (desktop) user as the system reports it: found, and its name
// ("DOMAIN\user"); not found leaves the kind unknown.
struct InteractiveUser {
  bool found = false;
  std::wstring name;
  int kind = 2;  // 0 standard user, 1 administrator, 2 unknown
};
InteractiveUser LookUpInteractiveUser(InstallerState& state, StartupMachine& machine);
std::wstring ProcessUserName(StartupMachine& machine);

// Moves every shortcut to the current user's (or the all-users) locations, and
// prepares the shortcut-location choice of the windows.
void MoveShortcutsToCurrentUser(InstallerState& state);
void MoveShortcutsToAllUsers(InstallerState& state);
void PrepareShortcutLocationChoice(InstallerState& state);

// The per-user checks of the items and registry statements of the package.
bool ItemsWritableForUser(InstallerState& state, StartupMachine& machine);

void StartAudio(InstallerState& state);

// The first window of the run; false when none was shown.
bool ShowWizard(InstallerState& state, StartupMachine& machine);
bool ShowClassicWindow(InstallerState& state, StartupMachine& machine);
bool ShowPatchWindow(InstallerState& state, StartupMachine& machine, bool unattended);
// The install without a window (Passive and Silent modes).
void RunUnattendedInstall(InstallerState& state, StartupMachine& machine);
// A diagnostic run: the log with its header only, shown in Notepad; its path.
std::wstring WriteDiagnosticLog(InstallerState& state, StartupMachine& machine);

}  // namespace tovak
