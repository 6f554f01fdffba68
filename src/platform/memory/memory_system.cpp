/*
 * Implements the in-memory machine's System for tests. The constructor seeds a version, four held
 * privileges and two environment variables, and setters let a test change them. SetBitness keeps
 * the WOW64 flag, the file system's redirection mode and the registry's views in step, so
 * redirection calls and folder lookups follow it. A privilege must be held before AdjustPrivilege
 * can enable it, and ExitWindows records a restart only while SeShutdownPrivilege is enabled.
 */
#include "platform/memory/memory_system.h"

#include <algorithm>

#include "core/text_case.h"

namespace tovak::platform {
namespace {

constexpr SysError kErrorNoSuchPrivilege = 1313;
constexpr SysError kErrorPrivilegeNotHeld = 1314;

}  // namespace

MemorySystem::MemorySystem(MemoryFileSystem& files, MemoryRegistry& registry) : files_(files), registry_(registry) {
  version_.major = 6;
  version_.minor = 1;
  version_.build = 7601;
  version_.platformId = kPlatformNt;
  version_.servicePack = L"Service Pack 1";
  version_.servicePackMajor = 1;
  version_.productType = kProductWorkstation;
  // Held but not enabled: enabled_ starts empty, so ExitWindows fails until AdjustPrivilege
  // enables SeShutdownPrivilege.
  held_ = {L"SeShutdownPrivilege", L"SeRestorePrivilege", L"SeBackupPrivilege", L"SeTakeOwnershipPrivilege"};
  environment_ = {{L"SystemRoot", L"C:\\Windows"}, {L"TEMP", L"C:\\Users\\user\\AppData\\Local\\Temp"}};
}

bool MemorySystem::GetVersion(WindowsVersion& out) {
  // When a test made the version unavailable, out is left untouched.
  if (!versionAvailable_) return false;
  out = version_;
  return true;
}

void MemorySystem::SetBitness(MachineBitness bitness) {
  bitness_ = bitness;
  // Only a 32-bit process on 64-bit Windows is WOW64; for a 64-bit process the redirection calls
  // return false.
  wow64_ = bitness == MachineBitness::Windows64Process32;
  files_.SetWow64(wow64_);
  registry_.SetBitness(bitness);
}

void MemorySystem::SetWow64(bool wow64) {
  SetBitness(wow64 ? MachineBitness::Windows64Process32 : MachineBitness::Windows32);
}

std::wstring MemorySystem::SystemWow64Directory() {
  return bitness_ == MachineBitness::Windows32 ? std::wstring() : L"C:\\Windows\\SysWOW64";
}

bool MemorySystem::DisableRedirection(uintptr_t& previous) {
  if (!wow64_) return false;
  // Tells whether redirection was already off, so nested pairs restore the outer state: disabling
  // twice yields 0 then 1, and reverting with 1 keeps it off.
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
    // Losing a privilege also drops its enabled state, so ExitWindows fails again afterwards.
    enabled_.erase(name);
  }
}

PrivilegeAdjustment MemorySystem::AdjustPrivilege(const std::wstring& name, bool enable) {
  static const wchar_t* kKnown[] = {L"SeShutdownPrivilege", L"SeRestorePrivilege", L"SeBackupPrivilege",
                                    L"SeTakeOwnershipPrivilege", L"SeDebugPrivilege", L"SeSecurityPrivilege"};
  bool known = false;
  // Names must match exactly, case included; SeDebugPrivilege and SeSecurityPrivilege are known
  // but not held by default.
  for (const wchar_t* k : kKnown) known = known || name == k;
  if (!known) return {false, kErrorNoSuchPrivilege};
  // The call is reported as made, with kErrorNotAllAssigned, and nothing is enabled or disabled.
  if (!held_.count(name)) return {true, kErrorNotAllAssigned};
  if (enable) {
    enabled_.insert(name);
  } else {
    enabled_.erase(name);
  }
  return {true, kOk};
}

SysError MemorySystem::ExitWindows(uint32_t flags, uint32_t reason) {
  // Checked before any refusal, so a missing privilege takes precedence over RefuseRestart; only a
  // request that passes both checks is recorded.
  if (!enabled_.count(L"SeShutdownPrivilege")) return kErrorPrivilegeNotHeld;
  if (restartRefusal_) return restartRefusal_;
  restarts_.push_back({flags, reason});
  return kOk;
}

bool MemorySystem::GetEnvironmentVariable(const std::wstring& name, std::wstring& value) {
  // A linear scan so that names match without regard to case; among keys that differ only by case,
  // the first in map order wins.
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
  // Only an existing folder can become current; the path is stored as given.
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

std::wstring MemorySystem::KnownFolder(KnownFolderId id) {
  auto found = knownFolders_.find(id);
  return found == knownFolders_.end() ? std::wstring() : found->second;
}

std::wstring MemorySystem::SpecialFolder(int csidl) {
  auto set = specialFolders_.find(csidl);
  // A path a test set takes precedence over every default, the bitness-dependent ones included.
  if (set != specialFolders_.end()) return set->second;
  // The shell folders of Windows 10 for the user "user"; tests may change any.
  static const std::map<int, std::wstring> kDefaults = {
      {0x00, L"C:\\Users\\user\\Desktop"},
      {0x02, L"C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
      {0x05, L"C:\\Users\\user\\Documents"},
      {0x06, L"C:\\Users\\user\\Favorites"},
      {0x07, L"C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
      {0x08, L"C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Recent"},
      {0x09, L"C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\SendTo"},
      {0x0B, L"C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"},
      {0x0D, L"C:\\Users\\user\\Music"},
      {0x0E, L"C:\\Users\\user\\Videos"},
      {0x10, L"C:\\Users\\user\\Desktop"},
      {0x14, L"C:\\Windows\\Fonts"},
      {0x15, L"C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Templates"},
      {0x16, L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu"},
      {0x17, L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
      {0x18, L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
      {0x19, L"C:\\Users\\Public\\Desktop"},
      {0x1A, L"C:\\Users\\user\\AppData\\Roaming"},
      {0x1C, L"C:\\Users\\user\\AppData\\Local"},
      {0x1F, L"C:\\Users\\user\\Favorites"},  // Windows Vista on: the user's own
      {0x20, L"C:\\Users\\user\\AppData\\Local\\Microsoft\\Windows\\INetCache"},
      {0x21, L"C:\\Users\\user\\AppData\\Local\\Microsoft\\Windows\\INetCookies"},
      {0x22, L"C:\\Users\\user\\AppData\\Local\\Microsoft\\Windows\\History"},
      {0x23, L"C:\\ProgramData"},
      {0x24, L"C:\\Windows"},
      {0x25, L"C:\\Windows\\system32"},
      {0x27, L"C:\\Users\\user\\Pictures"},
      {0x28, L"C:\\Users\\user"},
      {0x2D, L"C:\\ProgramData\\Microsoft\\Windows\\Templates"},
      {0x2E, L"C:\\Users\\Public\\Documents"},
      {0x2F, L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools"},
      {0x30, L"C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools"},
      {0x35, L"C:\\Users\\Public\\Music"},
      {0x36, L"C:\\Users\\Public\\Pictures"},
      {0x37, L"C:\\Users\\Public\\Videos"},
  };
  // The program and system folders depend on the widths of Windows and of the process.
  const bool windows64 = bitness_ != MachineBitness::Windows32;
  // On 64-bit Windows a 32-bit process gets "C:\Program Files (x86)" for both 0x26 and 0x2A, while
  // a 64-bit process gets "C:\Program Files" for 0x26; on 32-bit Windows both are "C:\Program
  // Files".
  const std::wstring programFiles32 = windows64 ? L"C:\\Program Files (x86)" : L"C:\\Program Files";
  const std::wstring ownProgramFiles =
      bitness_ == MachineBitness::Windows64Process32 ? programFiles32 : L"C:\\Program Files";
  switch (csidl) {
    case 0x26: return ownProgramFiles;
    case 0x2B: return ownProgramFiles + L"\\Common Files";
    case 0x2A: return programFiles32;
    case 0x2C: return programFiles32 + L"\\Common Files";
    case 0x29: return windows64 ? L"C:\\Windows\\SysWOW64" : L"C:\\Windows\\system32";
    default: break;
  }
  auto found = kDefaults.find(csidl);
  // An id that is neither set, bitness-dependent nor among the defaults gives an empty string.
  return found != kDefaults.end() ? found->second : std::wstring();
}

ComponentEntryRun MemorySystem::CallComponentEntry(const std::wstring& path, const std::string& entryName, uint32_t) {
  FileAttributeData data;
  const auto component = selfRegistering_.find(ToUpper(path));
  // The file must exist and be marked self-registering (matched upper-cased); otherwise an empty
  // run is returned and nothing is recorded. The timeout is not used.
  if (files_.GetAttributes(path, data) != kOk || component == selfRegistering_.end()) return {};
  componentCalls_.push_back({path, entryName});
  ComponentEntryRun run;
  run.ended = true;
  // The result set by SetSelfRegistering, 0 unless the test gave another.
  run.result = component->second;
  return run;
}

bool MemorySystem::PhysicalMemory(uint64_t& total, uint64_t& available) {
  // When memory is unknown, total and available keep their previous values.
  if (!memoryKnown_) return false;
  total = memoryTotal_;
  available = memoryAvailable_;
  return true;
}

}  // namespace tovak::platform
