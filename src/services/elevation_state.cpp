/*
 * Combines the EnableLUA policy and the token's elevation into one UAC state code.
 */
#include "services/elevation_state.h"

#include "core/registry_value.h"

namespace tovak {

int ReadLuaState(platform::Registry& registry) {
  const platform::RegistryKey policies{platform::RegistryRoot::LocalMachine,
                                      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System"};
  RegistryValue value;
  uint32_t enableLua = 0;
  // A failed query or an unreadable value gives 2, never 0.
  if (registry.QueryValue(policies, L"EnableLUA", value) != platform::kOk || !ReadRegistryDword(value, enableLua))
    return 2;
  return enableLua != 0 ? 1 : 0;
}

// Example: lua 1 with elevated 0 gives 3, and lua 2 with elevated 1 gives 7; only 2 with 2 becomes
// kUacUnknown.
int UacStateCode(int lua, int elevated) {
  if (lua == 2 && elevated == 2) return kUacUnknown;
  return 3 * lua + elevated;
}

int ElevationOrWritable(platform::System& system, UnicodeFile& files, const std::wstring& programFiles) {
  const int elevated = system.TokenElevation();
  // Only an unknown elevation consults the folder test; a known 0 stays 0 even when the folder can
  // be written.
  if (elevated == 2 && files.TestFolderWritable(programFiles, 3)) return 1;
  return elevated;
}

int UacState(const WindowsVersion& version, platform::Registry& registry, platform::System& system,
             UnicodeFile& files, const std::wstring& programFiles) {
  // A major version below 6 returns before the registry or the token is read.
  if (version.major < 6) return kUacUnknown;
  return UacStateCode(ReadLuaState(registry), ElevationOrWritable(system, files, programFiles));
}

}  // namespace tovak
