/*
 * Names the running Windows from its reported version. NameWindowsVersion joins the product name
 * from Name9x or NameNt, then the service pack, then the release found in the build tables, then
 * the build. NormalizeWindowsVersion corrects a 9x report so that Name9x sees ME as minor 90.
 */
#include "core/windows_version.h"

#include "core/text_case.h"

namespace tovak {
namespace {

struct Release {
  uint32_t build;
  const wchar_t* name;
};

// Only exact build numbers match, so a build between releases gets no release name.
const Release kWindows10[] = {{10240, L"RTM"},          {10586, L"Version 1511"}, {14393, L"Version 1607"},
                              {15063, L"Version 1703"}, {16299, L"Version 1709"}, {17134, L"Version 1803"},
                              {17763, L"Version 1809"}};
const Release kServer2016[] = {{14393, L"RTM"}, {16299, L"Version 1709"}, {17134, L"Version 1803"}};
const Release kServer2019[] = {{17763, L"RTM"}};

template <std::size_t N>
std::wstring Lookup(const Release (&table)[N], uint32_t build) {
  for (const auto& r : table)
    if (r.build == build) return r.name;
  return std::wstring();
}

bool IsWindows10Family(const WindowsVersion& v) {
  return v.platformId == kPlatformNt && ((v.major == 6 && v.minor == 4) || v.major == 10);
}

bool IsServer2019(const WindowsVersion& v) {
  // A Windows 10 family server reporting 6.4, or a build up to 17134, is named Server 2016.
  return IsWindows10Family(v) && !IsWorkstation(v) && v.major == 10 && v.build >= 17135;
}

std::wstring Name9x(const WindowsVersion& v) {
  std::wstring sp = ToUpper(v.servicePack);
  if (v.minor == 0) {
    // " C" is tested before " B". A CSD text with neither gives 95 A.
    if (sp.find(L" C") != std::wstring::npos) return L"Windows 95 C";
    if (sp.find(L" B") != std::wstring::npos) return L"Windows 95 B";
    return L"Windows 95 A";
  }
  if (v.minor == 10) return sp.find(L" A") != std::wstring::npos ? L"Windows 98 SE" : L"Windows 98";
  if (v.minor == 90) return L"Windows ME";
  return L"Windows";
}

std::wstring NameNt(const WindowsVersion& v) {
  bool ws = IsWorkstation(v);
  if (v.major == 3) return L"Windows NT 3.51";
  if (v.major == 4) return L"Windows NT 4.0";
  // Any 5.x other than 5.0 and 5.1 is named Server 2003.
  if (v.major == 5) return v.minor == 0 ? L"Windows 2000" : v.minor == 1 ? L"Windows XP" : L"Windows Server 2003";
  if (v.major == 6 && v.minor == 0) return ws ? L"Windows Vista" : L"Windows Server 2008";
  if (v.major == 6 && v.minor == 1) return ws ? L"Windows 7" : L"Windows Server 2008 R2";
  if (v.major == 6 && v.minor == 2) return ws ? L"Windows 8" : L"Windows Server 2012";
  if (v.major == 6 && v.minor == 3) return ws ? L"Windows 8.1" : L"Windows Server 2012 R2";
  if (IsWindows10Family(v)) return ws ? L"Windows 10" : IsServer2019(v) ? L"Windows Server 2019" : L"Windows Server 2016";
  return L"Windows NT " + std::to_wstring(v.major) + L"." + std::to_wstring(v.minor);
}

std::wstring Nt4ServicePack(const WindowsVersion& v) {
  std::wstring sp = ToUpper(v.servicePack);
  if (sp.empty()) return L" RTM";
  // Only exact texts count, in any case: "Service Pack 6A" and "Service Pack 1" to "Service Pack
  // 6". Anything else is an unknown level.
  if (sp == L"SERVICE PACK 6A") return L" SP6a";
  for (wchar_t n = L'1'; n <= L'6'; ++n)
    if (sp == std::wstring(L"SERVICE PACK ") + n) return std::wstring(L" SP") + n;
  return L" Unknown SP Level";
}

}  // namespace

bool IsWorkstation(const WindowsVersion& v) { return v.productType == kProductWorkstation; }

bool IsAtLeast(const WindowsVersion& v, uint32_t major, uint32_t minor) {
  return v.major > major || (v.major == major && v.minor >= minor);
}

WindowsVersion NormalizeWindowsVersion(WindowsVersion v) {
  if (v.platformId != kPlatformWin9x) return v;
  // The ME test needs the full reported build, so it comes before the build is cut to its low 16
  // bits.
  if (v.major == 4 && v.minor == 10 && v.build == 0x45A0BB8) v.minor = 90;
  if (v.build > 5000) v.build &= 0xFFFF;
  return v;
}

std::wstring ReleaseName(const WindowsVersion& v) {
  if (!IsWindows10Family(v)) return std::wstring();
  if (IsWorkstation(v)) return Lookup(kWindows10, v.build);
  return IsServer2019(v) ? Lookup(kServer2019, v.build) : Lookup(kServer2016, v.build);
}

std::wstring NameWindowsVersion(const WindowsVersion& v) {
  if (v.major == 0 && v.platformId == 0) return std::wstring();
  if (v.platformId == kPlatformWin9x) return Name9x(v) + L" Build " + std::to_wstring(v.build);
  std::wstring name = NameNt(v);
  // NT 4.0 takes its service pack from Nt4ServicePack. Later versions print the CSD text as it is,
  // and use the major level only when that text is empty.
  if (v.major == 4) {
    name += Nt4ServicePack(v);
  } else if (!v.servicePack.empty()) {
    name += L" " + v.servicePack;
  } else if (v.servicePackMajor > 0) {
    name += L" SP" + std::to_wstring(v.servicePackMajor);
  }
  std::wstring release = ReleaseName(v);
  if (!release.empty()) name += L" " + release;
  // E.g. a 6.1 workstation with no CSD text, level 1 and build 7601 gives "Windows 7 SP1 Build
  // 7601"; it has no release name.
  return name + L" Build " + std::to_wstring(v.build);
}

}  // namespace tovak
