// Path text helpers shared by the file layer and its callers.
#pragma once

#include <cstddef>
#include <string>

namespace tovak {

// "\\?\" for a local path, "\\?\UNC\server\share..." for "\\server\share...".
// A path that already holds "\\?\", or a device path ("\\.\"), is returned as
// it is; so is a path shorter than `threshold` characters.
std::wstring AddLongPathPrefix(const std::wstring& path, std::size_t threshold = 0);
bool HasLongPathPrefix(const std::wstring& path);
// The path without its long-path prefix ("\\?\UNC\s\x" gives "\\s\x").
std::wstring RemoveLongPathPrefix(const std::wstring& path);

// A full path of something below a drive root or a share ("C:\\x",
// "\\\\server\\share\\x", also behind the long-path prefix), with no empty,
// "." or ".." step; either slash separates, as Windows reads them.
bool IsFullPathBelowRoot(const std::wstring& path);

std::wstring EnsureTrailingBackslash(const std::wstring& path);
std::wstring StripTrailingBackslash(const std::wstring& path);  // one backslash at most
std::wstring CutAtNul(const std::wstring& text);

// "C:\a\b\f.txt" split at the last "\" gives "C:\a\b|f.txt"; a text that ends
// with the separator gives the text without it, "|" and an empty name; a text
// without it gives "|" and the whole text as the name.
std::wstring SplitAtLast(const std::wstring& text, wchar_t separator);

// The parts of SplitAtLast as a pair.
struct PathParts {
  std::wstring folder;
  std::wstring name;
};
PathParts SplitFolderAndName(const std::wstring& path);

}  // namespace tovak
