/*
 * Checks how the UAC state code is built. UacStateCode combines a LUA reading with an elevation
 * reading, and ReadLuaState reads EnableLUA from the policies key. UacState puts these together
 * with the Windows version and, when elevation is unknown, with whether Program Files can be
 * written. The fixture runs on an in-memory machine whose Program Files folder exists;
 * SetEnableLua creates the key before setting the value.
 */
#include "services/elevation_state.h"

#include <gtest/gtest.h>

#include "core/registry_value.h"
#include "platform/memory/memory_machine.h"

namespace tovak {
namespace {

TEST(UacStateCode, IsThreeTimesLuaPlusElevationExceptWhenNothingIsKnown) {
  struct Case {
    int lua, elevated, code;
  };
  const Case cases[] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {1, 0, 3}, {1, 1, 4},
                        {1, 2, 5}, {2, 0, 6}, {2, 1, 7}, {2, 2, kUacUnknown}};
  // The code is 3 × lua + elevated, so lua 2 with elevation 1 gives 7; only 2/2 maps to
  // kUacUnknown.
  for (const Case& c : cases) EXPECT_EQ(UacStateCode(c.lua, c.elevated), c.code) << c.lua << "/" << c.elevated;
}

class AdminTestsTest : public ::testing::Test {
 protected:
  AdminTestsTest() { m.files.AddFolder(L"C:\\Program Files"); }
  void SetEnableLua(const RegistryValue& value) {
    bool created = false;
    m.registry.CreateKey(policies, created);
    m.registry.SetValue(policies, L"EnableLUA", value);
  }
  int State(int major = 6) {
    WindowsVersion version;
    version.major = major;
    return UacState(version, m.registry, m.system, files, L"C:\\Program Files");
  }

  const platform::RegistryKey policies{platform::RegistryRoot::LocalMachine,
                                      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System"};
  platform::MemoryMachine m;
  UnicodeFile files{m.machine};
};

TEST_F(AdminTestsTest, AnUnreadableEnableLuaIsUnknownNeverOff) {
  EXPECT_EQ(ReadLuaState(m.registry), 2);  // no key
  SetEnableLua(TextValue(L"not a number"));
  EXPECT_EQ(ReadLuaState(m.registry), 2);
  SetEnableLua(DwordValue(0));
  EXPECT_EQ(ReadLuaState(m.registry), 0);
  SetEnableLua(DwordValue(1));
  EXPECT_EQ(ReadLuaState(m.registry), 1);
}

TEST_F(AdminTestsTest, AFilteredAdministratorIsNotElevated) {
  SetEnableLua(DwordValue(1));
  // LUA 1 with elevation 0 gives 3 × 1 + 0 = 3.
  m.system.SetAdministrator(true, 0);
  EXPECT_EQ(State(), 3);
  m.system.SetAdministrator(true, 1);
  EXPECT_EQ(State(), 4);
  EXPECT_EQ(State(5), kUacUnknown);  // before Windows Vista
}

TEST_F(AdminTestsTest, AnUnknownElevationCountsAsElevatedOnlyWhereProgramFilesCanBeWritten) {
  m.system.SetAdministrator(true, 2);
  EXPECT_EQ(State(), 7);  // lua unknown, Program Files writable
  m.files.InjectError(platform::FsOp::CreateFolder, L"Program Files", platform::kErrorAccessDenied, 100);
  m.files.InjectError(platform::FsOp::Open, L"Program Files", platform::kErrorAccessDenied, 100);
  // With creating and opening denied, the folder cannot be written, so elevation stays 2 and 2/2
  // gives kUacUnknown.
  EXPECT_EQ(ElevationOrWritable(m.system, files, L"C:\\Program Files"), 2);
  EXPECT_EQ(State(), kUacUnknown);
}

}  // namespace
}  // namespace tovak
