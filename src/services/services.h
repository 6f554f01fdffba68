// What every program's engine works with above the platform: the file layer,
// the Windows version and restart, the file-system redirection of a 32-bit
// process, the program launcher, the run's log and the desktop user. Each
// program's main builds them once, beside the machine, and passes both down.
#pragma once

#include "services/os_info_reboot.h"
#include "services/program_launcher.h"
#include "services/run_log.h"
#include "services/unicode_file.h"

namespace tovak {

class ConsoleDesktopUser;

struct Services {
  UnicodeFile& files;
  OSInfoReboot& os;
  Win64Redirection& redirection;
  ProgramLauncher& launcher;
  RunLog& log;
  // The interactive user Setup may install for; null where nobody can be
  // reached (then Setup finds no such user and acts only as itself).
  ConsoleDesktopUser* desktopUser = nullptr;
};

}  // namespace tovak
