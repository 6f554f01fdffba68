// The licence or disclaimer text an interactive install shows before it
// installs: the language's file beside Setup (or the DEFAULT one), else the
// text written in the definition file. Both fronts read it the same way.
#pragma once

#include <string>

#include "core/installer_state.h"
#include "services/services.h"

namespace tovak {

// The full path of the file for the run's language, else of the DEFAULT
// file; empty when the package names neither.
std::wstring DisclaimerFilePath(const InstallerState& state);

// The file's text, each line followed by CR LF. A file that cannot be read
// throws the FatalCondition that ends Setup (exit code 26), every open file
// closed.
std::wstring ReadDisclaimerFile(Services& services, const std::wstring& path);

// `name` beside `folder`: a leading "\" in the name is allowed; empty for no name.
std::wstring BesideFolder(const std::wstring& folder, const std::wstring& name);

}  // namespace tovak
