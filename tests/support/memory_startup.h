// The in-memory machine as Setup's start-up and its modules see it, and the
// fatal condition a step ends with.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/setup/setup_exit.h"
#include "platform/memory/memory_machine.h"
#include "services/services.h"
#include "support/recorded_notices.h"
#include "support/run_logs.h"

namespace tovak {

// An NT-family Windows of the given version, without a service pack.
inline WindowsVersion NtVersion(uint32_t major, uint32_t minor, uint32_t build) {
  WindowsVersion version;
  version.major = major;
  version.minor = minor;
  version.build = build;
  version.platformId = kPlatformNt;
  return version;
}

struct MemoryStartupMachine {
  MemoryStartupMachine() { files.SetLongPathMode(true); }

  platform::MemoryMachine m;
  platform::Machine& machine = m.machine;
  UnicodeFile files{m.machine};
  OSInfoReboot os{m.system};
  Win64Redirection redirection{m.system};
  ProgramLauncher launcher{files, m.system, m.programStart, &m.processes};
  ForwardedRunLog runLog;
  Services services{files, os, redirection, launcher, runLog};
  RecordedNotices notices;
};

// A folder package of the builder (Setup.exe and its flag file) in `package`,
// started from there on a machine with the usual folders and `temp`.
inline void AddFolderPackage(MemoryStartupMachine& mm, const std::wstring& package, const std::wstring& temp) {
  mm.m.files.AddFolder(temp);
  mm.m.files.AddFolder(L"C:\\Program Files");
  mm.m.files.AddFolder(L"C:\\Users\\user\\AppData\\Local");
  mm.m.files.AddFolder(L"C:\\Windows\\system32");
  mm.m.files.AddFile(package + L"\\Setup.exe", "MZ");
  mm.m.files.AddFile(package + L"\\bp-tovaksetflag.dat", "");
  mm.m.system.SetCurrentDirectory(package);
}

// Runs `step`; the fatal condition it ended with, or none.
template <typename Step>
std::optional<FatalCondition> FatalOf(Step step) {
  try {
    step();
  } catch (const FatalCondition& fatal) {
    return fatal;
  }
  return std::nullopt;
}

}  // namespace tovak
