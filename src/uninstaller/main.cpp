#include "services/console_desktop_user.h"
#include "engine/uninstall/uninstall_sequence.h"
#include "engine/uninstall/uninstaller_startup.h"
#include "platform/win32/dll_search.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_machine.h"
#include "uninstaller/uninstaller_windows.h"

// Wires the Win32 machine to the uninstaller's start-up. No helper-task
// remover is given, so the start-up leaves the helper tasks alone.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace tovak;
  platform::RestrictDllSearchToSystemFolder();
  platform::Win32Machine real;
  UnicodeFile files(real.machine);
  files.SetDefaultCodePage(0);
  files.SetLongPathMode(true);
  OSInfoReboot os(real.system);
  uninstaller::UninstallerWindows32 windows;
  ProgramLauncher launcher(files, real.system, real.programStart, &real.processes);
  ConsoleDesktopUser desktopUser(real.accounts, real.processes, files, launcher);
  UninstallerMachine machine{real.machine, files, os, windows, nullptr, desktopUser, nullptr, &launcher};
  UninstallSequence uninstall(machine);
  machine.session = &uninstall;
  return RunUninstaller(machine, {TOVAK_VERSION_MAJOR, TOVAK_VERSION_MINOR, 0});
}
