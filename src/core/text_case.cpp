/*
 * Upper-cases text one UTF-16 unit at a time by fixed range rules, and builds case-insensitive
 * equality, prefix, suffix and search on top of that. Each unit maps to exactly one unit, so
 * lengths and positions are the same before and after upper-casing, and other code relies on this.
 */
#include "core/text_case.h"

namespace tovak {

wchar_t UpperChar(wchar_t c) {
  if (c >= L'a' && c <= L'z') return c - 32;
  // Below 0xE0 only the ASCII letters change; 0xB5 and 0xDF are returned as they are.
  if (c < 0xE0) return c;
  // 0xF7 is the division sign, not a letter.
  if (c <= 0xFE && c != 0xF7) return c - 32;                    // Latin-1 letters
  // The capital of 0xFF lies outside Latin-1, at U+0178.
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {                                // Latin Extended-A pairs
    // These four have no capital in the block and are returned unchanged.
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    // Most pairs in the block put the capital on the even code and the small letter on the odd
    // one. In 0x139–0x148 and 0x179–0x17E this is reversed, so 0x13A maps to 0x139 and 0x101 maps
    // to 0x100.
    bool lowerIsOdd = !((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E));
    bool isLower = ((c & 1) == 1) == lowerIsOdd;
    return isLower ? c - 1 : c;
  }
  // Final sigma 0x3C2 is left unchanged.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;     // Greek
  if (c >= 0x430 && c <= 0x44F) return c - 32;                   // Cyrillic
  // 0x450–0x45F move down 80 to 0x400–0x40F.
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;                 // full-width Latin
  return c;
}

std::wstring ToUpper(const std::wstring& text) {
  std::wstring out(text);
  for (auto& c : out) c = UpperChar(c);
  return out;
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && EqualsNoCase(text.substr(text.size() - end.size()), end);
}

std::size_t FindNoCase(const std::wstring& text, const std::wstring& needle, std::size_t from) {
  if (needle.size() > text.size()) return std::wstring::npos;
  // A `from` past the end gives npos at once; an empty needle matches at `from`.
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && UpperChar(text[i + k]) == UpperChar(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::wstring::npos;
}

bool ContainsNoCase(const std::wstring& text, const std::wstring& part) {
  return !part.empty() && FindNoCase(text, part) != std::wstring::npos;
}

}  // namespace tovak
