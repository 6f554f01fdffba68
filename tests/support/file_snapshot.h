// Every file and folder of the in-memory drive C:, with attributes and
// contents, and what differs between two such snapshots.
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "core/text_case.h"
#include "platform/memory/memory_file_system.h"

namespace tovak {

// Every file and folder of drive C:, with attributes and contents.
using Snapshot = std::map<std::wstring, std::tuple<bool, uint32_t, std::string>>;

inline void Walk(const platform::MemoryFileSystem& fs, const std::wstring& folder, Snapshot& out) {
  for (const std::wstring& name : fs.Children(folder)) {
    const std::wstring path = folder + L"\\" + name;
    const bool isFolder = fs.IsFolder(path);
    out[ToUpper(path)] = {isFolder, fs.Attributes(path), isFolder ? std::string() : fs.Content(path)};
    if (isFolder) Walk(fs, path, out);
  }
}

inline Snapshot Take(const platform::MemoryFileSystem& fs) {
  Snapshot s;
  Walk(fs, L"C:", s);
  return s;
}

inline std::wstring Differences(const Snapshot& before, const Snapshot& after) {
  std::wstring text;
  for (const auto& [path, entry] : before) {
    auto it = after.find(path);
    if (it == after.end()) text += L"missing " + path + L"\n";
    else if (it->second != entry) text += L"changed " + path + L"\n";
  }
  for (const auto& [path, entry] : after)
    if (!before.count(path)) text += L"left " + path + L"\n";
  return text;
}

}  // namespace tovak
