#include "engine/backup_index.h"

#include "core/paths.h"
#include "core/text_case.h"
#include "core/text_codec.h"

namespace tovak {

const wchar_t kBackupIndexName[] = L"ovindex.dat";

namespace {

constexpr wchar_t kTo[] = L"<TO>";
constexpr wchar_t k64Bit[] = L"<64BIT>";

}  // namespace

std::wstring BackupIndexLineText(const BackupIndexLine& line) {
  return line.name + kTo + line.path + (line.is64Bit ? k64Bit : L"");
}

bool IsPlainBackupName(const std::wstring& name) {
  return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:") == std::wstring::npos;
}

std::vector<BackupIndexLine> ReadBackupIndex(UnicodeFile& files, const std::wstring& index) {
  int codePage = kCpDefault;
  bool bom = false;
  const std::wstring text = files.GetContents(index, codePage, kCpDefault, bom);
  std::vector<BackupIndexLine> lines;
  for (const std::wstring& line : SplitTextLines(text)) {
    const std::size_t to = FindNoCase(line, kTo);
    if (to == std::wstring::npos) continue;
    BackupIndexLine entry;
    entry.name = line.substr(0, to);
    entry.path = line.substr(to + 4);
    entry.is64Bit = EndsWithNoCase(entry.path, k64Bit);
    if (entry.is64Bit) entry.path.resize(entry.path.size() - 7);
    // A full path without "." or ".." steps: the copy then lands on the very
    // file the install replaced, never on another reached by a detour.
    if (!IsFullPathBelowRoot(entry.path)) continue;
    lines.push_back(entry);
  }
  return lines;
}

}  // namespace tovak
