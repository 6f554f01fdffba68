// Plain text tests, trimming and list splitting shared by every layer. These
// compare characters exactly; the case-insensitive forms (FindNoCase,
// ContainsNoCase, StartsWithNoCase ...) follow the file system's case rules
// and live in text_case.h.
#pragma once

#include <string>
#include <vector>

namespace tovak {

// Whether `part` stands in `text`; an empty part stands in no text, so an
// unset name never matches everything.
bool Contains(const std::wstring& text, const std::wstring& part);
bool StartsWith(const std::wstring& text, const std::wstring& prefix);
bool EndsWith(const std::wstring& text, const std::wstring& end);

// The text without the blanks and tabs at either end.
std::wstring TrimBlanks(const std::wstring& text);

// Which pieces a split returns.
enum class SplitKeep {
  Every,            // n separators give n + 1 pieces, empty ones too, as written
  NonEmpty,         // as written, empty pieces dropped
  TrimmedNonEmpty,  // each piece trimmed of blanks, then empty ones dropped
};

// `text` cut at every `separator`, which no piece keeps. "a,,b" gives "a", "",
// "b" with Every; "" gives one empty piece with Every and none otherwise.
std::vector<std::wstring> SplitText(const std::wstring& text, wchar_t separator, SplitKeep keep = SplitKeep::Every);

// The entries of a comma-separated list of the definition file: trimmed, empty ones dropped.
std::vector<std::wstring> SplitList(const std::wstring& list);

}  // namespace tovak
