#include "core/name_pattern.h"

#include "core/text_case.h"

namespace tovak {

bool NameMatchesPattern(const std::wstring& name, const std::wstring& pattern) {
  if (pattern == L"*.*" || pattern == L"*") return true;
  std::size_t star = pattern.find(L"*.");
  if (star == std::wstring::npos) return EqualsNoCase(name, pattern);
  std::wstring prefix = pattern.substr(0, star);
  std::wstring suffix = pattern.substr(star + 1);
  if (!prefix.empty() && !StartsWithNoCase(name, prefix)) return false;
  if (suffix == L".*") return true;
  return name.size() >= prefix.size() + suffix.size() && EndsWithNoCase(name, suffix);
}

}  // namespace tovak
