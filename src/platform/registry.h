// The registry as the programs reach it: Win32's key and value calls,
// narrowed to what the install and the uninstall need. Every call names its
// key by root, path below the root and view, opens it with the least access
// the call needs and closes it again; it returns the Windows system error
// code of its failure, 0 on success (2 for a missing key or value).
#pragma once

#include <string>
#include <vector>

#include "core/registry_value.h"
#include "platform/file_system.h"

namespace tovak::platform {

constexpr SysError kErrorBadPathname = 161;
constexpr SysError kErrorMoreData = 234;
constexpr SysError kErrorNoMoreItems = 259;

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

// "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT" or "HKEY_USERS".
inline std::wstring RegistryRootName(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::ClassesRoot: return L"HKEY_CLASSES_ROOT";
    case RegistryRoot::CurrentUser: return L"HKEY_CURRENT_USER";
    case RegistryRoot::Users: return L"HKEY_USERS";
    case RegistryRoot::LocalMachine: break;
  }
  return L"HKEY_LOCAL_MACHINE";
}

// Which registry a 32-bit and a 64-bit program see on 64-bit Windows:
// Default is the process's own, Bits64 adds KEY_WOW64_64KEY, Bits32 adds
// KEY_WOW64_32KEY. 32-bit Windows XP and later ignore the flags; Windows 2000
// does not know them, so callers ask for Default on 32-bit Windows.
enum class RegistryView { Default, Bits64, Bits32 };

struct RegistryKey {
  RegistryRoot root = RegistryRoot::LocalMachine;
  // Below the root; empty: the root itself. A leading backslash fails with
  // 161; empty levels between backslashes count for nothing.
  std::wstring path;
  RegistryView view = RegistryView::Default;
};

class Registry {
 public:
  virtual ~Registry() = default;

  // RegCreateKeyExW (non-volatile): creates the key and every missing level
  // above it; `created` tells whether the key itself is new.
  virtual SysError CreateKey(const RegistryKey& key, bool& created) = 0;
  // RegOpenKeyExW for reading: 0 when the key exists and may be read.
  virtual SysError OpenKey(const RegistryKey& key) = 0;
  // RegQueryValueExW; an empty name is the key's default value.
  virtual SysError QueryValue(const RegistryKey& key, const std::wstring& name, RegistryValue& out) = 0;
  // RegSetValueExW on an existing key.
  virtual SysError SetValue(const RegistryKey& key, const std::wstring& name, const RegistryValue& value) = 0;
  virtual SysError DeleteValue(const RegistryKey& key, const std::wstring& name) = 0;  // RegDeleteValueW
  // Deletes a key without subkeys (its values go with it): RegDeleteKeyW for
  // the default view, RegDeleteKeyExW with the view's flag for the others
  // (RegDeleteKeyW where Windows lacks it, as 32-bit XP does). A key with
  // subkeys stays, and the call fails with 5.
  virtual SysError DeleteKey(const RegistryKey& key) = 0;
  // RegEnumKeyExW and RegEnumValueW. Subkeys come sorted without regard to
  // case; values in no promised order (Windows: as first written; Wine: sorted).
  virtual SysError ListSubkeys(const RegistryKey& key, std::vector<std::wstring>& out) = 0;
  virtual SysError ListValues(const RegistryKey& key, std::vector<std::wstring>& out) = 0;
};

}  // namespace tovak::platform
