// Case-insensitive comparison of names and paths, the way the Windows file
// system compares them for the scripts the installer meets: upper-casing of
// Latin, Greek, Cyrillic and the full-width Latin letters, independent of the
// C library's locale.
#pragma once

#include <cstddef>
#include <string>

namespace tovak {

wchar_t UpperChar(wchar_t c);
std::wstring ToUpper(const std::wstring& text);
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);
bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix);
bool EndsWithNoCase(const std::wstring& text, const std::wstring& end);
// Position of `needle` in `text` at or after `from`, or npos.
std::size_t FindNoCase(const std::wstring& text, const std::wstring& needle, std::size_t from = 0);
// Whether `part` stands in `text` in any case; like Contains, an empty part stands in no text.
bool ContainsNoCase(const std::wstring& text, const std::wstring& part);

}  // namespace tovak
