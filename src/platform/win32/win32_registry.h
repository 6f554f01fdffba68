// The registry of the running Windows: each method is the Win32 call named in
// Registry on a key opened for it, its error passed on unchanged.
#pragma once

#include "platform/registry.h"

namespace tovak::platform {

class Win32Registry final : public Registry {
 public:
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
