// The one spelling of a path that the uninstaller's removal guard compares,
// whatever form the uninstall definition file gave it. Windows reaches the
// same folder through "C:\Users\user\Documents.", "C:\Users\user\DOCUME~1",
// "\\?\C:\Users\user\Documents", "\\localhost\C$\Users\user\Documents" and
// "C:\Users\user\x\..\Documents"; all of them come out as
// "C:\Users\user\Documents": full, without "." and ".." steps, without the
// dots and blanks Windows drops from the end of a name, with long names for
// short (8.3) ones as far as the path exists, without long-path and device
// prefixes, with forward slashes turned, and without a trailing backslash.
//
// The administrative share of a drive ("\\server\C$\x") counts as that drive
// ("C:\x") whatever the server: a folder there is guarded as the same folder
// of this machine is.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace tovak {

std::wstring CanonicalPath(platform::FileSystem& files, const std::wstring& path);

}  // namespace tovak
