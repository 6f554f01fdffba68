// What every program's engine works with above the platform: the file layer,
// the Windows version and restart, the file-system redirection of a 32-bit
// process, the program launcher, the run's log and the desktop user. Each
// program's main builds them once, beside the machine, and passes both down.
#pragma once

#include "services/desktop_user.h"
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
  // The interactive user the program may act for; null where nobody can be
  // reached (then no such user is found and the program acts only as itself).
  DesktopUser* desktopUser = nullptr;
};

// The desktop user, or, without one, the user that cannot be reached.
inline DesktopUser& DesktopUserOf(const Services& services) {
  static DesktopUser nobody;
  return services.desktopUser ? *services.desktopUser : nobody;
}

}  // namespace tovak
