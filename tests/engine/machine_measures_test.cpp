/*
 * Checks how machine measures become display text. AmountOf turns a byte count into an amount.
 * AmountText writes it in the largest unit from B to G, cut to two decimals with the caller's
 * separator. NominalMemory snaps a memory total before that formatting. The Measure functions read
 * the in-memory machine in the same form.
 */
#include "engine/machine_measures.h"

#include <gtest/gtest.h>

#include "platform/memory/memory_machine.h"

namespace tovak {
namespace {

using platform::MemoryMachine;
using platform::RegistryKey;
using platform::RegistryRoot;

constexpr uint64_t kK = 1024, kM = kK * 1024, kG = kM * 1024;

// kG is 1,073,741,824, so kG * 53 / 100 drops .72 of a byte and kG plus it is 1,642,824,990, just
// under 1.53G. The +1 makes 1,642,824,991, which shows as 1.53G.
TEST(MachineMeasuresTest, AmountsTakeTheLargestUnitAndAreCutToTwoDecimals) {
  struct Case {
    uint64_t bytes;
    const wchar_t* separator;
    const wchar_t* text;
  } cases[] = {
      {0, L".", L"0B"},
      {1023, L".", L"1023B"},
      {1024, L".", L"1K"},
      {1536, L".", L"1.5K"},
      {kM - 1, L".", L"1023.99K"},
      {2047 * kM, L".", L"1.99G"},  // 1.999 cut, not rounded
      {kG + kG * 53 / 100 + 1, L",", L"1,53G"},
      {kG * 105 / 100 + 1, L".", L"1.05G"},
      {3 * kG * 1024, L".", L"3072G"},  // no unit above G
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AmountText(AmountOf(c.bytes), c.separator), c.text);
  }
}

// The cases expect a total near a usual size to take it: 1022M gives 1G, 30M to 34M give 32M, 510M
// gives 512M and 7.49G gives 7.5G. 1021M, 35M, 1.2G and 33.01G keep their own value.
TEST(MachineMeasuresTest, MemoryTotalsSnapToTheSizesMachinesAreSoldWith) {
  struct Case {
    uint64_t bytes;
    const wchar_t* nominal;
  } cases[] = {
      {2047 * kM, L"2G"},            // 1.99G
      {1023 * kM, L"1G"},            {1022 * kM, L"1G"},
      {1021 * kM, L"1021M"},         {700 * kM + kM / 2, L"700M"},  // M cut to a whole number
      {30 * kM, L"32M"},             {34 * kM, L"32M"},
      {35 * kM, L"35M"},             {510 * kM, L"512M"},
      {kG * 749 / 100 + 1, L"7.5G"}, {kG * 748 / 100 + 1, L"7.48G"},
      {kG * 1601 / 100 + 1, L"16G"}, {kG * 3301 / 100 + 1, L"33.01G"},  // only even numbers above 32
      {kG * 3399 / 100 + 1, L"34G"}, {kG * 25599 / 100 + 1, L"256G"},
      {kG * 120 / 100 + 1, L"1.2G"},  // below 1.49 nothing snaps
      {kK * 900 + 512, L"900K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nominal);
    EXPECT_EQ(AmountText(NominalMemory(AmountOf(c.bytes)), L"."), c.nominal);
  }
}

TEST(MachineMeasuresTest, MemoryIsMeasuredAsNominalTotalAndExactFree) {
  MemoryMachine m;
  // The 2047M total snaps to 2G, while the free 700.5M is only formatted, with the environment's
  // comma.
  m.system.SetPhysicalMemory(2047 * kM, 700 * kM + kM / 2);
  m.environment.SetDecimalSeparator(L",");
  MemoryMeasure memory = MeasureMemory(m.system, m.environment);
  EXPECT_EQ(memory.total, L"2G");
  EXPECT_EQ(memory.free, L"700,5M");
  m.system.SetPhysicalMemory(0, 0, false);
  memory = MeasureMemory(m.system, m.environment);
  EXPECT_EQ(memory.total, L"0B");
  EXPECT_EQ(memory.free, L"0B");
}

class ProcessorsTest : public ::testing::Test {
 protected:
  // Creates processor key number n, and gives it a ~MHz value only when speed is not null.
  void Processor(int n, const RegistryValue* speed) {
    RegistryKey key{RegistryRoot::LocalMachine, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\" + std::to_wstring(n)};
    bool created = false;
    m.registry.CreateKey(key, created);
    if (speed) m.registry.SetValue(key, L"~MHz", *speed);
  }
  MemoryMachine m;
};

TEST_F(ProcessorsTest, SpeedsAreReadAsNumbersOrTextsUpToTheFirstMissingKey) {
  // 0x960 is 2400 and the blanks around 1200 are dropped, so the three counted speeds add to 6000.
  RegistryValue dword = DwordValue(2400), hex = TextValue(L"0x960"), decimal = TextValue(L" 1200 ");
  Processor(0, &dword);
  Processor(1, &hex);
  Processor(2, &decimal);
  Processor(4, &dword);  // after a gap: not counted
  ProcessorMeasure cpu = MeasureProcessors(m.registry);
  EXPECT_TRUE(cpu.measured);
  EXPECT_EQ(cpu.count, 3);
  EXPECT_EQ(cpu.speeds, (std::vector<int64_t>{2400, 2400, 1200}));
  EXPECT_EQ(SpeedText(cpu.Total()), L"6000 Mhz");
}

TEST_F(ProcessorsTest, KeysWithoutSpeedsAreCountedButMeasureNothing) {
  EXPECT_FALSE(MeasureProcessors(m.registry).measured);
  Processor(0, nullptr);
  ProcessorMeasure cpu = MeasureProcessors(m.registry);
  EXPECT_EQ(cpu.count, 1);
  EXPECT_FALSE(cpu.measured);
}

TEST(MachineMeasuresTest, DiskSpaceIsThatOfTheFoldersDriveRoot) {
  MemoryMachine m;
  UnicodeFile files(m.machine);
  m.files.SetFreeSpace(static_cast<int64_t>(kG + kG / 2));
  DiskMeasure disk = MeasureDisk(files, m.environment, L"C:\\Program Files\\Not Yet Made");
  EXPECT_EQ(disk.drive, L"C");
  EXPECT_EQ(disk.total, L"500G");
  EXPECT_EQ(disk.free, L"1.5G");
  ASSERT_FALSE(m.files.Calls().empty());
  EXPECT_EQ(m.files.Calls().back().path, L"C:\\");

  disk = MeasureDisk(files, m.environment, L"Q:\\Apps");  // no such drive
  EXPECT_EQ(disk.drive, L"Q");
  EXPECT_EQ(disk.total, L"0B");
  EXPECT_EQ(disk.free, L"0B");
}

}  // namespace
}  // namespace tovak
