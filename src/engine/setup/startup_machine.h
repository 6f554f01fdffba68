// What Setup's start-up works with: the file layer, the system, the registry,
// the Windows version and the windows that tell the user.
#pragma once

#include "engine/setup/setup_exit.h"
#include "platform/file_system.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "services/os_info_reboot.h"
#include "services/unicode_file.h"

namespace tovak {

struct StartupMachine {
  UnicodeFile& files;
  platform::System& system;
  platform::Registry& registry;
  OSInfoReboot& os;
  SetupNotices& notices;
  platform::FileSystem& fileSystem;  // below the file layer, for what it does not cover
  platform::Processes& processes;
};

}  // namespace tovak
