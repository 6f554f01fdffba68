// Whether the process runs as an administrator, elevated or not, and the
// state of User Account Control, as one code:
//
//   lua  = 1 when EnableLUA (HKLM "SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\System")
//          is not 0, 0 when it is 0, 2 when it cannot be read (unknown, never "off")
//   elev = 1 elevated, 0 not, 2 unknown (unknown counts as 1 when Program Files can be written)
//   code = 3 * lua + elev, except lua 2 with elev 2, which is -1 (nothing known);
//          -1 before Windows Vista. Codes 0, 3 and 6 mean "not elevated".
#pragma once

#include <string>

#include "core/windows_version.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "services/unicode_file.h"

namespace tovak {

constexpr int kUacUnknown = -1;

int ReadLuaState(platform::Registry& registry);
int UacStateCode(int lua, int elevated);
// The elevation test (1, 0, 2) with an unknown answer made 1 when `programFiles` can be written.
int ElevationOrWritable(platform::System& system, UnicodeFile& files, const std::wstring& programFiles);
int UacState(const WindowsVersion& version, platform::Registry& registry, platform::System& system,
             UnicodeFile& files, const std::wstring& programFiles);

}  // namespace tovak
