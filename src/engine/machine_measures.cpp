#include "engine/machine_measures.h"

#include <cstdlib>

#include "core/registry_value.h"
#include "core/text_case.h"
#include "core/setting_values.h"
#include "core/text_helpers.h"

namespace tovak {
namespace {

constexpr wchar_t kUnits[] = L"BKMG";

// The nominal sizes of the G range, in hundredths: the halves from 1.5 to 16,
// the whole numbers to 32, the even numbers to 100, then steps of 16 to 256.
bool NominalGigabytes(uint64_t hundredths, uint64_t& nominal) {
  auto near = [&](uint64_t size) {
    if (hundredths + 1 < size || hundredths > size + 1) return false;
    nominal = size;
    return true;
  };
  for (uint64_t size = 150; size <= 1600; size += 50)
    if (near(size)) return true;
  for (uint64_t size = 1700; size <= 3200; size += 100)
    if (near(size)) return true;
  for (uint64_t size = 3400; size <= 10000; size += 200)
    if (near(size)) return true;
  for (uint64_t size = 11200; size <= 25600; size += 1600)
    if (near(size)) return true;
  return false;
}

// A "~MHz" value: a DWORD, or a text in decimal or with "0x" in hexadecimal.
bool ReadSpeed(const RegistryValue& value, int64_t& mhz) {
  uint32_t number = 0;
  if (ReadRegistryDword(value, number)) {
    mhz = number;
    return true;
  }
  std::wstring text;
  if (!ReadRegistryText(value, text)) return false;
  text = TrimBlanks(text);
  if (StartsWithNoCase(text, L"0x")) {
    mhz = static_cast<int64_t>(std::wcstoll(text.c_str() + 2, nullptr, 16));
  } else {
    mhz = ValueInteger(text);
  }
  return true;
}

}  // namespace

Amount AmountOf(uint64_t bytes) {
  Amount amount;
  uint64_t scale = 1;
  for (int unit = 3; unit > 0; --unit) {
    uint64_t candidate = 1ull << (10 * unit);
    if (bytes >= candidate) {
      scale = candidate;
      amount.unit = kUnits[unit];
      break;
    }
  }
  amount.hundredths = bytes / scale * 100 + bytes % scale * 100 / scale;
  return amount;
}

std::wstring AmountText(const Amount& amount, const std::wstring& decimalSeparator) {
  std::wstring text = std::to_wstring(amount.hundredths / 100);
  uint64_t cents = amount.hundredths % 100;
  if (cents != 0) {
    text += decimalSeparator + std::to_wstring(cents / 10);
    if (cents % 10 != 0) text += std::to_wstring(cents % 10);
  }
  return text + amount.unit;
}

Amount NominalMemory(const Amount& amount) {
  Amount nominal = amount;
  if (amount.unit != L'G') {
    uint64_t whole = amount.hundredths / 100;
    nominal.hundredths = whole * 100;
    if (amount.unit != L'M') return nominal;
    static const uint64_t kSizes[] = {32, 64, 96, 128, 256, 512, 768};
    for (uint64_t size : kSizes)
      if (whole + 2 >= size && whole <= size + 2) nominal.hundredths = size * 100;
    if (whole >= 1022) nominal = Amount{100, L'G'};
    return nominal;
  }
  uint64_t size = 0;
  if (NominalGigabytes(amount.hundredths, size)) nominal.hundredths = size;
  return nominal;
}

MemoryMeasure MeasureMemory(platform::System& system, platform::Environment& environment) {
  MemoryMeasure measure{L"0B", L"0B"};
  uint64_t total = 0, available = 0;
  if (!system.PhysicalMemory(total, available)) return measure;
  const std::wstring separator = environment.DecimalSeparator();
  measure.total = AmountText(NominalMemory(AmountOf(total)), separator);
  measure.free = AmountText(AmountOf(available), separator);
  return measure;
}

int64_t ProcessorMeasure::Total() const {
  int64_t total = 0;
  for (int64_t speed : speeds) total += speed;
  return total;
}

ProcessorMeasure MeasureProcessors(platform::Registry& registry) {
  ProcessorMeasure measure;
  constexpr int kMostProcessors = 64;
  for (int n = 0; n < kMostProcessors; ++n) {
    platform::RegistryKey key{platform::RegistryRoot::LocalMachine,
                              L"Hardware\\Description\\System\\CentralProcessor\\" + std::to_wstring(n)};
    if (registry.OpenKey(key) != platform::kOk) break;
    ++measure.count;
    RegistryValue value;
    int64_t mhz = 0;
    if (registry.QueryValue(key, L"~MHz", value) == platform::kOk && ReadSpeed(value, mhz)) measure.measured = true;
    measure.speeds.push_back(mhz);
  }
  return measure;
}

std::wstring SpeedText(int64_t mhz) { return std::to_wstring(mhz) + L" Mhz"; }

DiskMeasure MeasureDisk(UnicodeFile& files, platform::Environment& environment, const std::wstring& folder) {
  DiskMeasure measure{folder.substr(0, 1), L"0B", L"0B"};
  if (folder.empty()) return measure;
  uint64_t total = 0, free = 0;
  if (!files.DiskSpace(measure.drive + L":\\", total, free)) return measure;
  const std::wstring separator = environment.DecimalSeparator();
  measure.total = AmountText(AmountOf(total), separator);
  measure.free = AmountText(AmountOf(free), separator);
  return measure;
}

}  // namespace tovak
