#include "engine/setup/setup_windows.h"

namespace tovak {
namespace {

[[noreturn]] void InstallNotAvailable() {
  FatalCondition fatal;
  fatal.text = L"This Setup cannot install programs yet: its install engine is not part of this build.";
  fatal.exitCode = exit_code::kCritical;
  throw fatal;
}

}  // namespace

void StartAudio(InstallerState& state) { state.AudioState = 0; }

bool ShowWizard(InstallerState&, platform::Machine&, Services&, SetupNotices&) { InstallNotAvailable(); }
bool ShowClassicWindow(InstallerState&, platform::Machine&, Services&, SetupNotices&) { InstallNotAvailable(); }
bool ShowPatchWindow(InstallerState&, platform::Machine&, Services&, SetupNotices&, bool) { InstallNotAvailable(); }

}  // namespace tovak
