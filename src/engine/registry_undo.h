// Carrying out undo lines: the REGISTRY lines of the uninstall definition
// file, which the uninstaller runs, and the lines this install has made so
// far, which its rollback runs. A failing line is logged and the rest go on.
//
// Lines name their view: "[64BIT]" the 64-bit registry, "[32BIT]" the 32-bit
// one, none the default of the rules. On 32-bit Windows there is one registry,
// reached without view flags. Keys are deleted in the view of their own line;
// the program's entry in the list of installed programs in the entry's view.
// A line on HKEY_CURRENT_USER while the run acts for the desktop user changes
// that user's hive; when that hive cannot be reached the line is skipped,
// never applied to the hive of the account that runs.
#pragma once

#include "core/uninstall_items.h"
#include "platform/machine.h"
#include "services/desktop_user.h"
#include "services/services.h"

namespace tovak {

// "SOFTWARE\MICROSOFT\WINDOWS\CURRENTVERSION\UNINSTALL": the list of installed programs.
extern const wchar_t kInstalledProgramsKey[];

struct RegistryUndoRules {
  int defaultBits = 32;    // the view of a line without its own
  int entryBits = 32;      // the view of the program's own entry
  bool entryOnly = false;  // only the entry's key goes, every other line is left
};

// In the uninstall's order: created keys, set values, deleted values, then
// the keys to delete from the last to the first, so that subkeys go before
// their parents. True when a line was on HKEY_CLASSES_ROOT.
bool RunRegistryUndo(const UninstallRegistryItems& items, const RegistryUndoRules& rules, platform::Machine& machine,
                     Services& services, DesktopUser* actingUser);

}  // namespace tovak
