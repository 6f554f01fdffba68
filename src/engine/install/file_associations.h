// The package's file type associations (FILETYPEASSOCIATE) as registry
// statements. They join the create-key and set-value lists before the
// registry phase, which makes them and records what undoes them, like any
// statement of the package; a statement on HKEY_CLASSES_ROOT there also tells
// the shell at the end that associations changed.
//
// Per association, with root HKEY_CLASSES_ROOT for an administrator and
// HKEY_CURRENT_USER\SOFTWARE\CLASSES otherwise, and class "file" followed by
// the extension without its full stop, each key's default value:
//
//   root\<extension>                    the class
//   root\<class>\shell\open\command     the program, with "%1" added in quotes unless it holds "%1"
//   root\<class>\DefaultIcon            the icon
#pragma once

#include <string>

#include "core/installer_state.h"

namespace tovak {

// Whether an association for `extension` is left out: one that touched
// programs, libraries or help files would break the machine, so an extension
// holding EXE, DLL, COM or CHM anywhere is never taken.
bool IsRefusedAssociation(const std::wstring& extension);

// Appends the statements of every association of `state`, in item order,
// each created key followed by the value set on it.
void AddFileTypeAssociations(InstallerState& state);

}  // namespace tovak
