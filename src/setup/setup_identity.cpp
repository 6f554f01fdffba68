#include "setup/setup_identity.h"

#include <vector>

#include "core/paths.h"
#include "core/text_case.h"
#include "platform/win32/version_resource.h"
#include "platform/win32/win32_api.h"

namespace tovak::setup {
namespace {

// A string of the version resource's first translation.
std::wstring VersionString(const std::vector<unsigned char>& block, const wchar_t* name) {
  struct Translation {
    WORD language, codePage;
  };
  UINT size = 0;
  auto* translations = static_cast<const Translation*>(
      platform::win32::QueryVersionValue(block, L"\\VarFileInfo\\Translation", size));
  if (!translations || size < sizeof(Translation)) return std::wstring();
  wchar_t path[128];
  wsprintfW(path, L"\\StringFileInfo\\%04x%04x\\%s", translations[0].language, translations[0].codePage, name);
  auto* value = static_cast<const wchar_t*>(platform::win32::QueryVersionValue(block, path, size));
  if (!value) return std::wstring();
  return std::wstring(value, size > 0 ? size - 1 : 0).c_str();
}

}  // namespace

SetupIdentity ReadSetupIdentity() {
  SetupIdentity identity;
  std::wstring path(4096, L'\0');
  path.resize(GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size())));
  PathParts parts = SplitFolderAndName(path);
  std::wstring name = parts.name;
  std::size_t extension = ToUpper(name).rfind(L".EXE");
  if (extension != std::wstring::npos) name.erase(extension);
  identity.folder = !parts.folder.empty() ? parts.folder : L".";
  identity.baseName = !name.empty() ? name : L"Setup";
  const std::vector<unsigned char> block = platform::win32::ReadVersionBlock(path);
  UINT fixedSize = 0;
  auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(platform::win32::QueryVersionValue(block, L"\\", fixedSize));
  if (fixed) {
    identity.major = HIWORD(fixed->dwFileVersionMS);
    identity.minor = LOWORD(fixed->dwFileVersionMS);
    identity.revision = LOWORD(fixed->dwFileVersionLS);
    identity.fileDescription = VersionString(block, L"FileDescription");
    identity.comments = VersionString(block, L"Comments");
    identity.comments2 = VersionString(block, L"Comments2");
  } else {
    identity.major = TOVAK_VERSION_MAJOR;
    identity.minor = TOVAK_VERSION_MINOR;
  }
  return identity;
}

}  // namespace tovak::setup
