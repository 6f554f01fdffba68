#include "engine/run_folder.h"

#include <random>

#include "core/paths.h"
#include "core/text_case.h"

namespace tovak {
namespace {

constexpr std::size_t kRandomDigits = 32;
const wchar_t kDigits[] = L"0123456789abcdef";

std::wstring UnpredictableName(const std::wstring& prefix) {
  std::random_device random;
  std::wstring name = prefix;
  for (std::size_t i = 0; i < kRandomDigits / 8; ++i) {
    uint32_t value = random();
    for (int k = 0; k < 8; ++k, value >>= 4) name += kDigits[value & 0xF];
  }
  return name;
}

}  // namespace

bool RunsElevated(platform::System& system, bool windowsNt) {
  return windowsNt && system.IsAdministratorsMember() && system.TokenElevation() != 0;
}

platform::ProtectedAccess RunFolderAccess(platform::System& system, bool windowsNt) {
  return RunsElevated(system, windowsNt) ? platform::ProtectedAccess::AdminsSystemOnly
                                          : platform::ProtectedAccess::OwnerAdminsSystemOnly;
}

std::wstring NewRunFolderPath(const std::wstring& tempFolder, const std::wstring& prefix) {
  return StripTrailingBackslash(tempFolder) + L"\\" + UnpredictableName(prefix);
}

bool IsRunFolderPath(const std::wstring& path, const std::wstring& tempFolder, const std::wstring& prefix) {
  const PathParts parts = SplitFolderAndName(path);
  if (!EqualsNoCase(StripTrailingBackslash(parts.folder), StripTrailingBackslash(tempFolder))) return false;
  if (!StartsWithNoCase(parts.name, prefix) || parts.name.size() != prefix.size() + kRandomDigits) return false;
  return parts.name.find_first_not_of(L"0123456789abcdefABCDEF", prefix.size()) == std::wstring::npos;
}

std::wstring CreateRunFolder(platform::FileSystem& files, const std::wstring& tempFolder, const std::wstring& prefix,
                             platform::ProtectedAccess kind) {
  const std::wstring folder = NewRunFolderPath(tempFolder, prefix);
  if (files.CreateProtectedFolder(folder, kind) != platform::kOk)
    return std::wstring();
  return folder;
}

}  // namespace tovak
