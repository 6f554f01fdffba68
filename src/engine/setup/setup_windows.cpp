/*
 * Default bodies that end Setup with a critical FatalCondition whenever a classic or patch window
 * is asked for; StartAudio only resets AudioState to 0.
 */
#include "engine/setup/setup_windows.h"

namespace tovak {

void InstallWindowMissing() {
  FatalCondition fatal;
  fatal.text = L"This Setup cannot install programs yet: its install engine is not part of this build.";
  fatal.exitCode = exit_code::kCritical;
  throw fatal;
}

// Setting 0 also ends the deferral that value 2 marks.
void StartAudio(InstallerState& state) { state.AudioState = 0; }

ClassicWindow& SetupWindows::OpenClassicWindow() { InstallWindowMissing(); }
void SetupWindows::RunClassic(ClassicInstall&) { InstallWindowMissing(); }
bool ShowPatchWindow(InstallerState&, platform::Machine&, Services&, SetupNotices&, bool) { InstallWindowMissing(); }

}  // namespace tovak
