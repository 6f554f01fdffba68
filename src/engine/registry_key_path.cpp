#include "engine/registry_key_path.h"

#include "core/text_case.h"
#include "core/text_helpers.h"

namespace tovak {

RootedKey SplitRegistryRoot(const std::wstring& keyText) {
  using platform::RegistryRoot;
  static const struct {
    const wchar_t* name;
    RegistryRoot root;
  } roots[] = {{L"HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine},
               {L"HKEY_CURRENT_USER", RegistryRoot::CurrentUser},
               {L"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot},
               {L"HKEY_USERS", RegistryRoot::Users}};
  const std::wstring text = TrimBlanks(keyText), upper = ToUpper(text);
  for (const auto& r : roots) {
    const std::wstring name = r.name;
    if (!StartsWith(upper, name)) continue;
    if (upper.size() == name.size()) return {r.root, std::wstring()};
    if (upper[name.size()] == L'\\') return {r.root, text.substr(name.size() + 1)};
  }
  return {RegistryRoot::LocalMachine, text};
}

}  // namespace tovak
