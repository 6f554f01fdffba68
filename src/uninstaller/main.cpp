#include "engine/uninstall_sequence.h"
#include "engine/uninstaller_startup.h"
#include "platform/win32/dll_search.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_system.h"
#include "uninstaller/message_box_windows.h"

// Wires the Win32 machine to the uninstaller's start-up; the desktop user
// cannot be asked yet and the helper tasks are not reachable yet.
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
  uninstaller::MessageBoxWindows windows;
  DesktopUser desktopUser;  // not reachable yet
  UninstallerMachine machine{files, fileSystem, system, registry, os, windows, nullptr, desktopUser, nullptr};
  UninstallSequence uninstall(machine);
  machine.session = &uninstall;
  return RunUninstaller(machine, {TOVAK_VERSION_MAJOR, TOVAK_VERSION_MINOR, 0});
}
