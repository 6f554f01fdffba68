#include "services/console_desktop_user.h"
#include "engine/uninstall/uninstall_sequence.h"
#include "engine/uninstall/uninstaller_startup.h"
#include "platform/win32/dll_search.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_processes.h"
#include "platform/win32/win32_program_start.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_system.h"
#include "platform/win32/win32_user_accounts.h"
#include "uninstaller/uninstaller_windows.h"

// Wires the Win32 machine to the uninstaller's start-up; the helper tasks are
// not reachable yet.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace tovak;
  platform::RestrictDllSearchToSystemFolder();
  platform::Win32FileSystem fileSystem;
  platform::Win32System system;
  platform::Win32Registry registry;
  UnicodeFile files({fileSystem, system, registry});
  files.SetDefaultCodePage(0);
  files.SetLongPathMode(true);
  OSInfoReboot os(system);
  uninstaller::UninstallerWindows32 windows;
  platform::Win32Processes processes;
  platform::Win32ProgramStart programStart;
  platform::Win32UserAccounts accounts;
  ProgramLauncher launcher(files, system, programStart, &processes);
  ConsoleDesktopUser desktopUser(accounts, processes, files, launcher);
  UninstallerMachine machine{files, fileSystem, system, registry, os, windows, nullptr, desktopUser, nullptr,
                             &launcher, processes};
  UninstallSequence uninstall(machine);
  machine.session = &uninstall;
  return RunUninstaller(machine, {TOVAK_VERSION_MAJOR, TOVAK_VERSION_MINOR, 0});
}
