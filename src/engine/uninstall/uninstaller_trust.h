// What an elevated uninstaller may trust. The uninstall definition file
// decides which programs run, which registry lines are replayed and which
// files are put back, all with administrator rights: an elevated uninstaller
// therefore takes only a file that no one but Administrators and SYSTEM can
// change, and only the one that the program's entry in the list of installed
// programs names. A process that is not elevated acts with its user's rights
// and needs neither test.
#pragma once

#include <string>

#include "engine/uninstall/uninstaller_state.h"

namespace tovak {

// A path written in quotation marks names the text inside them.
std::wstring Unquoted(const std::wstring& path);

// The definition file an uninstall command names: the text after the
// program ("...\Uninstall-x.exe" or the same in quotation marks), trimmed and
// without quotation marks; empty when there is none.
std::wstring DefinitionOfUninstallCommand(const std::wstring& command);

// Whether an entry "SOFTWARE\...\UNINSTALL\" `program` (the machine's, in
// either registry view, or the user's) has an UninstallString that names
// `definitionPath`.
bool EntryNamesDefinition(platform::Machine& machine, const std::wstring& program,
                          const std::wstring& definitionPath);

// Whether the tests below apply to this run: an elevated copy, on a system
// that keeps access lists (see the .cpp).
bool TrustChecksApply(const UninstallerState& state, platform::Machine& machine, Services& services);

// Why an elevated copy must not use the definition file: its protection
// before it is read (empty: none to refuse).
std::wstring RefuseUnprotectedDefinition(const UninstallerState& state, platform::Machine& machine, Services& services);
// ... and after it was read, whether the entry of its program names it.
std::wstring RefuseUnlistedDefinition(const UninstallerState& state, platform::Machine& machine, Services& services);

}  // namespace tovak
