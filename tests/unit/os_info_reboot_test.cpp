#include "services/os_info_reboot.h"

#include <gtest/gtest.h>

#include "platform/memory/memory_machine.h"

namespace tovak {
namespace {

using platform::MemoryMachine;

TEST(OSInfoReboot, DetectsAndNamesTheVersion) {
  MemoryMachine m;
  WindowsVersion v;
  v.major = 10, v.minor = 0, v.build = 17763, v.platformId = kPlatformNt, v.productType = kProductWorkstation;
  v.servicePack = std::wstring(L"\0junk", 5);
  m.system.SetVersion(v);
  m.system.SetWow64(true);
  OSInfoReboot os(m.system);
  os.Detect();
  EXPECT_EQ(os.Name(), L"Windows 10 Version 1809 Build 17763");
  EXPECT_TRUE(os.IsWow64());
  EXPECT_TRUE(os.Is64BitWindows());
  EXPECT_EQ(os.SystemFolder32(), L"C:\\Windows\\SysWOW64");

  m.system.SetVersion(v, false);  // the system would not say
  os.Detect();
  EXPECT_EQ(os.Name(), L"");
  EXPECT_EQ(os.Version().major, 0u);
}

TEST(OSInfoReboot, RestartAsksForAPlannedInstallationRestart) {
  MemoryMachine m;
  OSInfoReboot os(m.system);
  os.Detect();
  OSInfoReboot::RestartResult r = os.Restart();
  EXPECT_TRUE(r.accepted);
  ASSERT_EQ(m.system.Restarts().size(), 1u);
  EXPECT_EQ(m.system.Restarts()[0].flags, platform::kEwxReboot);
  EXPECT_EQ(m.system.Restarts()[0].reason, 0x80040002u);
}

TEST(OSInfoReboot, ARefusedRestartIsReportedNotSwallowed) {
  MemoryMachine m;
  OSInfoReboot os(m.system);
  os.Detect();
  m.system.SetPrivilegeHeld(L"SeShutdownPrivilege", false);  // AdjustTokenPrivileges "succeeds" with 1300
  OSInfoReboot::RestartResult r = os.Restart();
  EXPECT_FALSE(r.accepted);
  EXPECT_EQ(r.error, platform::kErrorNotAllAssigned);
  EXPECT_TRUE(m.system.Restarts().empty());

  m.system.SetPrivilegeHeld(L"SeShutdownPrivilege", true);
  m.system.RefuseRestart(1115);  // a shutdown already in progress
  r = os.Restart();
  EXPECT_FALSE(r.accepted);
  EXPECT_EQ(r.error, 1115u);
}

TEST(Win64Redirection, OffForAScopeAndTheFormerStateBack) {
  MemoryMachine m;
  m.system.SetWow64(true);
  m.files.AddFolder(L"C:\\Windows\\System32");
  m.files.AddFolder(L"C:\\Windows\\SysWOW64");
  m.files.AddFile(L"C:\\Windows\\System32\\drivers\\etc\\hosts", "h");
  Win64Redirection redirection(m.system);
  platform::FileAttributeData data;
  m.files.AddFile(L"C:\\Windows\\SysWOW64\\x.dll", "32");
  EXPECT_EQ(m.files.GetAttributes(L"C:\\Windows\\System32\\x.dll", data), 0u);  // redirected to SysWOW64
  EXPECT_EQ(m.files.GetAttributes(L"C:\\Windows\\System32\\drivers\\etc\\hosts", data), 0u);  // exempt
  {
    RedirectionOff off(redirection);
    EXPECT_TRUE(m.system.RedirectionDisabled());
    EXPECT_NE(m.files.GetAttributes(L"C:\\Windows\\System32\\x.dll", data), 0u);
    {
      RedirectionOff nested(redirection);  // already off: left off by the inner scope
    }
    EXPECT_TRUE(m.system.RedirectionDisabled());
  }
  EXPECT_FALSE(m.system.RedirectionDisabled());

  MemoryMachine plain;  // 32-bit Windows: nothing to switch, and no failure
  Win64Redirection none(plain.system);
  EXPECT_TRUE(none.Disable());
  EXPECT_TRUE(none.Revert());
}

// A scope asks for redirection off or on; the state it finds comes back at
// its end, also when the scope is left by an exception.
TEST(Win64Redirection, AScopeSwitchesEitherWayAndPutsTheFormerStateBack) {
  struct Case {
    bool offBefore, offWanted;
  } cases[] = {{false, true}, {false, false}, {true, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "off before " << c.offBefore << ", wanted " << c.offWanted);
    MemoryMachine m;
    m.system.SetWow64(true);
    Win64Redirection redirection(m.system);
    if (c.offBefore) redirection.Disable();
    try {
      RedirectionScope scope(redirection, c.offWanted);
      EXPECT_EQ(m.system.RedirectionDisabled(), c.offWanted);
      EXPECT_EQ(redirection.IsDisabled(), c.offWanted);
      throw 1;
    } catch (int) {
    }
    EXPECT_EQ(m.system.RedirectionDisabled(), c.offBefore);
    EXPECT_EQ(redirection.IsDisabled(), c.offBefore);
  }
}

}  // namespace
}  // namespace tovak
