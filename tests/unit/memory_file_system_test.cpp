// The in-memory machine must fail where Windows fails, or the engine tests
// built on it prove nothing.
#include "platform/memory/memory_file_system.h"

#include <gtest/gtest.h>

namespace tovak::platform {
namespace {

TEST(MemoryFileSystem, PathRulesOfWin32) {
  MemoryFileSystem fs;
  fs.AddFolder(L"C:\\a");
  FileAttributeData d;
  std::wstring long_ = std::wstring(200, L'x') + L"\\" + std::wstring(100, L'y');
  EXPECT_EQ(fs.CreateFolder(L"C:\\a\\" + std::wstring(200, L'x')), kOk);
  EXPECT_EQ(fs.CreateFolder(L"C:\\a\\" + long_), kErrorFilenameExcedRange);      // no prefix: too long
  EXPECT_EQ(fs.CreateFolder(L"\\\\?\\C:\\a\\" + long_), kOk);
  EXPECT_EQ(fs.GetAttributes(L"\\\\?\\c:\\A\\" + long_, d), kOk);                 // names ignore case
  EXPECT_EQ(fs.CreateFolder(L"\\\\?\\C:\\a\\" + std::wstring(256, L'z')), kErrorFilenameExcedRange);
  EXPECT_EQ(fs.GetAttributes(L"C:\\a\\b\\..\\.\\", d), kOk);                      // plain paths are cleaned
  EXPECT_EQ(fs.GetAttributes(L"\\\\?\\C:\\a\\b\\..", d), kErrorInvalidName);      // prefixed ones are literal
  EXPECT_EQ(fs.GetAttributes(L"C:\\a\\missing", d), kErrorFileNotFound);
  EXPECT_EQ(fs.GetAttributes(L"C:\\missing\\x", d), kErrorPathNotFound);
  EXPECT_EQ(fs.GetAttributes(L"Q:\\x", d), kErrorPathNotFound);
  EXPECT_EQ(fs.GetAttributes(L"C:\\a\\b|c", d), kErrorInvalidName);
  fs.AddVolume(L"\\\\server\\share");
  EXPECT_EQ(fs.CreateFolder(L"\\\\?\\UNC\\server\\share\\x"), kOk);
  EXPECT_TRUE(fs.IsFolder(L"\\\\server\\share\\x"));
}

TEST(MemoryFileSystem, FilesInUseAndRunningPrograms) {
  MemoryFileSystem fs;
  fs.AddFile(L"C:\\held.dat", "h");
  fs.AddFile(L"C:\\app.exe", "MZ");
  fs.HoldOpen(L"C:\\held.dat");
  fs.MarkRunning(L"C:\\app.exe");
  FileHandle h = 0;
  EXPECT_EQ(fs.Open(L"C:\\held.dat", FileAccess::Read, FileCreation::OpenExisting, kShareRead, h), kErrorSharingViolation);
  EXPECT_EQ(fs.Delete(L"C:\\held.dat"), kErrorSharingViolation);
  EXPECT_EQ(fs.Copy(L"C:\\held.dat", L"C:\\copy.dat", false), kErrorSharingViolation);
  EXPECT_EQ(fs.Delete(L"C:\\app.exe"), kErrorAccessDenied);
  EXPECT_EQ(fs.Open(L"C:\\app.exe", FileAccess::Write, FileCreation::OpenExisting, 0, h), kErrorSharingViolation);
  EXPECT_EQ(fs.Move(L"C:\\app.exe", L"C:\\old.exe", 0), kOk);  // a running program can be renamed

  fs.AddFile(L"C:\\mine.txt", "m");
  ASSERT_EQ(fs.Open(L"C:\\mine.txt", FileAccess::Read, FileCreation::OpenExisting, 0, h), kOk);
  FileHandle other = 0;
  EXPECT_EQ(fs.Open(L"C:\\mine.txt", FileAccess::Read, FileCreation::OpenExisting, kShareRead, other),
            kErrorSharingViolation);
  fs.Close(h);
  EXPECT_EQ(fs.Open(L"C:\\mine.txt", FileAccess::Read, FileCreation::OpenExisting, kShareRead, other), kOk);
  fs.Close(other);
}

TEST(MemoryFileSystem, DiskFullAndInjectedErrors) {
  MemoryFileSystem fs;
  fs.AddFile(L"C:\\big.bin", std::string(100, 'b'));
  fs.SetFreeSpace(50);
  EXPECT_EQ(fs.Copy(L"C:\\big.bin", L"C:\\copy.bin", false), kErrorDiskFull);
  EXPECT_FALSE(fs.Exists(L"C:\\copy.bin"));
  fs.SetFreeSpace(INT64_MAX);

  fs.InjectError(FsOp::Copy, L"copy.bin", kErrorAccessDenied);
  EXPECT_EQ(fs.Copy(L"C:\\big.bin", L"C:\\other.bin", false), kOk);  // another path is untouched
  EXPECT_EQ(fs.Copy(L"C:\\big.bin", L"C:\\copy.bin", false), kErrorAccessDenied);
  EXPECT_EQ(fs.Copy(L"C:\\big.bin", L"C:\\copy.bin", false), kOk);   // once only
}

// The other spellings Windows accepts for one path, and links: the engine's
// guard is only proven against them when the machine reaches the same file.
TEST(MemoryFileSystem, SpellingsAndLinksReachTheSameFiles) {
  MemoryFileSystem fs;
  fs.AddFile(L"C:\\Users\\user\\Documents\\letter.doc", "l");
  FileAttributeData d;
  EXPECT_EQ(fs.GetAttributes(L"C:\\Users\\user\\Documents. \\letter.doc..", d), kOk);  // trailing dots and blanks go
  EXPECT_EQ(fs.GetAttributes(L"\\\\?\\C:\\Users\\user\\Documents.", d), kErrorFileNotFound);  // but not when prefixed
  EXPECT_EQ(fs.GetAttributes(L"\\\\localhost\\C$\\Users\\user\\Documents\\letter.doc", d), kOk);
  std::wstring full, shortPath, longPath;
  EXPECT_EQ(fs.FullPath(L"C:\\Users\\x\\..\\user\\Documents.", full), kOk);
  EXPECT_EQ(full, L"C:\\Users\\user\\Documents");
  ASSERT_EQ(fs.ShortPath(L"C:\\Users\\user\\Documents\\letter.doc", shortPath), kOk);
  EXPECT_EQ(shortPath, L"C:\\Users\\user\\DOCUME~1\\letter.doc");
  EXPECT_EQ(fs.LongPath(shortPath, longPath), kOk);
  EXPECT_EQ(longPath, L"C:\\Users\\user\\Documents\\letter.doc");
  EXPECT_EQ(fs.LongPath(L"C:\\Users\\user\\DOCUME~1\\missing.doc", longPath), kErrorFileNotFound);

  fs.AddJunction(L"C:\\App\\data", L"C:\\Users\\user\\Documents");
  EXPECT_EQ(fs.Attributes(L"C:\\App\\data"), kAttrDirectory | kAttrReparsePoint);
  std::vector<FindEntry> found;
  ASSERT_EQ(fs.FindFiles(L"C:\\App\\data\\*.*", found), kOk);
  EXPECT_EQ(found.back().name, L"letter.doc");
  EXPECT_EQ(fs.RemoveFolder(L"C:\\App\\data"), kOk);  // the link only
  EXPECT_FALSE(fs.Exists(L"C:\\App\\data"));
  EXPECT_TRUE(fs.Exists(L"C:\\Users\\user\\Documents\\letter.doc"));
}

}  // namespace
}  // namespace tovak::platform
