#include "engine/startup_hooks.h"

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

}  // namespace

// Filled by the folder-macro module; the definition lines keep their macros until then.
void ResolveSystemFolders(InstallerState&, StartupMachine&) {}
void ResolveProgramFilesFolders(InstallerState& state, StartupMachine& machine) {
  constexpr int kCsidlProgramFiles = 0x26;
  state.ProgramFilesFolder = machine.system.SpecialFolder(kCsidlProgramFiles);
}
void ExpandDefinitionMacros(InstallerState&, StartupMachine&, int) {}

// Filled by the item reader.
void ReadDefinitionItems(InstallerState&, StartupMachine&) {}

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

// Filled by the item reader; there are no items to check before it.
bool ItemsWritableForUser(InstallerState&, StartupMachine&) { return true; }

// Filled by the wizard's audio player.
void StartAudio(InstallerState& state) { state.AudioState = 0; }

// Filled by the wizard, the classic window, the patch window and the install engine.
bool ShowWizard(InstallerState&, StartupMachine&) { InstallNotAvailable(); }
bool ShowClassicWindow(InstallerState&, StartupMachine&) { InstallNotAvailable(); }
bool ShowPatchWindow(InstallerState&, StartupMachine&, bool) { InstallNotAvailable(); }
void RunUnattendedInstall(InstallerState&, StartupMachine&) { InstallNotAvailable(); }

// Filled by the installation log module: until then there is no log to show.
std::wstring WriteDiagnosticLog(InstallerState&, StartupMachine&) { return std::wstring(); }

}  // namespace tovak
