/*
 * Tests NameWindowsVersion, IsAtLeast and NormalizeWindowsVersion on hand-built WindowsVersion
 * records. Nt and Win9x fill the fields these functions read. Names are built from major, minor,
 * product type, service-pack text or number, and build. An all-default record stands for failed
 * detection.
 */
#include "core/windows_version.h"

#include <gtest/gtest.h>

namespace tovak {
namespace {

WindowsVersion Nt(uint32_t major, uint32_t minor, uint32_t build, uint8_t product = kProductWorkstation,
                  const wchar_t* sp = L"", uint16_t spMajor = 0) {
  WindowsVersion v;
  v.major = major;
  v.minor = minor;
  v.build = build;
  v.platformId = kPlatformNt;
  v.productType = product;
  v.servicePack = sp;
  v.servicePackMajor = spMajor;
  return v;
}

WindowsVersion Win9x(uint32_t minor, uint32_t build, const wchar_t* sp) {
  WindowsVersion v;
  v.major = 4;
  v.minor = minor;
  v.build = build;
  v.platformId = kPlatformWin9x;
  v.servicePack = sp;
  return v;
}

constexpr uint8_t kServer = 3;

TEST(WindowsVersion, ExactNames) {
  struct Case {
    WindowsVersion v;
    const wchar_t* name;
  };
  // A known 10 build adds its release label, such as RTM or Version 1809; an unknown build adds
  // none, and the server product type switches to the server release. 2008 R2 falls back to 'SP1'
  // from the number when the pack text is empty. NT 4.0 shortens 'Service Pack 6a' to SP6a, calls
  // pack 7 unknown and an empty pack RTM. 9x sub-releases come from the pack text.
  const Case cases[] = {
      {Nt(10, 0, 17763), L"Windows 10 Version 1809 Build 17763"},
      {Nt(10, 0, 17763, kServer), L"Windows Server 2019 RTM Build 17763"},
      {Nt(10, 0, 14393, kServer), L"Windows Server 2016 RTM Build 14393"},
      {Nt(10, 0, 16299, kServer), L"Windows Server 2016 Version 1709 Build 16299"},
      {Nt(10, 0, 10240), L"Windows 10 RTM Build 10240"},
      {Nt(10, 0, 19041), L"Windows 10 Build 19041"},  // a release the table does not know
      {Nt(6, 3, 9600), L"Windows 8.1 Build 9600"},
      {Nt(6, 3, 9600, kServer), L"Windows Server 2012 R2 Build 9600"},
      {Nt(6, 2, 9200), L"Windows 8 Build 9200"},
      {Nt(6, 1, 7601, kProductWorkstation, L"Service Pack 1", 1), L"Windows 7 Service Pack 1 Build 7601"},
      {Nt(6, 1, 7601, kServer, L"", 1), L"Windows Server 2008 R2 SP1 Build 7601"},
      {Nt(6, 0, 6002, kServer, L"Service Pack 2", 2), L"Windows Server 2008 Service Pack 2 Build 6002"},
      {Nt(5, 1, 2600, kProductWorkstation, L"Service Pack 3", 3), L"Windows XP Service Pack 3 Build 2600"},
      {Nt(5, 0, 2195), L"Windows 2000 Build 2195"},
      {Nt(5, 2, 3790, kServer), L"Windows Server 2003 Build 3790"},
      {Nt(4, 0, 1381, 0, L"Service Pack 6a"), L"Windows NT 4.0 SP6a Build 1381"},
      {Nt(4, 0, 1381, 0, L"Service Pack 4"), L"Windows NT 4.0 SP4 Build 1381"},
      {Nt(4, 0, 1381, 0, L"Service Pack 7"), L"Windows NT 4.0 Unknown SP Level Build 1381"},
      {Nt(4, 0, 1381, 0, L""), L"Windows NT 4.0 RTM Build 1381"},
      {Nt(3, 51, 1057, 0), L"Windows NT 3.51 Build 1057"},
      {Win9x(0, 950, L""), L"Windows 95 A Build 950"},
      {Win9x(0, 1111, L" B"), L"Windows 95 B Build 1111"},
      {Win9x(0, 1212, L" C"), L"Windows 95 C Build 1212"},
      {Win9x(10, 1998, L""), L"Windows 98 Build 1998"},
      {Win9x(10, 2222, L" A "), L"Windows 98 SE Build 2222"},
      {WindowsVersion(), L""},  // detection failed
  };
  for (const auto& c : cases) EXPECT_EQ(NameWindowsVersion(c.v), c.name) << "case " << (&c - cases);
}

TEST(WindowsVersion, VersionThresholds) {
  // Major is compared first, then minor.
  EXPECT_FALSE(IsAtLeast(Nt(5, 0, 2195), 5, 1));  // Windows 2000 is below XP
  EXPECT_TRUE(IsAtLeast(Nt(5, 1, 2600), 5, 1));
  EXPECT_TRUE(IsAtLeast(Nt(10, 0, 17763), 6, 2));
  EXPECT_FALSE(IsAtLeast(Nt(6, 1, 7601), 6, 2));
}

TEST(WindowsVersion, NormalisingThe9xReports) {
  // For a 9x record only the low 16 bits of build survive (0x45A0BB8 gives 0xBB8, printed as
  // 3000), and this minor-10 record comes back with minor 90 and the ME name.
  WindowsVersion me = NormalizeWindowsVersion(Win9x(10, 0x45A0BB8, L""));
  EXPECT_EQ(me.minor, 90u);
  EXPECT_EQ(me.build, 0xBB8u);
  EXPECT_EQ(NameWindowsVersion(me), L"Windows ME Build 3000");
  EXPECT_EQ(NormalizeWindowsVersion(Win9x(10, 0x040A08AE, L" A ")).build, 0x08AEu);
  EXPECT_EQ(NormalizeWindowsVersion(Nt(10, 0, 17763)).build, 17763u);  // NT builds stay
}

}  // namespace
}  // namespace tovak
