// The uninstaller on the in-memory machine, wired as its main wires it: its
// start-up, with the uninstall itself as the session.
#pragma once

#include "engine/uninstall/uninstall_sequence.h"
#include "engine/uninstall/uninstaller_startup.h"
#include "support/memory_startup.h"

namespace tovak {

// Runs the uninstaller to its end on `mm` (its command line and own path set
// by the caller); the exit code. No helper-task remover: the helper tasks stay.
inline int RunMemoryUninstaller(MemoryStartupMachine& mm, UninstallerWindows& windows, DesktopUser& desktopUser) {
  mm.services.desktopUser = &desktopUser;
  UninstallerParts parts{windows, nullptr, nullptr};
  UninstallSequence sequence(mm.machine, mm.services, parts);
  parts.session = &sequence;
  return RunUninstaller(mm.machine, mm.services, parts, {1, 0, 0});
}

}  // namespace tovak
