#include "support/uninstaller_string_table.h"

#include <map>

#include "core/text_codec.h"
#include "core/uninstaller_text.h"
#include "uninstaller_texts_script.h"

namespace tovak::test {
namespace {

// Lines of the form `  id, "text"`, with "" for a quotation mark inside.
std::map<int, std::wstring> ParseScript() {
  std::map<int, std::wstring> table;
  const std::wstring script = DecodeUnicode(kCpUtf8, kUninstallerTextsScript);
  for (const std::wstring& line : SplitTextLines(script)) {
    const std::size_t comma = line.find(L", \"");
    if (comma == std::wstring::npos || line.size() < comma + 4 || line.back() != L'"') continue;
    const std::wstring number = line.substr(0, comma);
    if (number.find_first_not_of(L" 0123456789") != std::wstring::npos) continue;
    std::wstring text;
    const std::wstring quoted = line.substr(comma + 3, line.size() - comma - 4);
    for (std::size_t i = 0; i < quoted.size(); ++i) {
      text += quoted[i];
      if (quoted[i] == L'"') ++i;
    }
    table[std::stoi(number)] = text;
  }
  return table;
}

}  // namespace

std::wstring UninstallerTableString(int id) {
  static const std::map<int, std::wstring> table = ParseScript();
  auto found = table.find(id);
  return found == table.end() ? std::wstring() : found->second;
}

std::wstring UninstallerTableText(int languageBase, int n) {
  return UninstallerTableString(UninstallerTextId(languageBase, n));
}

}  // namespace tovak::test
