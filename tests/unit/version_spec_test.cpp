/*
 * Checks MatchWindowsList and ExtendNoInstallList. MatchWindowsList decides whether a detected
 * WindowsVersion, together with a 64-bit flag, is named by a comma-separated list of version
 * codes. ExtendNoInstallList widens such a list to later service packs. Nt and Win9x build version
 * records for the two platforms, and each table row pairs a list and a machine with the expected
 * answer.
 */
#include "core/version_spec.h"

#include <gtest/gtest.h>

namespace tovak {
namespace {

// kServer is the product type the cases pair with server codes such as 2008R2, 2008 and 2019.
constexpr uint8_t kWs = kProductWorkstation, kServer = 3;

WindowsVersion Nt(uint32_t major, uint32_t minor, uint32_t build, uint8_t product = kWs, uint16_t sp = 0,
                  const wchar_t* spText = L"") {
  WindowsVersion v;
  v.major = major, v.minor = minor, v.build = build, v.platformId = kPlatformNt;
  v.productType = product, v.servicePackMajor = sp, v.servicePack = spText;
  return v;
}

// Win9x records differ only in minor and service-pack text, which the 95 and 98 sub-release codes
// depend on.
WindowsVersion Win9x(uint32_t minor, const wchar_t* spText) {
  WindowsVersion v;
  v.major = 4, v.minor = minor, v.build = 1000, v.platformId = kPlatformWin9x, v.servicePack = spText;
  return v;
}

TEST(MatchWindowsList, Table) {
  const WindowsVersion xp = Nt(5, 1, 2600, kWs, 2, L"Service Pack 2"), xpRtm = Nt(5, 1, 2600);
  const WindowsVersion win7 = Nt(6, 1, 7601, kWs, 1), r2 = Nt(6, 1, 7601, kServer, 1);
  const WindowsVersion win8 = Nt(6, 2, 9200), win81 = Nt(6, 3, 9600), s2008 = Nt(6, 0, 6001, kServer, 1);
  const WindowsVersion w10_17134 = Nt(10, 0, 17134), w10_18362 = Nt(10, 0, 18362), s2019 = Nt(10, 0, 17763, kServer);
  const WindowsVersion nt4 = Nt(4, 0, 1381, 0, 6, L"Service Pack 6a"), nt4Rtm = Nt(4, 0, 1381, 0);
  struct Case {
    const wchar_t* list;
    WindowsVersion windows;
    bool is64;
    bool expected;
  };
  // Entries are trimmed and matched in any case. SPn needs that service pack, while ORIG and SP0
  // need none. A workstation code such as 7 refuses the server build of the same version, and a
  // server code refuses the workstation build; 8 does not cover 8.1. For 10 the SP number is
  // checked against the build: 10SP17763 rejects build 17134 but accepts 18362.
  const Case cases[] = {
      {L" xp ", xp, false, true},           {L"XPSP2", xp, false, true},
      {L"XPSP3", xp, false, false},         {L"XPORIG", xp, false, false},
      {L"XPORIG", xpRtm, false, true},      {L"XPSP0", xpRtm, false, true},
      {L"XPSP0", xp, false, false},         {L"7", win7, false, true},
      {L"7", r2, false, false},             {L"2008R2", r2, false, true},
      {L"2008R2", win7, false, false},      {L"7SP1", win7, false, true},
      {L"7SP2", win7, false, false},        {L"8", win81, false, false},
      {L"81", win81, false, true},          {L"8", win8, false, true},
      {L"VISTA", s2008, false, false},      {L"2008", s2008, false, true},
      {L"10SP17134", w10_17134, true, true},  {L"10SP16299", w10_17134, true, false},
      {L"10SP17763", w10_17134, true, false}, {L"10SP17763", w10_18362, true, true},
      {L"10SP17763,10SP19000", w10_18362, true, true},
      {L"10", w10_18362, true, true},       {L"2016", s2019, true, false},
      {L"2019", s2019, true, true},         {L"2019SP0", s2019, true, true},
      {L"ALL32BIT", win7, true, false},     {L"ALL32BIT", win7, false, true},
      {L"xp, ALL64BIT", win7, true, true},  {L"OS-XP", xp, false, true},
      {L"OS-7", win7, false, false},
      {L"XP7", xp, false, true},  // "XP" need only occur in the entry, so "OS-XP OS-7" still names XP
      {L"NT4SP6", nt4, false, true},        {L"NT4SP0", nt4, false, false},
      {L"NT4SP0", nt4Rtm, false, true},     {L"9XME", Win9x(90, L""), false, true},
      {L"95A", Win9x(0, L""), false, true}, {L"95BC", Win9x(0, L" B"), false, true},
      {L"98SE", Win9x(10, L" A "), false, true}, {L"98ORIG", Win9x(10, L" A "), false, false},
      {L"", xp, false, false},              {L"  ", xp, false, false},
      {L"XP", WindowsVersion(), false, false},   // never detected
      {L"nonsense, 7SPx, ,", win7, false, false},
  };
  // The row index in the failure message tells which case failed.
  for (const auto& c : cases)
    EXPECT_EQ(MatchWindowsList(c.list, c.windows, c.is64), c.expected) << "case " << (&c - cases);
}

TEST(ExtendNoInstallList, LaterServicePacksAreRefusedToo) {
  // Each SPn entry gains SP(n+1) through SP3 in upper case, grouped after the original entries;
  // '7SP1,7SP2' comes back unchanged.
  EXPECT_EQ(ExtendNoInstallList(L"7sp1"), L"7sp1,7SP2,7SP3");
  EXPECT_EQ(ExtendNoInstallList(L"7SP1,7SP2"), L"7SP1,7SP2");
  EXPECT_EQ(ExtendNoInstallList(L"81SP0,2012R2SP0"), L"81SP0,2012R2SP0,81SP1,81SP2,81SP3,2012R2SP1,2012R2SP2,2012R2SP3");
  const WindowsVersion win7sp2 = Nt(6, 1, 7601, kWs, 2);
  // The widened list then matches a service pack that the original list did not name.
  EXPECT_TRUE(MatchWindowsList(ExtendNoInstallList(L"7SP1"), win7sp2, false));
  // LeadingNumber reads the digits at the start of the text and gives 0 when it does not start
  // with one.
  EXPECT_EQ(LeadingNumber(L"17134abc"), 17134);
  EXPECT_EQ(LeadingNumber(L"x1"), 0);
}

}  // namespace
}  // namespace tovak
