// What every program's engine works with above the platform: the file layer,
// the Windows version and restart, the file-system redirection of a 32-bit
// process, the program launcher and the run's log. Each program's main builds
// them once, beside the machine, and passes both down.
#pragma once

#include "services/os_info_reboot.h"
#include "services/program_launcher.h"
#include "services/run_log.h"
#include "services/unicode_file.h"

namespace tovak {

struct Services {
  UnicodeFile& files;
  OSInfoReboot& os;
  Win64Redirection& redirection;
  ProgramLauncher& launcher;
  RunLog& log;
};

}  // namespace tovak
