/*
 * Keeps a trimmed line and its upper-cased twin side by side. Tags are searched for in the upper
 * copy, and pieces are cut from the original at the same offsets. This works because upper-casing
 * maps each unit to exactly one unit.
 */
#include "core/tagged_line.h"

#include <algorithm>

#include "core/text_case.h"
#include "core/text_helpers.h"

namespace tovak {

TaggedLine::TaggedLine(const std::wstring& line) : text(TrimBlanks(line)), upper(ToUpper(text)) {}

std::size_t TaggedLine::Find(const std::wstring& tag, std::size_t from) const { return upper.find(tag, from); }

bool TaggedLine::Has(const std::wstring& tag) const { return Find(tag) != std::wstring::npos; }

std::size_t TaggedLine::FindFirst(const std::vector<const wchar_t*>& tags, std::size_t from) const {
  std::size_t first = std::wstring::npos;
  // npos is the largest size_t, so min keeps the earliest real hit and stays npos only when no tag
  // occurs.
  for (const wchar_t* tag : tags) first = std::min(first, Find(tag, from));
  return first;
}

std::wstring TaggedLine::Cut(std::size_t begin, std::size_t end) const {
  // When `end` is not npos, it must not lie before `begin`.
  if (begin >= text.size()) return std::wstring();
  return TrimBlanks(text.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin));
}

std::size_t EndOf(std::size_t at, const std::wstring& tag) { return at + tag.size(); }

}  // namespace tovak
