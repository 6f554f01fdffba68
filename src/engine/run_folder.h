// A folder of one run of a program below the temp folder, for the files it
// starts or hands to an elevated process: its name cannot be guessed in
// advance, and only the current user, Administrators and SYSTEM may write it,
// so nobody else can plant or swap a file there.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace tovak {

// Makes `tempFolder` "\" `prefix` and 32 random hex digits; empty when the
// folder could not be made.
std::wstring CreateRunFolder(platform::FileSystem& files, const std::wstring& tempFolder, const std::wstring& prefix);

}  // namespace tovak
