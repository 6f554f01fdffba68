#include "services/console_desktop_user.h"
#include "engine/uninstall/uninstall_sequence.h"
#include "engine/uninstall/uninstaller_startup.h"
#include "platform/win32/dll_search.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_machine.h"
#include "uninstaller/uninstaller_windows.h"

// Wires the Win32 machine to the uninstaller's start-up. No helper-task
// remover is given, so the start-up leaves the helper tasks alone. The
// uninstaller keeps no run log: its lines go nowhere.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace tovak;
  platform::RestrictDllSearchToSystemFolder();
  platform::Win32Machine real;
  UnicodeFile files(real.machine);
  files.SetDefaultCodePage(0);
  files.SetLongPathMode(true);
  OSInfoReboot os(real.system);
  uninstaller::UninstallerWindows32 windows;
  Win64Redirection redirection(real.system);
  ProgramLauncher launcher(files, real.system, real.programStart, &real.processes);
  NoRunLog log;
  ConsoleDesktopUser desktopUser(real.accounts, real.processes, files, launcher);
  Services services{files, os, redirection, launcher, log, &desktopUser};
  UninstallerParts parts{windows, nullptr, nullptr};
  UninstallSequence uninstall(real.machine, services, parts);
  parts.session = &uninstall;
  return RunUninstaller(real.machine, services, parts, {TOVAK_VERSION_MAJOR, TOVAK_VERSION_MINOR, 0});
}
