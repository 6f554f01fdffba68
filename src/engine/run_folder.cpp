#include "engine/run_folder.h"

#include <random>

#include "core/paths.h"

namespace tovak {
namespace {

std::wstring UnpredictableName(const std::wstring& prefix) {
  std::random_device random;
  static const wchar_t digits[] = L"0123456789abcdef";
  std::wstring name = prefix;
  for (int i = 0; i < 4; ++i) {
    uint32_t value = random();
    for (int k = 0; k < 8; ++k, value >>= 4) name += digits[value & 0xF];
  }
  return name;
}

}  // namespace

std::wstring CreateRunFolder(platform::FileSystem& files, const std::wstring& tempFolder, const std::wstring& prefix) {
  const std::wstring folder = StripTrailingBackslash(tempFolder) + L"\\" + UnpredictableName(prefix);
  if (files.CreateProtectedFolder(folder, platform::ProtectedAccess::OwnerAdminsSystemOnly) != platform::kOk)
    return std::wstring();
  return folder;
}

}  // namespace tovak
