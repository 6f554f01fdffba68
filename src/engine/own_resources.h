// The programs Setup carries in its own resources (the uninstaller, the
// animation helper), written out byte for byte where they are needed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system.h"
#include "services/unicode_file.h"

namespace tovak {

// The uninstaller as Setup carries it: RCDATA 5 of Setup.exe.
constexpr uint16_t kUninstallerResourceId = 5;

// Writes RCDATA `id` of the running program to `path`; false when the
// resource is missing or the file could not be written whole.
bool WriteOwnResource(UnicodeFile& files, platform::System& system, uint16_t id, const std::wstring& path);

}  // namespace tovak
