// The registry of the running Windows: each method is the Win32 call named in
// Registry on a key opened for it, its error passed on unchanged.
#pragma once

#include <cstdint>

#include "platform/registry.h"

namespace tovak::platform {

class Win32Registry final : public Registry {
 public:
  // The open key (RegOpenCurrentUser's) that HKEY_CURRENT_USER stands for
  // from now on, in the whole process as the system's own predefined key; 0
  // gives the process's own hive back. The caller keeps and closes the key.
  static void UseCurrentUserHive(uintptr_t hive);
  SysError CreateKey(const RegistryKey& key, bool& created) override;
  SysError OpenKey(const RegistryKey& key) override;
  SysError QueryValue(const RegistryKey& key, const std::wstring& name, RegistryValue& out) override;
  SysError SetValue(const RegistryKey& key, const std::wstring& name, const RegistryValue& value) override;
  SysError DeleteValue(const RegistryKey& key, const std::wstring& name) override;
  SysError DeleteKey(const RegistryKey& key) override;
  SysError ListSubkeys(const RegistryKey& key, std::vector<std::wstring>& out) override;
  SysError ListValues(const RegistryKey& key, std::vector<std::wstring>& out) override;
};

}  // namespace tovak::platform
