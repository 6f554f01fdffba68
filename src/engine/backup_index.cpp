#include "engine/backup_index.h"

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
    lines.push_back(entry);
  }
  return lines;
}

}  // namespace tovak
