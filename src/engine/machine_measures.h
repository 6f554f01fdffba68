// The measurements of the machine that the requirement checks compare and the
// installation log reports: physical memory, processors, the display and the
// disk space of a drive, each in the form Setup shows it.
//
// An amount is a text: the value followed by its unit letter, no blank
// ("1.53G", "512M"). The unit is the largest of B, K, M, G (powers of 1024)
// whose value is at least 1; the value is cut, not rounded, to two decimals
// (trailing zeros dropped) and written with the user's decimal separator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "services/unicode_file.h"

namespace tovak {

// An amount cut to whole hundredths of its unit.
struct Amount {
  uint64_t hundredths = 0;  // 153 for 1.53
  wchar_t unit = L'B';
};

Amount AmountOf(uint64_t bytes);
std::wstring AmountText(const Amount& amount, const std::wstring& decimalSeparator);
// A total memory amount as machines are sold with: M, K and B values cut to
// whole numbers, then values near a nominal size snapped to it (1022M gives
// 1G, 1.99G gives 2G, 7.51G gives 7.5G).
Amount NominalMemory(const Amount& amount);

struct MemoryMeasure {
  std::wstring total, free;  // "0B" when Windows cannot tell
};
MemoryMeasure MeasureMemory(platform::System& system, platform::Environment& environment);

// The "~MHz" values of the processor keys 0, 1 ... below
// HKEY_LOCAL_MACHINE\Hardware\Description\System\CentralProcessor (up to
// 64, stopping at the first missing key).
struct ProcessorMeasure {
  int count = 0;                  // processor keys found
  std::vector<int64_t> speeds;    // MHz, one per key (0 where its value is missing)
  bool measured = false;          // at least one speed was read
  int64_t Total() const;
};
ProcessorMeasure MeasureProcessors(platform::Registry& registry);
std::wstring SpeedText(int64_t mhz);  // "2400 Mhz"

// The volume of the drive named by the first character of `folder`.
struct DiskMeasure {
  std::wstring drive;        // "C"
  std::wstring total, free;  // "0B" when the drive cannot be asked
};
DiskMeasure MeasureDisk(UnicodeFile& files, platform::Environment& environment, const std::wstring& folder);

}  // namespace tovak
