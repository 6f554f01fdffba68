// The text of the installation log: the line conventions every install step
// follows, the header that opens each log, and the block of a critical error.
//
//   banner:      "**" title "**", then an empty line
//   event:       " - " text
//   timed event: date and time, " - ", text
//   key line:    label ": " value
//
// The header is made from the run's record and a few facts measured on the
// machine just before it is written; making it changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/installer_state.h"
#include "core/windows_version.h"

namespace tovak {

std::vector<std::wstring> BannerLines(const std::wstring& title);  // the banner and its empty line
std::wstring EventLine(const std::wstring& text);
std::wstring TimedEventLine(const std::wstring& now, const std::wstring& text);
std::vector<std::wstring> CriticalErrorLines(int32_t number, const std::wstring& description);

// "Application", "ApplicationWithUpgradeSupport", "UpgradeOnly" or "Patch".
std::wstring ProgramTypeName(ProgramType type);
// "OS Version: " and the Windows version with its name and service pack.
std::wstring WindowsVersionLine(const WindowsVersion& windows, const std::wstring& name);
// The header line that names the C++ run-time library this program was built with.
std::wstring RuntimeLibraryLine();
// The install folder the log names: the chosen one, or the default while none is chosen.
std::wstring LogInstallFolder(const InstallerState& state);

// Whether a file exists, and its file version ("0" when it has none).
struct DllFact {
  bool exists = false;
  std::wstring version = L"0";
};

struct LogHeaderFacts {
  std::wstring now;             // date and time in the system's general format
  std::wstring runtimeLibrary;  // RuntimeLibraryLine()
  WindowsVersion windows;
  std::wstring windowsName;
  bool isNt = true, is64BitWindows = false;
  int depPolicy = -1;  // GetSystemDEPPolicy's answer; -1 when unknown
  int screenWidth = 0, screenHeight = 0, bitsPerPixel = 0;
  bool processorsMeasured = false;
  int processorCount = 0;
  std::wstring firstSpeed, totalSpeed;  // "2400 Mhz"
  std::wstring diskDrive, diskTotal, diskFree;
  std::wstring memoryTotal, memoryFree;
  DllFact gif89InSystem, psapiInSystem, psapiInSource;  // diagnostic runs only
};

// The header lines; mode 0 for an install or a diagnostic run, -1 for the
// short failure log (without the last block).
std::vector<std::wstring> LogHeaderLines(const InstallerState& state, const LogHeaderFacts& facts, int mode);

}  // namespace tovak
