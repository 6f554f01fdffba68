// A folder of one run of a program below the temp folder, for the files it
// starts or hands to an elevated process: its name cannot be guessed in
// advance, and only the current user, Administrators and SYSTEM may write it
// (an elevated process leaves its own user out), so nobody else can plant or
// swap a file there.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "platform/system.h"

namespace tovak {

// Whether the process runs with administrator rights in effect (an unknown
// answer counts as yes, so that what guards an elevated run applies).
bool RunsElevated(platform::System& system, bool windowsNt);
// The access kind of a run folder this process makes: an elevated one leaves
// its own user out.
platform::ProtectedAccess RunFolderAccess(platform::System& system, bool windowsNt);

// `tempFolder` "\" `prefix` and 32 random hex digits: a name for a run
// folder that another program is asked to make.
std::wstring NewRunFolderPath(const std::wstring& tempFolder, const std::wstring& prefix);
// Whether `path` is such a name: directly in `tempFolder`, `prefix` and 32
// hex digits.
bool IsRunFolderPath(const std::wstring& path, const std::wstring& tempFolder, const std::wstring& prefix);

// Makes a folder NewRunFolderPath names; empty when it could not be made.
std::wstring CreateRunFolder(platform::FileSystem& files, const std::wstring& tempFolder, const std::wstring& prefix,
                             platform::ProtectedAccess kind = platform::ProtectedAccess::OwnerAdminsSystemOnly);

}  // namespace tovak
