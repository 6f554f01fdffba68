// What one uninstall run shares across its phases: the folders it works in,
// the install's settings it obeys, the keep list, the lists of what had to
// wait for the restart, and the one routine through which every path is
// deleted.
//
// Removal never leaves the places the install wrote to. A path may be
// removed only when MayRemovePath allows it: never a drive root or share
// root, a relative path or one that steps up with "..", nor the Windows,
// system, fonts, Program Files, Common Files or common application data
// folder, nor a known folder of the user or of all users (Desktop,
// Documents, Downloads, Pictures, AppData, Saved Games, the public folders
// ...), nor the folder that holds the profiles, nor any user's profile or
// the same known folder in it, nor a folder above any of them. The paths are
// compared in their canonical form (canonical_path.h), so no other spelling
// of a protected folder passes. Files named one by one inside those folders
// may go; a wildcard never clears a protected folder, nor anything inside the
// Windows or system folder. Nothing is removed through a junction or
// symbolic link inside the program folder (or its mirror), nor the program
// folder's content when it is itself one: the link itself may go, never what
// it leads to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/numbered_error.h"
#include "platform/machine.h"
#include "services/services.h"

namespace tovak {

struct UninstallRunState {
  // Folders, without trailing backslashes; empty when unknown.
  std::wstring ProgramFolder;
  std::wstring VirtualStoreFolder;  // the program folder's VirtualStore mirror; empty: none
  std::wstring WindowsFolder, SystemFolder, SystemFolder32, FontsFolder;
  std::wstring ProgramFilesFolder, ProgramFilesFolder64;  // the process's own and the 64-bit one
  std::wstring CommonFilesFolder, CommonFilesFolder64, CommonAppDataFolder;
  // The user's known folders (Desktop, Documents, AppData ...) and those of
  // all users, and the profile itself; in canonical form.
  std::vector<std::wstring> ProfileFolders;
  std::wstring UserProfileFolder;         // the running user's profile
  std::vector<std::wstring> ProfileRoots; // the folders that hold every user's profile

  int Bits64Mode = 0;  // 64BITMODE: 0 32-bit install, 1 64-bit, 2 64-bit with 32-bit registry statements
  bool NoRegistryProcess = false;

  std::vector<std::wstring> KeepList;      // "KEEP:" paths, never deleted
  std::vector<std::wstring> RestartList;   // paths that wait for the restart
  std::vector<std::wstring> LockedFolders; // folders in use, scheduled when the run ends
  std::vector<std::wstring> FolderList;    // folders Setup created, none inside another
  int RestartState = 0;                    // 0 none, 1 restart advised, 2 restart needed
  bool ProcessClosingGrace = false;        // a program started without waiting gets 4 seconds
  bool ShellRefreshNeeded = false;         // a statement on HKEY_CLASSES_ROOT ran
  bool MirrorEntryDeleted = false;         // something below the VirtualStore mirror went
  std::vector<std::wstring> NotDone;       // items this uninstaller could not carry out
};

// Fills the user's known folders, those of all users, the user's profile and
// the folders that hold every profile, as the machine names them, in
// canonical form. Needs the Windows folder set.
void FindProfileFolders(UninstallRunState& state, platform::Machine& machine);

// The program folder's VirtualStore mirror below `localAppData`: what a
// program without the right to write below Program Files, the Windows folder
// or ProgramData wrote there went to the same place below the drive root in
// "<localAppData>\VirtualStore" ("C:\Program Files\Vendor\Tool" to
// "<localAppData>\VirtualStore\Program Files\Vendor\Tool"). Empty for a
// program folder Windows does not virtualise, or when the mirror is not there.
std::wstring VirtualStoreMirror(const UninstallRunState& state, platform::Machine& machine, Services& services,
                                const std::wstring& localAppData);

// Whether `path` (a single path, or "folder\*.ext") may be removed at all.
bool MayRemovePath(const UninstallRunState& state, platform::Machine& machine, const std::wstring& path);
// Whether the keep list protects `path`: a single path equal to an entry; a
// wildcard whose entry has the same folder and the extension ".*" or its own.
bool IsKept(const std::vector<std::wstring>& keepList, const std::wstring& path);

enum class DeleteResult { Deleted, Missing, Refused, InUse, NotEmpty, Failed };

struct DeleteOutcome {
  DeleteResult result = DeleteResult::Missing;
  std::vector<std::wstring> inUse;  // the paths that are in use or locked
};

// The one delete routine: removes `path` as a file or, when it is a folder,
// as an empty folder, after clearing its attributes; a wildcard removes the
// matching files of its folder (not of subfolders). Paths the guard refuses
// or the keep list protects stay (Refused). Errors never escape.
DeleteOutcome DeletePath(UninstallRunState& state, platform::Machine& machine, Services& services,
                         const std::wstring& path);

// Registers `path` for deletion at the next restart, or with a `target` for
// moving over it, records it in the restart list and raises the restart
// state to at least 1. A deletion the guard refuses is not registered.
void ScheduleAtRestart(UninstallRunState& state, platform::Machine& machine, Services& services,
                       const std::wstring& path, const std::wstring& target = std::wstring());

// A path found in use: a folder that exists joins the locked folders, anything
// else is scheduled for deletion at the restart.
void DeferInUsePath(UninstallRunState& state, platform::Machine& machine, Services& services,
                    const std::wstring& path);

// Whether a file layer error (with the system's own code) means the path is
// in use or locked.
bool IsInUseError(const NumberedError& e, uint32_t systemError);

// Whether `path` is `folder` or lies below it (case-insensitive).
bool IsInsideOrEqual(const std::wstring& path, const std::wstring& folder);
bool IsInside(const std::wstring& path, const std::wstring& folder);

}  // namespace tovak
