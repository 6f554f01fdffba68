// Every key and value of HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, as the
// 64-bit view (which names every place, Wow6432Node included) sees them, so
// that a test can tell whether a run left the registry as it found it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/registry_value.h"
#include "platform/registry.h"

namespace tovak {

// Place (root number, path and "|" value name) to "key", or to the value's type and bytes.
using RegistrySnapshot = std::map<std::wstring, std::string>;

inline void CollectRegistry(platform::Registry& registry, platform::RegistryRoot root, const std::wstring& path,
                            RegistrySnapshot& out) {
  const platform::RegistryKey key{root, path, platform::RegistryView::Bits64};
  const std::wstring name = std::to_wstring(static_cast<int>(root)) + L"\\" + path;
  out[name] = "key";
  std::vector<std::wstring> names;
  registry.ListValues(key, names);
  for (const std::wstring& value : names) {
    RegistryValue data;
    registry.QueryValue(key, value, data);
    out[name + L"|" + value] = std::to_string(data.type) + ":" + data.bytes;
  }
  registry.ListSubkeys(key, names);
  for (const std::wstring& sub : names) CollectRegistry(registry, root, path.empty() ? sub : path + L"\\" + sub, out);
}

inline RegistrySnapshot TakeRegistry(platform::Registry& registry) {
  RegistrySnapshot out;
  for (platform::RegistryRoot root : {platform::RegistryRoot::LocalMachine, platform::RegistryRoot::CurrentUser})
    CollectRegistry(registry, root, L"", out);
  return out;
}

}  // namespace tovak
