/*
 * Decides whether the running Windows is one that a definition-file list names, and widens
 * NOINSTALLOS lists. MatchWindowsList gathers the builds named by every 10SP, 2016SP and 2019SP
 * entry into one BuildFamily each, then tests each entry through EntryHolds. Service-pack suffixes
 * go through ServicePackHolds. For the Windows 10 and server builds, BuildRangeHolds ends an
 * entry's range at its own build and starts it after the nearest lower release or listed build of
 * its family.
 */
#include "core/version_spec.h"

#include <algorithm>
#include <cwchar>
#include <functional>
#include <vector>

#include "core/text_case.h"
#include "core/text_helpers.h"

namespace tovak {
namespace {

const uint32_t kWindows10Releases[] = {10240, 10586, 14393, 15063, 16299, 17134, 17763};
const uint32_t kServer2016Releases[] = {14393, 16299, 17134};
const uint32_t kServer2019Releases[] = {17763};

struct Running {
  const WindowsVersion& v;
  std::wstring sp;  // upper-cased service-pack text
  bool nt() const { return v.platformId == kPlatformNt; }
  bool is(uint32_t major, uint32_t minor) const { return v.major == major && v.minor == minor; }
  bool server() const { return v.productType != kProductWorkstation; }
  bool ten() const { return is(10, 0) || is(6, 4); }
};

// The builds an entry of one family may name, and how it names them.
struct BuildFamily {
  const uint32_t* releases;
  std::size_t releaseCount;
  uint32_t first;            // the first release: "SP" up to it names the builds up to it
  // The builds named by this family's entries across the whole list, so that each entry's range
  // stops at the next one below it.
  std::vector<long long> listed;
};

// The service-pack suffix: nothing, or "SP" and a level that must be the running one.
bool ServicePackHolds(const std::wstring& entry, const Running& w, bool nt4) {
  std::size_t p = entry.find(L"SP");
  // Without a suffix any level holds, except that an entry containing XPORIG requires service-pack
  // level 0.
  if (p == std::wstring::npos) return !(Contains(entry, L"XPORIG") && w.v.servicePackMajor != 0);
  std::wstring n = entry.substr(p + 2);
  if (n == L"0") return nt4 ? !Contains(w.sp, L"SERVICE PACK") : w.v.servicePackMajor == 0;
  // NT 4.0 is judged by its CSD text, so "NT4SP6" also matches "Service Pack 6a". Other versions
  // compare the decimal text of the major level, so "SP03" never matches.
  return nt4 ? Contains(w.sp, L"SERVICE PACK " + n) : std::to_wstring(w.v.servicePackMajor) == n;
}

// Whether `build` lies in the range the entry's number `x` names within its family.
bool BuildRangeHolds(long long x, const BuildFamily& f, uint32_t build) {
  long long t = f.first;
  for (std::size_t i = 0; i < f.releaseCount; ++i)
    if (f.releases[i] < x) t = std::max<long long>(t, f.releases[i]);
  for (long long l : f.listed)
    if (l < x) t = std::max(t, l);
  // E.g. the list "10SP15063,10SP17134": for 17134 the largest release or listed build below it is
  // 16299, so builds 16300 to 17134 hold. For 15063 it is 14393, giving builds 14394 to 15063.
  if (t < build && build <= x) return true;
  long long newest = f.releases[f.releaseCount - 1];
  long long largest = f.listed.empty() ? 0 : *std::max_element(f.listed.begin(), f.listed.end());
  // The largest listed build, if it is at or past the newest known release, also takes every later
  // build, e.g. "10SP17763" holds on 18362.
  return build >= x && x >= newest && x == largest;
}

bool Windows10Holds(const std::wstring& entry, const Running& w, const BuildFamily& f) {
  if (w.server() || !w.ten()) return false;
  std::size_t p = entry.find(L"SP");
  if (p == std::wstring::npos) return true;
  long long x = LeadingNumber(entry.substr(p + 2));
  if (x <= 10240) return w.v.build < 10241;
  return w.is(10, 0) && BuildRangeHolds(x, f, w.v.build);
}

bool Server2016Holds(const std::wstring& entry, const Running& w, const BuildFamily& f) {
  if (!w.server() || !w.ten()) return false;
  std::size_t p = entry.find(L"SP");
  // Without a number the entry takes every 6.4 build and the 10.0 builds below 17135, which are
  // the ones Server2019Holds leaves.
  if (p == std::wstring::npos) return w.is(6, 4) || w.v.build < 17135;
  long long x = LeadingNumber(entry.substr(p + 2));
  if (x <= 14393) return w.v.build < 14394;
  if (!w.is(10, 0)) return false;
  // The cap keeps the open-ended case off Server 2019 builds: "2016SP17134" holds on 17134 but not
  // on 17763.
  if (BuildRangeHolds(x, f, w.v.build)) return w.v.build < 17135 || w.v.build <= x;
  return false;
}

bool Server2019Holds(const std::wstring& entry, const Running& w, const BuildFamily& f) {
  if (!w.server() || !w.is(10, 0)) return false;
  std::size_t p = entry.find(L"SP");
  if (p == std::wstring::npos) return w.v.build > 17134;
  long long x = LeadingNumber(entry.substr(p + 2));
  // Entries up to 17763 name the Server 2019 builds from 17135 through 17763.
  if (x <= 17763) return w.v.build >= 17135 && w.v.build <= 17763;
  return BuildRangeHolds(x, f, w.v.build);
}

bool EntryHolds(const std::wstring& e, const Running& w, BuildFamily (&families)[3]) {
  const WindowsVersion& v = w.v;
  bool nine = !w.nt() && v.major == 4;
  auto sp = [&](bool nt4 = false) { return ServicePackHolds(e, w, nt4); };
  // "9XME", "95" and "98" must equal the entry. 7, 8, 81, 2012, 2012R2, 10, 2016 and 2019 must
  // begin it, and the rest need only occur in it. Look-alikes are kept apart by the exclusions of
  // 81, 2008R2 and 2012R2, and by product type where one version number serves both workstation
  // and server.
  return (e == L"9XME" && ((nine && (v.minor == 0 || v.minor == 3)) || (v.major == 4 && (v.minor == 10 || v.minor == 90)))) ||
         (e == L"95" && nine && v.minor == 0) ||
         (Contains(e, L"95A") && nine && v.minor == 0 && !Contains(w.sp, L" B") && !Contains(w.sp, L" C")) ||
         (Contains(e, L"95BC") && nine && ((v.minor == 0 && (Contains(w.sp, L" B") || Contains(w.sp, L" C"))) || v.minor == 3)) ||
         (e == L"98" && w.is(4, 10)) ||
         (Contains(e, L"98ORIG") && w.is(4, 10) && !Contains(w.sp, L" A")) ||
         (Contains(e, L"98SE") && w.is(4, 10) && Contains(w.sp, L" A")) ||
         (Contains(e, L"ME") && w.is(4, 90)) ||
         (Contains(e, L"NT4") && w.is(4, 0) && w.nt() && sp(true)) ||
         (Contains(e, L"2000") && w.is(5, 0) && sp()) ||
         (Contains(e, L"XP") && w.is(5, 1) && sp()) ||
         (Contains(e, L"2003") && w.is(5, 2) && sp()) ||
         (Contains(e, L"VISTA") && w.is(6, 0) && !w.server() && sp()) ||
         (Contains(e, L"2008") && !Contains(e, L"2008R2") && w.is(6, 0) && w.server() && sp()) ||
         (Contains(e, L"2008R2") && w.is(6, 1) && w.server() && sp()) ||
         (StartsWith(e, L"7") && w.is(6, 1) && !w.server() && sp()) ||
         (StartsWith(e, L"8") && !Contains(e, L"81") && w.is(6, 2) && !w.server() && sp()) ||
         (StartsWith(e, L"81") && w.is(6, 3) && !w.server() && sp()) ||
         (StartsWith(e, L"2012") && !Contains(e, L"2012R2") && w.is(6, 2) && w.server() && sp()) ||
         (StartsWith(e, L"2012R2") && w.is(6, 3) && w.server() && sp()) ||
         (StartsWith(e, L"10") && Windows10Holds(e, w, families[0])) ||
         (StartsWith(e, L"2016") && Server2016Holds(e, w, families[1])) ||
         (StartsWith(e, L"2019") && Server2019Holds(e, w, families[2]));
}

}  // namespace

long long LeadingNumber(const std::wstring& text) {
  long long n = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') break;
    n = n * 10 + (c - L'0');
    // Stops once past 10^12, so the value stays well inside a long long. E.g. "17134abc" gives
    // 17134.
    if (n > 1000000000000LL) break;
  }
  return n;
}

bool MatchWindowsList(const std::wstring& list, const WindowsVersion& windows, bool is64BitWindows) {
  if (TrimBlanks(list).empty() || windows.major == 0) return false;
  std::wstring upper = ToUpper(list);
  std::vector<std::wstring> entries = SplitList(upper);
  BuildFamily families[3] = {{kWindows10Releases, 7, 10240, {}},
                             {kServer2016Releases, 3, 14393, {}},
                             {kServer2019Releases, 1, 17763, {}}};
  static const wchar_t* kPrefixes[3] = {L"10SP", L"2016SP", L"2019SP"};
  for (const auto& e : entries)
    for (int f = 0; f < 3; ++f)
      if (StartsWith(e, kPrefixes[f])) families[f].listed.push_back(LeadingNumber(e.substr(wcslen(kPrefixes[f]))));
  Running running{windows, ToUpper(windows.servicePack)};
  for (const auto& e : entries)
    if (EntryHolds(e, running, families)) return true;
  // ALL64BIT and ALL32BIT are searched in the whole list text, not per entry, and only after no
  // entry held.
  return (Contains(upper, L"ALL64BIT") && is64BitWindows) || (Contains(upper, L"ALL32BIT") && !is64BitWindows);
}

std::wstring ExtendNoInstallList(const std::wstring& noInstallOs) {
  static const wchar_t* kRows[][3] = {{L"7SP1", L"7SP2", L"7SP2,7SP3"},
                                      {L"2008R2SP1", L"2008R2SP2", L"2008R2SP2,2008R2SP3"},
                                      {L"8SP0", L"8SP1", L"8SP1,8SP2,8SP3"},
                                      {L"2012SP0", L"2012SP1", L"2012SP1,2012SP2,2012SP3"},
                                      {L"81SP0", L"81SP1", L"81SP1,81SP2,81SP3"},
                                      {L"2012R2SP0", L"2012R2SP1", L"2012R2SP1,2012R2SP2,2012R2SP3"}};
  std::wstring result = noInstallOs;
  for (const auto& row : kRows) {
    std::wstring upper = ToUpper(result);
    // The text is upper-cased again on each pass because result grows. E.g. "7sp1" becomes
    // "7sp1,7SP2,7SP3", while a list already holding 7SP2 is left as it is.
    if (Contains(upper, row[0]) && !Contains(upper, row[1])) result += std::wstring(L",") + row[2];
  }
  return result;
}

}  // namespace tovak
