#include "engine/setup/startup_hooks.h"

#include "engine/definition/folder_macros.h"
#include "engine/install/install_log.h"
#include "engine/definition/item_reader.h"
#include "engine/definition/macros.h"
#include "engine/setup/unattended_install.h"

namespace tovak {
namespace {

// This Setup cannot install yet: the run ends with the critical-error code
// and says why, rather than report an install that did not happen.
[[noreturn]] void InstallNotAvailable() {
  FatalCondition fatal;
  fatal.text = L"This Setup cannot install programs yet: its install engine is not part of this build.";
  fatal.exitCode = exit_code::kCritical;
  throw fatal;
}

FolderMachine FoldersOf(StartupMachine& machine) {
  return FolderMachine{machine.files, machine.machine.system, machine.machine.registry, machine.os};
}

}  // namespace

void ResolveSystemFolders(InstallerState& state, StartupMachine& machine) {
  ResolveSystemFolders(state, FoldersOf(machine));
}
void ResolveProgramFilesFolders(InstallerState& state, StartupMachine& machine) {
  ResolveProgramFilesFolders(state, FoldersOf(machine));
}
void ExpandDefinitionMacros(InstallerState& state, StartupMachine& machine, DefinitionLines& definition, int pass) {
  ExpandMacros(state, FoldersOf(machine), definition, pass);
}

void ReadDefinitionItems(InstallerState& state, StartupMachine& machine, DefinitionLines& definition) {
  ReadSetupItems(state, machine, definition);
}

// Filled by the upgrade module: until it arrives no older version is known.
bool FindOlderVersion(InstallerState&, StartupMachine&, bool) { return false; }
// Filled by the upgrade module: until it arrives nothing is put back, and start-up says so.
bool RestoreFailedUpgrade(InstallerState&, StartupMachine&, const std::wstring&) { return false; }

// Filled by the prerequisites module.
void CheckMachineRequirements(InstallerState&, StartupMachine&) {}
void TestCustomPrerequisites(InstallerState&, StartupMachine&) {}
void RunPreInstallPrerequisites(InstallerState&, StartupMachine&) {}

// Filled by the process and token module: until then the interactive user is
// unknown, which the administrator decision treats as "not an administrator
// acting for a standard user".
InteractiveUser LookUpInteractiveUser(InstallerState&, StartupMachine&) { return InteractiveUser(); }
std::wstring ProcessUserName(StartupMachine&) { return std::wstring(); }

// Filled by the shortcut module; there are no shortcut records before it.
void MoveShortcutsToCurrentUser(InstallerState&) {}
void MoveShortcutsToAllUsers(InstallerState&) {}
void PrepareShortcutLocationChoice(InstallerState&) {}

bool ItemsWritableForUser(InstallerState& state, StartupMachine& machine) {
  return ItemsAllowPerUserInstall(state, machine.files);
}

// Filled by the wizard's audio player.
void StartAudio(InstallerState& state) { state.AudioState = 0; }

// Filled by the wizard, the classic window, the patch window and the install engine.
bool ShowWizard(InstallerState&, StartupMachine&) { InstallNotAvailable(); }
bool ShowClassicWindow(InstallerState&, StartupMachine&) { InstallNotAvailable(); }
bool ShowPatchWindow(InstallerState&, StartupMachine&, bool) { InstallNotAvailable(); }
void RunUnattendedInstall(InstallerState& state, StartupMachine& machine) {
  RunUnattended(state, machine);
}

std::wstring WriteDiagnosticLog(InstallerState& state, StartupMachine& machine) {
  InstallLog log(state, machine);
  log.CreateLog();
  log.WriteLogHeader(0);
  log.CloseLog();
  return state.LogPath;
}

}  // namespace tovak
