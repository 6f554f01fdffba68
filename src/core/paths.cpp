#include "core/paths.h"

#include <cwctype>

namespace tovak {

bool HasLongPathPrefix(const std::wstring& path) { return path.find(L"\\\\?\\") != std::wstring::npos; }

std::wstring AddLongPathPrefix(const std::wstring& path, std::size_t threshold) {
  if (path.size() < threshold || HasLongPathPrefix(path)) return path;
  if (path.compare(0, 4, L"\\\\.\\") == 0) return path;  // a device path stays a device path
  if (path.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + path.substr(2);
  return L"\\\\?\\" + path;
}

std::wstring RemoveLongPathPrefix(const std::wstring& path) {
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  return path;
}

bool IsFullPathBelowRoot(const std::wstring& path) {
  const std::wstring p = RemoveLongPathPrefix(path);
  const bool unc = p.compare(0, 2, L"\\\\") == 0;
  const bool drive = p.size() >= 3 && std::iswalpha(p[0]) && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/');
  if (!unc && !drive) return false;
  std::size_t parts = 0;
  for (std::size_t start = unc ? 2 : 0; start <= p.size(); ++parts) {
    std::size_t end = p.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = p.size();
    const std::wstring part = p.substr(start, end - start);
    if (part.empty() || part == L"." || part == L"..") return false;
    start = end + 1;
  }
  return parts > (unc ? 2u : 1u);
}

std::wstring EnsureTrailingBackslash(const std::wstring& path) {
  return (!path.empty() && path.back() == L'\\') ? path : path + L"\\";
}

std::wstring StripTrailingBackslash(const std::wstring& path) {
  return (!path.empty() && path.back() == L'\\') ? path.substr(0, path.size() - 1) : path;
}

std::wstring CutAtNul(const std::wstring& text) {
  std::size_t n = text.find(L'\0');
  return n == std::wstring::npos ? text : text.substr(0, n);
}

namespace {
PathParts SplitAt(const std::wstring& text, wchar_t separator) {
  std::size_t n = text.rfind(separator);
  if (n == std::wstring::npos) return {std::wstring(), text};
  return {text.substr(0, n), text.substr(n + 1)};
}
}  // namespace

PathParts SplitFolderAndName(const std::wstring& path) { return SplitAt(path, L'\\'); }

std::wstring SplitAtLast(const std::wstring& text, wchar_t separator) {
  PathParts parts = SplitAt(text, separator);
  return parts.folder + L"|" + parts.name;
}

}  // namespace tovak
