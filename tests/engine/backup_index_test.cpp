// Reading the index "ovindex.dat" of a backup folder.
#include "engine/backup_index.h"

#include <gtest/gtest.h>

#include "core/text_codec.h"
#include "support/memory_startup.h"

namespace tovak {
namespace {

// An index line counts only when its original is a full path that reaches the
// file without a detour: a damaged or planted line must not make the restore
// put a copy over a file the install never replaced.
TEST(BackupIndexTest, OnlyLinesNamingAFullPathWithoutStepsAreIndexLines) {
  const struct {
    const wchar_t* line;
    const wchar_t* path;  // nullptr: not an index line
    bool is64Bit;
  } cases[] = {
      {L"common.txt<TO>C:\\Shared\\common.txt", L"C:\\Shared\\common.txt", false},
      {L"comp.dll1<to>C:\\Windows\\system32\\comp.dll<64bit>", L"C:\\Windows\\system32\\comp.dll", true},
      {L"a.txt<TO>\\\\server\\share\\a.txt", L"\\\\server\\share\\a.txt", false},
      {L"a.txt<TO>\\\\?\\C:\\Long\\a.txt", L"\\\\?\\C:\\Long\\a.txt", false},
      {L"a.txt<TO>\\\\?\\UNC\\server\\share\\a.txt", L"\\\\?\\UNC\\server\\share\\a.txt", false},
      {L"a line without the marker", nullptr, false},
      {L"comp.dll<TO>C:\\Windows\\system32\\..\\win.ini<64BIT>", nullptr, false},
      {L"a.txt<TO>C:\\Shared\\common.txt\\..\\notes.txt", nullptr, false},
      {L"a.txt<TO>C:/Shared/../Users/user/Documents/doc.txt", nullptr, false},
      {L"a.txt<TO>C:\\Windows\\.\\win.ini", nullptr, false},
      {L"a.txt<TO>\\\\?\\C:\\Program Files\\App\\..\\..\\root.txt", nullptr, false},
      {L"a.txt<TO>\\\\.\\C:\\root.txt", nullptr, false},
      {L"a.txt<TO>..\\..\\root.txt", nullptr, false},
      {L"a.txt<TO>\\root.txt", nullptr, false},
      {L"a.txt<TO>root.txt", nullptr, false},
      {L"a.txt<TO>C:root.txt", nullptr, false},
      {L"a.txt<TO>C:\\", nullptr, false},
      {L"a.txt<TO>\\\\server\\share", nullptr, false},
      {L"a.txt<TO>C:\\Shared\\", nullptr, false},
      {L"a.txt<TO>", nullptr, false},
  };
  MemoryStartupMachine machine;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    machine.m.files.AddFile(L"C:\\App\\OverwriteFileBackups\\1\\ovindex.dat",
                            ByteOrderMark(kCpUtf8) + EncodeUnicode(kCpUtf8, std::wstring(c.line) + L"\r\n"));
    const std::vector<BackupIndexLine> lines =
        ReadBackupIndex(machine.files, L"C:\\App\\OverwriteFileBackups\\1\\ovindex.dat");
    ASSERT_EQ(lines.size(), c.path ? 1u : 0u);
    if (!c.path) continue;
    EXPECT_EQ(lines[0].path, c.path);
    EXPECT_EQ(lines[0].is64Bit, c.is64Bit);
  }
}

}  // namespace
}  // namespace tovak
