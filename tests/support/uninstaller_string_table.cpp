#include "support/uninstaller_string_table.h"

#include "core/uninstaller_text.h"
#include "support/string_table_script.h"
#include "uninstaller_texts_script.h"

namespace tovak::test {

std::wstring UninstallerTableString(int id) {
  static const std::map<int, std::wstring> table = ParseStringTableScript(kUninstallerTextsScript);
  auto found = table.find(id);
  return found == table.end() ? std::wstring() : found->second;
}

std::wstring UninstallerTableText(int languageBase, int n) {
  return UninstallerTableString(UninstallerTextId(languageBase, n));
}

}  // namespace tovak::test
