// The programs Setup and the uninstaller carry in their own resources (the
// uninstaller, the animation helper, the permission tool), written out byte
// for byte where they are needed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system.h"
#include "resource_ids.h"
#include "services/unicode_file.h"

namespace tovak {

// Writes RCDATA `id` of the running program to `path`; false when the
// resource is missing or the file could not be written whole.
bool WriteOwnResource(UnicodeFile& files, platform::System& system, uint16_t id, const std::wstring& path);

}  // namespace tovak
