// What Setup's start-up works with: the machine, the file layer, the Windows
// version and the windows that tell the user.
#pragma once

#include "engine/setup/setup_exit.h"
#include "platform/machine.h"
#include "services/os_info_reboot.h"
#include "services/unicode_file.h"

namespace tovak {

struct StartupMachine {
  platform::Machine& machine;
  UnicodeFile& files;
  OSInfoReboot& os;
  SetupNotices& notices;
};

}  // namespace tovak
