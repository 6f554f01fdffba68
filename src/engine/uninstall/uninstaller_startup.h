// The uninstaller's start-up (UninstallStart): the command line decides which
// of its five ways of starting this is.
//  1. Started with the path of an uninstall definition file: copies itself
//     into a folder of its own below the temp folder (that only its user,
//     Administrators and SYSTEM can write; when elevated, only Administrators
//     and SYSTEM) and starts that copy with " /PP". When the install needs an
//     administrator and this instance is not elevated, it makes no copy: it
//     starts itself elevated with the same line, and that instance makes it.
//     In auto mode it waits and ends with the exit code of what it started.
//  2. The copy (" /PP"): takes the mutex "TOVAKUNINSTALL", reads the
//     definition file, checks the machine and the user, and asks its question
//     or, in auto mode, uninstalls at once.
//  3. The copy started by another uninstall (" /PP /RUNFROMUN"): the same
//     without the mutex and the start delay.
//  4. In-use processing at the next logon ("/PROCREG:" folder).
//  5. "/GETSETACL" folder: writes the SetACL tool it carries into that
//     folder, which it makes protected (see below).
//
// The SetACL tool for Setup: Setup names a folder with
// NewRunFolderPath(temp folder, kSetAclFolderPrefix) and starts the
// uninstaller with "/GETSETACL " and that path; the uninstaller makes the
// folder (only a folder of that form directly in its temp folder, and only
// when it does not exist yet) with the access of its own run folders and
// writes kSetAclToolName into it. Setup runs the tool from there and removes
// the folder at its end. No folder is made and nothing written otherwise.
// Every way ends through one exit routine: open files closed, impersonation
// ended, the mutex released and closed, a negative code made 0.
//
// The mutex: when another uninstall holds it, an interactive uninstall says
// so and ends with 0; an auto uninstall (an upgrade) waits for it, up to
// kMutexWaitLimitMs, and then ends with 2. In auto mode no window ever waits
// for a click: what would be a notice ends the program with 2 instead (a
// missing definition file included), as an uninstall error does.
#pragma once

#include <cstdint>

#include "engine/uninstall/uninstaller_state.h"

namespace tovak {

extern const wchar_t kUninstallMutexName[];  // "TOVAKUNINSTALL"
constexpr uint32_t kMutexWaitLimitMs = 10 * 60 * 1000;
constexpr uint32_t kMutexWaitStepMs = 250;
extern const wchar_t kUninstallerRunFolderPrefix[];  // the copy's folder below the temp folder
extern const wchar_t kSetAclToolName[];              // "Tovak-SetACL.exe"
extern const wchar_t kSetAclFolderPrefix[];          // the tool's folder below the temp folder
extern const wchar_t kAnotherUninstallRunningText[];

// The version built into the program, for a file without a version resource.
struct UninstallerBuiltInVersion {
  int major = 0, minor = 0, revision = 0;
};

// Runs the start-up to its end; the exit code of the process.
int RunUninstaller(platform::Machine& machine, Services& services, UninstallerParts& parts,
                   const UninstallerBuiltInVersion& builtIn);

// The running copy is deleted at the next restart (unless in-use processing
// still needs it), and so is its own folder below the temp folder after it.
void ScheduleOwnExecutableDeletion(UninstallerState& state, platform::Machine& machine, Services& services);

}  // namespace tovak
