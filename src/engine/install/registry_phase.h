// The install's registry phase: the package's registry statements (and those
// other steps generate) in four sub-phases, delete value, delete key, create
// key, set value, each statement logged with its view and its result. For
// every change it makes it records the line that undoes it for the
// uninstaller, in UninstallRegistryStatements:
//
//   delete key          CREATEKEY:<view><key>
//   delete value        SETKEYVALUE:<view><key><VALUE><name><TO><old data>[<TYPE>DWORD]
//   create key          DELETEKEY:<view><root>\<level>   per level that did not exist, outermost first
//   set value, new      DELETEVALUE:<view><key><VALUE><name>
//   set value, existed  SETKEYVALUE:<view><key><VALUE><name><TO><old data>[<TYPE>DWORD]
//
// <view> is "[64BIT]" for a statement that ran in the 64-bit view and
// "[32BIT]" otherwise; <key> is the root's name and the path. "[KEEP]" drops
// every undo line but the one that restores a replaced value.
//
// An undo line is only as good as what it restores, so some changes get none:
// a value whose earlier type the line syntax cannot carry (binary, multi-string
// ...) is left to stay as the install made it, and a value or key that this
// install deleted and later wrote again keeps only the line of its deletion,
// which brings the original back.
//
// Statements never stop the install.
#pragma once

#include "core/installer_state.h"
#include "platform/machine.h"
#include "services/desktop_user.h"
#include "services/services.h"

namespace tovak {

// The Access versions whose trusted locations the install adds.
extern const wchar_t* const kAccessTrustedLocationVersions[6];

// With ACCESSTL: create-key and set-value statements that make the program
// folder (and the ACCESSTL folder, when it names one) a trusted location of
// every Access version, for the user and, per machine, in both views of
// HKEY_LOCAL_MACHINE. They join the statement lists for the registry phase.
// `desktopUser` (may be null) is the user whose hive HKEY_CURRENT_USER means
// when ImpersonateUser is set.
void PrepareAccessTrustedLocations(InstallerState& state, platform::Machine& machine, Services& services,
                                   DesktopUser* desktopUser);

// The registry phase between its BEGIN and END lines.
void ProcessRegistry(InstallerState& state, platform::Machine& machine, Services& services,
                     DesktopUser* desktopUser);

}  // namespace tovak
