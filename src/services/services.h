// What every program's engine works with above the platform: the file layer,
// the Windows version and restart, the file-system redirection of a 32-bit
// process, the program launcher and the run's log. Each program's main builds
// them once, beside the machine, and passes both down.
#pragma once

#include <string>

#include "services/os_info_reboot.h"
#include "services/program_launcher.h"
#include "services/unicode_file.h"

namespace tovak {

// The lines of a run's log. A line is the text that follows the date and time,
// which the log adds. A run without a log drops its lines.
class RunLog {
 public:
  virtual ~RunLog() = default;
  virtual void Line(const std::wstring& text) = 0;
};

class NoRunLog final : public RunLog {
 public:
  void Line(const std::wstring&) override {}
};

struct Services {
  UnicodeFile& files;
  OSInfoReboot& os;
  Win64Redirection& redirection;
  ProgramLauncher& launcher;
  RunLog& log;
};

}  // namespace tovak
