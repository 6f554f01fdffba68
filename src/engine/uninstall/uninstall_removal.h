// Carrying out the items of the uninstall definition file, one operation per
// item kind, each over its whole list. A failing item never stops the
// uninstall: it leaves a trace only in the run state (restart list, locked
// folders, restart state) and the log.
//
// Registry lines without a view of their own are the install's (64-bit only
// for 64BITMODE 1); the program's entry in the list of installed programs is
// in the install's view (64-bit for 64BITMODE 1 and 2). How the lines are
// carried out is registry_undo's.
#pragma once

#include <string>
#include <vector>

#include "core/uninstall_items.h"
#include "engine/component_services.h"
#include "engine/registry_undo.h"
#include "engine/uninstall/uninstall_run_state.h"
#include "services/desktop_user.h"

namespace tovak {

// Starts the programs in file order. A command that names "TOVAKUN" (the
// uninstaller of a patch or part) is started as `runningCopy`, the running
// uninstaller's temporary copy, with the rest of its command line and
// " /PP /RUNFROMUN".
// `actingUser` (none when the run acts for nobody) starts those marked to run
// as the desktop user; the launcher every other one.
void RunUninstallPrograms(UninstallRunState& state, Services& services, DesktopUser* actingUser,
                          const std::vector<RunProgramItem>& programs, const std::wstring& runningCopy);

// Task Scheduler items, ACL lines and privilege changes are not carried out by
// this uninstaller: each of these does nothing for an empty list and otherwise
// records (in NotDone and the log) that its items were left as they are.
void RunUninstallTaskItems(UninstallRunState& state, Services& services, const std::vector<TaskItem>& tasks);
void RunUninstallAclLines(UninstallRunState& state, Services& services,
                          const std::vector<UninstallAclLine>& lines);
void UndoPrivilegeChanges(UninstallRunState& state, Services& services,
                          const std::vector<ModifyRightsItem>& changes);

// The REGISTRY lines in the order of the uninstall; NOREGISTRYPROCESS leaves only the
// program's own entry to delete.
void RunUninstallRegistry(UninstallRunState& state, platform::Machine& machine, Services& services,
                          DesktopUser* actingUser, const UninstallRegistryItems& items);

// The file and folder entries in file order, then the definition file
// `definitionFile` and the in-use helpers of the program folder; the folders
// Setup created that lie outside the program folder join the folder list.
// Components are unregistered and shared counts lowered through `components`.
void RemoveUninstallFiles(UninstallRunState& state, platform::Machine& machine, Services& services,
                          ComponentServices& components, const std::vector<UninstallFileEntry>& entries,
                          const std::wstring& definitionFile);

// Whether RemoveUninstallFiles will delete the file that `entry` names: not
// for a wildcard, a path the guard or the keep list protects, nor a shared
// file whose counter still names another user. Changes nothing.
bool WillRemoveFileEntry(const UninstallRunState& state, platform::Machine& machine, Services& services,
                         ComponentServices& components, const UninstallFileEntry& entry);

}  // namespace tovak
