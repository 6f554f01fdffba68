#include "engine/backup_index.h"

#include <cwctype>

#include "core/paths.h"
#include "core/text_case.h"
#include "core/text_codec.h"

namespace tovak {

const wchar_t kBackupIndexName[] = L"ovindex.dat";

namespace {

constexpr wchar_t kTo[] = L"<TO>";
constexpr wchar_t k64Bit[] = L"<64BIT>";
constexpr std::size_t npos = std::wstring::npos;

// The original is a full path of a file below a drive root or a share, with
// no "." or ".." step (either slash separates, as Windows reads them): the
// copy then lands on the very file the install replaced, never on another
// reached by a detour.
bool IsFullFilePath(const std::wstring& path) {
  const std::wstring p = RemoveLongPathPrefix(path);
  const bool unc = p.compare(0, 2, L"\\\\") == 0;
  const bool drive = p.size() >= 3 && std::iswalpha(p[0]) && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/');
  if (!unc && !drive) return false;
  std::size_t parts = 0;
  for (std::size_t start = unc ? 2 : 0; start <= p.size(); ++parts) {
    std::size_t end = p.find_first_of(L"\\/", start);
    if (end == npos) end = p.size();
    const std::wstring part = p.substr(start, end - start);
    if (part.empty() || part == L"." || part == L"..") return false;
    start = end + 1;
  }
  return parts > (unc ? 2u : 1u);
}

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
    if (!IsFullFilePath(entry.path)) continue;
    lines.push_back(entry);
  }
  return lines;
}

}  // namespace tovak
