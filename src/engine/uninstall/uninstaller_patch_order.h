// Patches come off in the reverse order of their install: before a patch's
// uninstall asks its question, the main program's uninstall definition file
// (ADDEDAUTORUNUNINSTALLTO) tells which patch came last. Its <RUNPROGRAMS>
// section lists the patches' uninstall commands, newest first:
//   <uninstaller>.exe <definition file> /AUTO ...
// Only the newest patch may be removed; a patch whose successor's
// definition file is gone can never be removed again on its own.
#pragma once

#include "engine/uninstall/uninstaller_state.h"

namespace tovak {

extern const wchar_t kPatchBlockedByNamedText[];
extern const wchar_t kPatchBlockedByUnnamedText[];
extern const wchar_t kPatchBlockedForGoodText[];

// Returns when this patch may be removed; otherwise tells the user, makes the
// definition file hidden and read-only again and ends with 0.
void CheckPatchOrder(UninstallerState& state, platform::Machine& machine, Services& services,
                     UninstallerWindows& windows);

}  // namespace tovak
