#include "core/paths.h"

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
