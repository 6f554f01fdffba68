// Carrying out the items of the uninstall definition file, one operation per
// item kind, each over its whole list. A failing item never stops the
// uninstall: it leaves a trace only in the run state (restart list, locked
// folders, restart state) and the log.
//
// Registry statements name their view: "[64BIT]" the 64-bit registry,
// "[32BIT]" the 32-bit one, none the install's (64-bit only for 64BITMODE 1).
// On 32-bit Windows there is one registry, reached without view flags. Keys
// are deleted in the view of their own statement; the program's entry in the
// list of installed programs in the install's view (64-bit for 64BITMODE 1
// and 2). A statement on HKEY_CURRENT_USER while the run acts for the desktop
// user changes that user's hive; when that hive cannot be reached the
// statement is skipped, never applied to the hive of the account that runs
// the uninstaller.
#pragma once

#include <string>
#include <vector>

#include "core/uninstall_items.h"
#include "engine/component_services.h"
#include "engine/uninstall/uninstall_run_state.h"
#include "services/desktop_user.h"

namespace tovak {

extern const wchar_t kInstalledProgramsKey[];  // "SOFTWARE\MICROSOFT\WINDOWS\CURRENTVERSION\UNINSTALL"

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

// `actingUser` (none when the run acts for nobody) is the user whose hive
// HKEY_CURRENT_USER names.
void CreateUninstallKeys(UninstallRunState& state, platform::Machine& machine, Services& services,
                         DesktopUser* actingUser, const std::vector<RegistryStatement>& statements);
void SetUninstallValues(UninstallRunState& state, platform::Machine& machine, Services& services,
                        DesktopUser* actingUser, const std::vector<RegistryStatement>& statements);
void DeleteUninstallValues(UninstallRunState& state, platform::Machine& machine, Services& services,
                           DesktopUser* actingUser, const std::vector<RegistryStatement>& statements);
// From the last statement to the first, so that subkeys go before their parents.
void DeleteUninstallKeys(UninstallRunState& state, platform::Machine& machine, Services& services,
                         DesktopUser* actingUser, const std::vector<RegistryStatement>& statements);
// The four in the order of the uninstall; NOREGISTRYPROCESS leaves only the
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
