#include "engine/registry_statements.h"

#include <algorithm>
#include <vector>

#include "core/numbered_error.h"
#include "core/text_case.h"
#include "core/text_helpers.h"
#include "core/version_spec.h"

namespace tovak {

using platform::RegistryRoot;
using platform::RegistryView;

namespace {
constexpr std::size_t npos = std::wstring::npos;
}  // namespace

RegistryView StatementView(int statementBits, int defaultBits, bool is64BitWindows) {
  if (!is64BitWindows) return RegistryView::Default;
  return (statementBits != 0 ? statementBits : defaultBits) == 64 ? RegistryView::Bits64 : RegistryView::Bits32;
}

uint32_t StringValueType(const std::wstring& data) {
  const std::size_t first = data.find(L'%');
  return first != npos && data.find(L'%', first + 1) != npos ? kRegExpandSz : kRegSz;
}

bool ReadUsingLine(UnicodeFile& files, const std::wstring& path, int number, std::wstring& line) {
  int codePage = 0;
  bool bom = false;
  std::wstring text;
  try {
    text = files.GetContents(path, codePage, -1, bom);
  } catch (const NumberedError&) {
    return false;
  }
  std::vector<std::wstring> lines = SplitText(text, L'\n');
  // A file that ends with its line break has no empty line after it.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  line = lines[std::min<std::size_t>(std::max(number, 1), lines.size()) - 1];
  if (!line.empty() && line.back() == L'\r') line.pop_back();
  line = TrimBlanks(line);
  return true;
}

bool ValueToWrite(UnicodeFile& files, const RegistryStatement& s, RegistryValue& value) {
  if (s.ValueType != L"STRING" && s.ValueType != L"DWORD") return false;
  std::wstring data = s.Data, line;
  if (!s.UsingFile.empty() && ReadUsingLine(files, s.UsingFile, s.UsingLine, line)) data = line;
  if (s.ValueType == L"DWORD") value = DwordValue(static_cast<uint32_t>(LeadingNumber(data)));
  else value = TextValue(data, StringValueType(data));
  return true;
}

CurrentValue ReadCurrentValue(platform::Registry& registry, const platform::RegistryKey& key,
                              const std::wstring& name) {
  CurrentValue current;
  RegistryValue value;
  if (registry.QueryValue(key, name, value) != platform::kOk) return current;
  current.type = value.type;
  if (ReadRegistryDword(value, current.number)) {
    current.kind = CurrentValue::Number;
    current.text = std::to_wstring(current.number);
  } else if (ReadRegistryText(value, current.text)) {
    current.kind = CurrentValue::Text;
  } else {
    current.kind = CurrentValue::OtherType;
  }
  return current;
}

bool CurrentDataMatches(const CurrentValue& current, const std::wstring& condition, bool dwordStatement,
                        bool ignoreCase) {
  if (!current.Readable()) return false;
  if (dwordStatement && current.kind == CurrentValue::Number &&
      current.number == static_cast<uint32_t>(LeadingNumber(condition)))
    return true;
  // An empty condition stands in any data, as an empty text stands in any other.
  return (ignoreCase ? FindNoCase(current.text, condition) : current.text.find(condition)) != npos;
}

}  // namespace tovak
