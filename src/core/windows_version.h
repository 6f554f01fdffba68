// The Windows version as the system reports it, and its exact name:
//   "Windows XP Service Pack 3 Build 2600", "Windows 10 Version 1809 Build 17763",
//   "Windows Server 2019 RTM Build 17763", "Windows NT 4.0 SP6a Build 1381".
#pragma once

#include <cstdint>
#include <string>

namespace tovak {

constexpr uint32_t kPlatformWin9x = 1;
constexpr uint32_t kPlatformNt = 2;
constexpr uint8_t kProductWorkstation = 1;

struct WindowsVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t platformId = 0;
  std::wstring servicePack;  // the CSD text, cut at its first NUL
  uint16_t servicePackMajor = 0;
  uint16_t servicePackMinor = 0;
  uint16_t suiteMask = 0;
  uint8_t productType = 0;  // from major 5 on; 1 workstation
};

// Applies the 9x family's quirks to a version as reported: Windows ME's odd
// 4.10 report and the high word of a 9x build number.
WindowsVersion NormalizeWindowsVersion(WindowsVersion v);

// The exact name, empty for a version that was never detected (all zeros).
std::wstring NameWindowsVersion(const WindowsVersion& v);

// The release name of a Windows 10 or Server 2016/2019 build ("Version 1809",
// "RTM"), empty when the build is not a known release.
std::wstring ReleaseName(const WindowsVersion& v);

bool IsWorkstation(const WindowsVersion& v);

// Whether the version is `major`.`minor` or later (Windows 2000, 5.0, is below XP, 5.1).
bool IsAtLeast(const WindowsVersion& v, uint32_t major, uint32_t minor);

}  // namespace tovak
