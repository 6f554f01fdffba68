/*
 * Provides exact, case-sensitive text tests, blank trimming and splitting at a separator, with
 * SplitList as the comma-separated, trimmed form used for definition-file lists.
 */
#include "core/text_helpers.h"

namespace tovak {

bool Contains(const std::wstring& text, const std::wstring& part) {
  return !part.empty() && text.find(part) != std::wstring::npos;
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::wstring TrimBlanks(const std::wstring& text) {
  // Only spaces and tabs count as blanks; an all-blank text yields an empty string.
  std::size_t a = text.find_first_not_of(L" \t"), b = text.find_last_not_of(L" \t");
  return a == std::wstring::npos ? std::wstring() : text.substr(a, b - a + 1);
}

std::vector<std::wstring> SplitText(const std::wstring& text, wchar_t separator, SplitKeep keep) {
  std::vector<std::wstring> pieces;
  // The <= lets the end of the text yield one last piece, so "a," gives "a" and "" with Every.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(separator, start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring piece = text.substr(start, end - start);
    if (keep == SplitKeep::TrimmedNonEmpty) piece = TrimBlanks(piece);
    if (keep == SplitKeep::Every || !piece.empty()) pieces.push_back(std::move(piece));
    // end + 1 steps over the separator; after the last piece it passes the size and ends the loop.
    start = end + 1;
  }
  return pieces;
}

std::vector<std::wstring> SplitList(const std::wstring& list) {
  return SplitText(list, L',', SplitKeep::TrimmedNonEmpty);
}

}  // namespace tovak
