/*
 * Reads keyed settings from definition-file lines. Each line is trimmed and upper-cased, and each
 * key is searched for in the upper copy, so key strings must already be upper case. Hits where the
 * key is only part of a longer key of the same table are skipped. The rest of the trimmed line
 * after the key goes to the key's setter. The setter factories bind a field by reference, and the
 * section walkers visit only the lines strictly between a section's tag lines.
 */
#include "core/setting_lines.h"

#include "core/setting_values.h"
#include "core/text_case.h"
#include "core/text_helpers.h"

namespace tovak {
namespace {

// Looks at each place where `key` occurs inside every longer key. "INSTDIAG:" sits at offset 2 in
// "UNINSTDIAG:", so a hit at p is part of the longer key when the line holds "UNINSTDIAG:"
// starting at p - 2.
bool InsideLongerKey(const std::wstring& upper, std::size_t p, const std::wstring& key, const std::vector<Key>& table) {
  for (const auto& other : table) {
    std::wstring longer = other.key;
    if (longer.size() <= key.size()) continue;
    for (std::size_t at = longer.find(key); at != std::wstring::npos; at = longer.find(key, at + 1))
      if (p >= at && upper.compare(p - at, longer.size(), longer) == 0) return true;
  }
  return false;
}

// The value after `key` in a line given trimmed and upper-cased; false when the line lacks it.
bool FindKeyIn(const std::wstring& trimmed, const std::wstring& upper, const wchar_t* key, bool atStart,
               std::wstring& value, const std::vector<Key>& table) {
  std::wstring k = key;
  // Steps forward past hits that belong to a longer key, so "UNINSTDIAG:1" never yields a value
  // for "INSTDIAG:".
  std::size_t p = upper.find(k);
  while (p != std::wstring::npos && InsideLongerKey(upper, p, k, table)) p = upper.find(k, p + 1);
  // With atStart, the first standalone hit must be at position 0; a later hit is not looked for.
  if (p == std::wstring::npos || (atStart && p != 0)) return false;
  // The value is cut from `trimmed` at the offset found in `upper`, which works because
  // upper-casing maps each unit to exactly one unit; blanks right after the key stay in the value.
  value = trimmed.substr(p + k.size());
  return true;
}

}  // namespace

// Each setter captures its field by reference, so the field must outlive the returned function and
// any table holding it.
std::function<void(const std::wstring&)> FlagInto(bool& field) {
  return [&field](const std::wstring& v) { field = ValueFlag(v); };
}
std::function<void(const std::wstring&)> NumberInto(long long& field) {
  return [&field](const std::wstring& v) { field = ValueInteger(v); };
}
std::function<void(const std::wstring&)> TextInto(std::wstring& field) {
  return [&field](const std::wstring& v) { field = v; };
}
std::function<void(const std::wstring&)> TrimmedInto(std::wstring& field) {
  return [&field](const std::wstring& v) { field = TrimBlanks(v); };
}

bool FindKey(const std::wstring& line, const wchar_t* key, bool atStart, std::wstring& value,
             const std::vector<Key>& table) {
  std::wstring trimmed = TrimBlanks(line);
  // The default empty table means no hit is ever rejected as part of a longer key.
  return FindKeyIn(trimmed, ToUpper(trimmed), key, atStart, value, table);
}

void ApplyKeys(const std::wstring& line, const std::vector<Key>& keys) {
  // Trimmed and upper-cased once: a section's every key is tried on every line.
  std::wstring trimmed = TrimBlanks(line), upper = ToUpper(trimmed), value;
  // Several keys may fire on one line, in table order, and the same table supplies the longer keys
  // that FindKeyIn checks against.
  for (const auto& k : keys)
    if (FindKeyIn(trimmed, upper, k.key, k.atStart, value, keys)) k.apply(value);
}

void ForEachNumberedLine(const SectionRange& r, const std::vector<std::wstring>& lines,
                         const std::function<void(int n, const std::wstring& line)>& visit) {
  if (!r.found()) return;
  for (int n = r.start + 1; n <= r.end - 1 && n <= static_cast<int>(lines.size()); ++n) visit(n, lines[n - 1]);
}

void ForEachLine(const SectionRange& r, const std::vector<std::wstring>& lines,
                 const std::function<void(const std::wstring&)>& visit) {
  ForEachNumberedLine(r, lines, [&visit](int, const std::wstring& line) { visit(line); });
}

void BlankUpgradeFolderLines(const SectionRange& r, std::vector<std::wstring>& lines) {
  ForEachNumberedLine(r, lines, [&lines](int n, const std::wstring& line) {
    // Clearing keeps the line in place, so the numbers of later lines stay valid.
    if (ContainsNoCase(line, L"<UPGRADEFOLDER>")) lines[n - 1].clear();
  });
}

std::size_t FindClosingLine(const std::vector<std::wstring>& lines, std::size_t open, const wchar_t* closing,
                            std::size_t limit) {
  for (std::size_t n = open + 1; n < lines.size() && n - open <= limit; ++n)
    if (ContainsNoCase(lines[n], closing)) return n;
  return kNoClosingLine;
}

}  // namespace tovak
