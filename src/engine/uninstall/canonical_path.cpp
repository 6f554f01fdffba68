/*
 * Turns any spelling of a path into the single one the removal guard compares. Prefixes and
 * forward slashes go first, then a drive's administrative share becomes the drive, then FullPath
 * resolves the rest. LongForm then swaps short names for long ones, walking up from the full path
 * until LongPath succeeds for some folder.
 */
#include "engine/uninstall/canonical_path.h"

#include <algorithm>
#include <cwctype>

#include "core/paths.h"

namespace tovak {

namespace {

constexpr std::size_t npos = std::wstring::npos;

std::wstring WithoutPrefixes(std::wstring path) {
  std::replace(path.begin(), path.end(), L'/', L'\\');
  // "\\?\UNC\srv\share\x" keeps its UNC form as "\\srv\share\x"; the other two prefixes simply go.
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
  if (path.compare(0, 4, L"\\\\?\\") == 0 || path.compare(0, 4, L"\\\\.\\") == 0) return path.substr(4);
  return path;
}

std::wstring AdminShareAsDrive(const std::wstring& path) {
  if (path.compare(0, 2, L"\\\\") != 0) return path;
  const std::size_t server = path.find(L'\\', 2);
  if (server == npos) return path;
  const std::size_t share = path.find(L'\\', server + 1);
  const std::wstring name = path.substr(server + 1, share == npos ? npos : share - server - 1);
  // Only a share named by a letter and "$" counts: "\\srv\D$\x" gives "D:\x", and "\\srv\D$" alone
  // gives "D:\".
  if (name.size() != 2 || name[1] != L'$' || !std::iswalpha(name[0])) return path;
  return std::wstring(1, name[0]) + L":" + (share == npos ? std::wstring(L"\\") : path.substr(share));
}

// "C:" or "\\server\share": nothing above it to ask about.
bool IsRoot(const std::wstring& folder) {
  if (folder.compare(0, 2, L"\\\\") == 0) {
    const std::size_t server = folder.find(L'\\', 2);
    return server == npos || folder.find(L'\\', server + 1) == npos;
  }
  return folder.find(L'\\') == npos;
}

// Short names turned long for the part of the path that exists.
std::wstring LongForm(platform::FileSystem& files, const std::wstring& path) {
  std::wstring longPath;
  if (files.LongPath(path, longPath) == platform::kOk && !longPath.empty()) return longPath;
  // Where LongPath fails, the last name stays as given and its folder is tried instead, down to
  // the root.
  const PathParts parts = SplitFolderAndName(path);
  if (parts.folder.empty() || IsRoot(parts.folder)) return path;
  return LongForm(files, parts.folder) + L"\\" + parts.name;
}

}  // namespace

std::wstring CanonicalPath(platform::FileSystem& files, const std::wstring& pathIn) {
  std::wstring path = AdminShareAsDrive(WithoutPrefixes(pathIn));
  std::wstring full;
  if (!path.empty() && files.FullPath(path, full) == platform::kOk && !full.empty()) path = full;
  // Trailing backslashes then go, down to one character, so "C:\" ends as "C:", which is the form
  // IsRoot treats as a root.
  path = LongForm(files, AdminShareAsDrive(WithoutPrefixes(path)));
  while (path.size() > 1 && path.back() == L'\\') path.pop_back();
  return path;
}

}  // namespace tovak
