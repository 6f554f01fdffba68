#include "platform/memory/memory_system.h"

#include "core/text_case.h"

namespace tovak::platform {
namespace {

constexpr SysError kErrorNoSuchPrivilege = 1313;
constexpr SysError kErrorPrivilegeNotHeld = 1314;

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page has no character.
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsCp1252(int codePage) { return codePage == 0 || codePage == 1252; }

}  // namespace

MemorySystem::MemorySystem(MemoryFileSystem& files) : files_(files) {
  version_.major = 6;
  version_.minor = 1;
  version_.build = 7601;
  version_.platformId = kPlatformNt;
  version_.servicePack = L"Service Pack 1";
  version_.servicePackMajor = 1;
  version_.productType = kProductWorkstation;
  held_ = {L"SeShutdownPrivilege", L"SeRestorePrivilege", L"SeBackupPrivilege", L"SeTakeOwnershipPrivilege"};
  environment_ = {{L"SystemRoot", L"C:\\Windows"}, {L"TEMP", L"C:\\Users\\user\\AppData\\Local\\Temp"}};
}

bool MemorySystem::GetVersion(WindowsVersion& out) {
  if (!versionAvailable_) return false;
  out = version_;
  return true;
}

void MemorySystem::SetWow64(bool wow64) {
  wow64_ = wow64;
  files_.SetWow64(wow64);
}

std::wstring MemorySystem::SystemWow64Directory() { return wow64_ ? L"C:\\Windows\\SysWOW64" : std::wstring(); }

bool MemorySystem::DisableRedirection(uintptr_t& previous) {
  if (!wow64_) return false;
  previous = redirectionDisabled_ ? 1 : 0;
  redirectionDisabled_ = true;
  files_.SetRedirectionDisabled(true);
  return true;
}

bool MemorySystem::RevertRedirection(uintptr_t previous) {
  if (!wow64_) return false;
  redirectionDisabled_ = previous != 0;
  files_.SetRedirectionDisabled(redirectionDisabled_);
  return true;
}

void MemorySystem::SetPrivilegeHeld(const std::wstring& name, bool held) {
  if (held) {
    held_.insert(name);
  } else {
    held_.erase(name);
    enabled_.erase(name);
  }
}

PrivilegeAdjustment MemorySystem::AdjustPrivilege(const std::wstring& name, bool enable) {
  static const wchar_t* kKnown[] = {L"SeShutdownPrivilege", L"SeRestorePrivilege", L"SeBackupPrivilege",
                                    L"SeTakeOwnershipPrivilege", L"SeDebugPrivilege", L"SeSecurityPrivilege"};
  bool known = false;
  for (const wchar_t* k : kKnown) known = known || name == k;
  if (!known) return {false, kErrorNoSuchPrivilege};
  if (!held_.count(name)) return {true, kErrorNotAllAssigned};
  if (enable) {
    enabled_.insert(name);
  } else {
    enabled_.erase(name);
  }
  return {true, kOk};
}

SysError MemorySystem::ExitWindows(uint32_t flags, uint32_t reason) {
  if (!enabled_.count(L"SeShutdownPrivilege")) return kErrorPrivilegeNotHeld;
  if (restartRefusal_) return restartRefusal_;
  restarts_.push_back({flags, reason});
  return kOk;
}

bool MemorySystem::GetEnvironmentVariable(const std::wstring& name, std::wstring& value) {
  for (const auto& [key, v] : environment_) {
    if (EqualsNoCase(key, name)) {
      value = v;
      return true;
    }
  }
  return false;
}

std::wstring MemorySystem::TempFolder() {
  std::wstring temp;
  GetEnvironmentVariable(L"TEMP", temp);
  return temp;
}

bool MemorySystem::SetCurrentDirectory(const std::wstring& path) {
  if (!files_.IsFolder(path)) return false;
  currentDirectory_ = path;
  return true;
}

bool MemorySystem::ReadOwnResource(const std::wstring& type, uint16_t id, std::string& bytes) {
  auto it = resources_.find({ToUpper(type), id});
  if (it == resources_.end()) return false;
  bytes = it->second;
  return true;
}

bool MemorySystem::AnsiToWide(int codePage, const std::string& bytes, std::wstring& text) {
  if (!IsCp1252(codePage)) return false;
  text.clear();
  for (unsigned char b : bytes) {
    char16_t c = b;
    if (b >= 0x80 && b < 0xA0) c = kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : 0xFFFD;
    text += static_cast<wchar_t>(c);
  }
  return true;
}

bool MemorySystem::WideToAnsi(int codePage, const std::wstring& text, std::string& bytes, bool& lossless) {
  if (!IsCp1252(codePage)) return false;
  bytes.clear();
  lossless = true;
  for (wchar_t c : text) {
    char32_t u = static_cast<char32_t>(c);
    int byte = -1;
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) byte = static_cast<int>(u);
    for (int k = 0; k < 32 && byte < 0; ++k)
      if (kCp1252High[k] && kCp1252High[k] == u) byte = 0x80 + k;
    if (byte < 0) {
      lossless = false;
      byte = '?';
    }
    bytes += static_cast<char>(byte);
  }
  return true;
}

}  // namespace tovak::platform
