#include "pack/package_files.h"

#include <algorithm>
#include <optional>
#include <set>

#include "core/definition_settings.h"
#include "core/install_item_text.h"
#include "core/name_pattern.h"
#include "core/text_case.h"
#include "core/text_codec.h"

namespace fs = std::filesystem;

namespace tovak::pack {
namespace {

const wchar_t* const kPackageOwnFiles[] = {L"Tovakset.dat", L"bp-tovaksetflag.dat", L"Setup.exe"};

std::vector<fs::path> SortedEntries(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The entry of `folder` called `name`, whatever its case, with the name it has
// on disk (an exact match first), so that a file reads the same on every system.
std::optional<fs::path> FindNoCase(const fs::path& folder, const std::wstring& name) {
  std::optional<fs::path> found;
  for (const auto& entry : SortedEntries(folder)) {
    std::wstring onDisk = TextFromPath(entry.filename());
    if (onDisk == name) return entry;
    if (!found && EqualsNoCase(onDisk, name)) found = entry;
  }
  return found;
}

// A backslash path below `root`; nothing when a part is missing or leads out of it.
std::optional<fs::path> ResolveBelow(const fs::path& root, const std::wstring& relative) {
  fs::path at = root;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t slash = relative.find(L'\\', start);
    std::wstring part = relative.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start);
    start = slash == std::wstring::npos ? relative.size() + 1 : slash + 1;
    if (part.empty() || part == L".") continue;
    if (part == L"..") return std::nullopt;
    std::optional<fs::path> next = FindNoCase(at, part);
    if (!next) return std::nullopt;
    at = *next;
  }
  return at;
}

bool IsAtOrBelow(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
    if (p == path.end() || *p != *f) return false;
  return true;
}

// The files below `folder` that match; a recursive walk also lists every
// subfolder it enters in `folders` (Setup recreates them, empty or not).
void AddMatches(const fs::path& folder, const std::wstring& pattern, bool recursive, std::vector<fs::path>& found,
                std::vector<fs::path>& folders) {
  std::error_code ec;
  for (const auto& entry : SortedEntries(folder)) {
    if (fs::is_regular_file(entry, ec) && NameMatchesPattern(TextFromPath(entry.filename()), pattern)) {
      found.push_back(entry);
    } else if (recursive && fs::is_directory(entry, ec) && !fs::is_symlink(entry, ec)) {
      folders.push_back(entry);
      AddMatches(entry, pattern, recursive, found, folders);
    }
  }
}

// The files a source names, before anything is left out.
std::vector<fs::path> FilesOfSource(const fs::path& root, const std::wstring& source, std::vector<fs::path>& folders) {
  std::vector<fs::path> found;
  std::error_code ec;
  if (!IsWildcardSource(source)) {
    std::optional<fs::path> file = ResolveBelow(root, SourceFolderPart(source) + L"\\" + SourceNamePattern(source));
    if (file && fs::is_regular_file(*file, ec)) found.push_back(*file);
    return found;
  }
  std::optional<fs::path> folder = ResolveBelow(root, SourceFolderPart(source));
  if (folder && fs::is_directory(*folder, ec))
    AddMatches(*folder, SourceNamePattern(source), IsRecursiveSource(source), found, folders);
  return found;
}

class Planner {
 public:
  Planner(const fs::path& root, const std::vector<fs::path>& leaveOut) : root_(fs::weakly_canonical(fs::absolute(root))) {
    for (const auto& p : leaveOut) leaveOut_.push_back(fs::weakly_canonical(p));
  }

  void AddItem(const std::wstring& source, int line) {
    std::vector<fs::path> folders;
    std::vector<fs::path> found = FilesOfSource(root_, source, folders);
    if (found.empty()) {
      plan_.problems.push_back({line, L"no file matches " + source, std::wstring()});
      return;
    }
    for (const auto& file : found) Add(file, line);
    for (const auto& folder : folders) AddFolder(folder, line);
  }

  PackageFilePlan Result() { return std::move(plan_); }

 private:
  void Add(const fs::path& file, int line) {
    if (!Carriable(file, line)) return;
    fs::path relative = file.lexically_relative(root_);
    if (relative.parent_path().empty()) {
      std::wstring name = TextFromPath(relative);
      for (const wchar_t* own : kPackageOwnFiles) {
        if (!EqualsNoCase(name, own)) continue;
        if (EqualsNoCase(name, L"Setup.exe"))
          plan_.notes.push_back({line, L"Setup.exe is not copied: the packed Setup.exe takes its place", std::wstring()});
        return;
      }
    }
    if (carried_.insert(ToUpper(TextFromPath(relative))).second) plan_.files.push_back(relative);
  }

  void AddFolder(const fs::path& folder, int line) {
    if (!Carriable(folder, line)) return;
    fs::path relative = folder.lexically_relative(root_);
    if (foldersCarried_.insert(ToUpper(TextFromPath(relative))).second) plan_.folders.push_back(relative);
  }

  // Whether an entry may travel. A symbolic link in the package folder would
  // otherwise carry whatever it points at, from anywhere on the packing
  // machine, into the distribution; such an entry is a problem of its line.
  // The leave-out paths are dropped without a word.
  bool Carriable(const fs::path& entry, int line) {
    fs::path canonical = fs::weakly_canonical(entry);
    if (!IsAtOrBelow(canonical, root_)) {
      plan_.problems.push_back(
          {line, TextFromPath(entry.lexically_relative(root_)) + L" leads outside the package folder", std::wstring()});
      return false;
    }
    for (const auto& out : leaveOut_)
      if (IsAtOrBelow(canonical, out)) return false;
    return true;
  }

  fs::path root_;  // canonical
  std::set<std::wstring> foldersCarried_;
  std::vector<fs::path> leaveOut_;
  std::set<std::wstring> carried_;  // upper-cased: one file, however the items spell it
  PackageFilePlan plan_;
};

}  // namespace

fs::path PathFromText(const std::wstring& text) {
#ifdef _WIN32
  return fs::path(text);
#else
  return fs::u8path(EncodeUnicode(kCpUtf8, text));
#endif
}

std::wstring TextFromPath(const fs::path& path) {
#ifdef _WIN32
  return path.wstring();
#else
  return DecodeUnicode(kCpUtf8, path.u8string());
#endif
}

PackageFilePlan PlanPackageFiles(const fs::path& packageFolder, const NumberedLines& lines,
                                 const std::vector<fs::path>& leaveOut) {
  Planner planner(packageFolder, leaveOut);
  InstallerState state;
  try {
    FindSections(state, lines.lines);
  } catch (const DefinitionProblem&) {
    return planner.Result();
  }
  const SectionRange& r = state.Install;
  for (int n = r.start + 1; n <= r.end - 1; ++n) {
    std::optional<InstallItemText> item = SplitInstallItem(lines.lines[static_cast<std::size_t>(n - 1)]);
    if (item && !IsInternetUpdaterItem(*item)) planner.AddItem(item->source, lines.fileLines[static_cast<std::size_t>(n - 1)]);
  }
  return planner.Result();
}

}  // namespace tovak::pack
