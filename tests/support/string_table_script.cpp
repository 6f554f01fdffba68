#include "support/string_table_script.h"

#include "core/text_codec.h"
#include "setup_texts_script.h"

namespace tovak::test {

std::map<int, std::wstring> ParseStringTableScript(const char* utf8Script) {
  std::map<int, std::wstring> table;
  const std::wstring script = DecodeUnicode(kCpUtf8, utf8Script);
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

const std::map<int, std::wstring>& SetupStringTable() {
  static const std::map<int, std::wstring> table = ParseStringTableScript(kSetupTextsScript);
  return table;
}

std::wstring SetupTableString(int id) {
  auto found = SetupStringTable().find(id);
  return found == SetupStringTable().end() ? std::wstring() : found->second;
}

}  // namespace tovak::test
