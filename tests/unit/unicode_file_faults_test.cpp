// What only the in-memory machine can show: the exact calls the layer makes,
// and the faults it must survive without losing anything.
#include <gtest/gtest.h>

#include "core/paths.h"
#include "platform/memory/memory_machine.h"
#include "services/unicode_file.h"
#include "support/test_helpers.h"
#include "support/run_logs.h"

namespace tovak {
namespace {

using platform::FsOp;
using platform::MemoryMachine;
using testing::Caught;

// m is declared before layer, so it is built first and layer's constructor gets a finished
// machine. Every test starts with long-path mode on and C:\T present.
class FileLayerFaults : public ::testing::Test {
 protected:
  FileLayerFaults() : layer(m.machine) {
    layer.SetLongPathMode(true);
    m.files.AddFolder(L"C:\\T");
  }
  // The path the layer last passed for an operation.
  std::wstring LastPath(FsOp op) const {
    for (auto it = m.files.Calls().rbegin(); it != m.files.Calls().rend(); ++it)
      if (it->op == op) return it->path;
    return L"<none>";
  }
  // A path of `n` characters in folders of 100: no file system takes longer names.
  static std::wstring OfLength(std::size_t n) {
    // Folders of 100 characters are added, each costing 101 with its backslash, until at most 101
    // characters remain; the last name fills the rest. For n = 260 the length goes 4, 105, 206,
    // and then a name of 53 characters makes 260.
    std::wstring path = L"C:\\T";
    while (n - path.size() > 101) path += L"\\" + std::wstring(100, L'd');
    return path + L"\\" + std::wstring(n - path.size() - 1, L'x');
  }

  MemoryMachine m;
  UnicodeFile layer;
};


TEST_F(FileLayerFaults, LongPathPrefixAtTheRightLengths) {
  layer.SetDestinationPrefixing(true);
  struct Case {
    std::size_t length;
    FsOp op;
    bool prefixed;
  };
  // The prefix starts at 260 characters for a file open and at 248 for a folder create. Each pair
  // pins the length just below and at the limit.
  const Case cases[] = {{259, FsOp::Open, false}, {260, FsOp::Open, true},
                        {247, FsOp::CreateFolder, false}, {248, FsOp::CreateFolder, true}};
  for (const auto& c : cases) {
    std::wstring path = OfLength(c.length);
    // The parent is made first, so the write or create reaches the file system with its full path.
    m.files.AddFolder(SplitFolderAndName(path).folder);
    if (c.op == FsOp::Open) {
      layer.WriteWholeFile(path, L"x", kCpAnsi, false);
    } else {
      layer.CreateFolderLong(path, true);
    }
    EXPECT_EQ(LastPath(c.op).rfind(L"\\\\?\\", 0) == 0, c.prefixed) << c.length;
  }
  layer.SetDestinationPrefixing(false);  // Setup's default: targets stay unprefixed
  layer.CreateFolderLong(OfLength(250), true);
  // With prefixing off, even a 250-character folder, past the 248 limit, is passed as given.
  EXPECT_EQ(LastPath(FsOp::CreateFolder), OfLength(250));
}

TEST_F(FileLayerFaults, APrefixedPathIsMadeFullFirst) {
  m.files.AddFile(L"C:\\T\\b\\f.txt", "f");
  EXPECT_EQ(layer.GetAttr(L"C:\\T\\a\\..\\b\\.\\f.txt"), platform::kAttrArchive);
  EXPECT_EQ(LastPath(FsOp::GetAttributes), L"\\\\?\\C:\\T\\b\\f.txt");
  m.files.AddVolume(L"\\\\server\\share");
  m.files.AddFile(L"\\\\server\\share\\x", "x");
  EXPECT_EQ(layer.GetAttr(L"\\\\server\\share\\x"), platform::kAttrArchive);
  EXPECT_EQ(LastPath(FsOp::GetAttributes), L"\\\\?\\UNC\\server\\share\\x");
}

TEST_F(FileLayerFaults, SystemErrorsBecomeNumberedErrors) {
  m.files.AddFile(L"C:\\T\\f.txt", "f");
  m.files.InjectError(FsOp::GetAttributes, L"f.txt", 5);
  NumberedError e = Caught([&] { layer.GetAttr(L"C:\\T\\f.txt"); });
  // Injected error 5 on reading attributes becomes kErrPermissionDenied, with the function named
  // as source.
  EXPECT_EQ(e.number(), kErrPermissionDenied);
  EXPECT_EQ(e.source(), L"GetAttr function");
  m.files.InjectError(FsOp::GetAttributes, L"f.txt", 1117);
  e = Caught([&] { layer.GetAttr(L"C:\\T\\f.txt"); });
  // Error 1117 comes out as the general kErrOperation, with its system number kept in the
  // description.
  EXPECT_EQ(e.number(), kErrOperation);
  EXPECT_EQ(e.description(), L"GetAttr error 1117");

  m.files.InjectError(FsOp::Read, L"f.txt", 23);
  int cp = 0;
  bool bom = false;
  e = Caught([&] { layer.OpenForInput(L"C:\\T\\f.txt", 1, cp, kCpDefault, bom); });
  EXPECT_EQ(e.number(), kErrDeviceIo);
  // A read fault in OpenForInput raises kErrDeviceIo and still leaves no handle open.
  EXPECT_EQ(m.files.OpenHandleCount(), 0);  // the file was closed again

  m.files.InjectError(FsOp::CreateFolder, L"new", 5);
  e = Caught([&] { layer.UniCreateFolder(L"C:\\T\\new"); });
  EXPECT_EQ(e.number(), kErrPermissionDenied);
  EXPECT_EQ(e.source(), L"MkDir (overloaded) function");
  e = Caught([&] { layer.UniCreateFolder(L"C:\\T"); });
  // Creating a folder that already exists raises kErrFileExists.
  EXPECT_EQ(e.number(), kErrFileExists);
  e = Caught([&] { layer.UniRemoveEmptyFolder(L"C:\\T\\f.txt"); });  // 267: not a folder
  EXPECT_EQ(e.number(), kErrFileNotFound);
  EXPECT_EQ(e.source(), L"RmDir (overloaded) function");
}

TEST_F(FileLayerFaults, ADiskThatFillsUpIsAShortWrite) {
  // Ten bytes are free: "12345678" plus CR LF fills them exactly, so the first line fits and the
  // second cannot.
  m.files.SetFreeSpace(10);
  int slot = layer.FreeFileSlot();
  layer.OpenForOutput(L"C:\\T\\log.txt", slot, kCpAnsi, false);
  layer.WriteText(slot, L"12345678");
  NumberedError e = Caught([&] { layer.WriteText(slot, L"more than fits"); });
  EXPECT_EQ(e.number(), kErrPathFileAccess);
  layer.CloseFile(slot);
  // The short write raised kErrPathFileAccess, and the file keeps only the line written in full.
  EXPECT_EQ(m.files.Content(L"C:\\T\\log.txt"), "12345678\r\n");
}

TEST_F(FileLayerFaults, FilesInUseByOthers) {
  m.files.AddFile(L"C:\\T\\held.dll", "h");
  // HoldOpen keeps the file in use elsewhere. Opening fails with 32 in the description, removal
  // becomes kErrOperation and a rename kErrPermissionDenied, while the file stays unchanged where
  // it was.
  m.files.HoldOpen(L"C:\\T\\held.dll");
  int cp = 0;
  bool bom = false;
  EXPECT_EQ(Caught([&] { layer.OpenForInput(L"C:\\T\\held.dll", 1, cp, kCpDefault, bom); }).description(),
            L"OpenForInput error 32");
  NumberedError e = Caught([&] { layer.UniRemoveFile(L"C:\\T\\held.dll"); });
  EXPECT_EQ(e.number(), kErrOperation);
  EXPECT_EQ(e.description(), L"UniRemoveFile error 32");
  EXPECT_EQ(Caught([&] { layer.NameU(L"C:\\T\\held.dll", L"C:\\T\\moved.dll", false); }).number(),
            kErrPermissionDenied);
  EXPECT_EQ(m.files.Content(L"C:\\T\\held.dll"), "h");
  EXPECT_FALSE(m.files.Exists(L"C:\\T\\moved.dll"));
}

TEST_F(FileLayerFaults, NameUFallsBackToCopyAndDelete) {
  m.files.AddFile(L"C:\\T\\a.txt", "a");
  // The shell move fails, so NameU falls back to copying and deleting, and the result still looks
  // like a move.
  m.files.InjectError(FsOp::ShellMove, L"", 1117);
  EXPECT_TRUE(layer.NameU(L"C:\\T\\a.txt", L"C:\\T\\b.txt", false));
  EXPECT_EQ(m.files.Content(L"C:\\T\\b.txt"), "a");
  EXPECT_FALSE(m.files.Exists(L"C:\\T\\a.txt"));

  // The copy made it but the original cannot go: the copy is taken back, nothing doubles.
  m.files.AddFile(L"C:\\T\\c.txt", "c");
  m.files.InjectError(FsOp::ShellMove, L"", 1117);
  // Here the delete of the source fails too, so NameU returns false and removes its copy, leaving
  // only c.txt.
  m.files.InjectError(FsOp::Delete, L"c.txt", 5);
  EXPECT_FALSE(layer.NameU(L"C:\\T\\c.txt", L"C:\\T\\d.txt", false));
  EXPECT_TRUE(m.files.Exists(L"C:\\T\\c.txt"));
  EXPECT_FALSE(m.files.Exists(L"C:\\T\\d.txt"));
}

TEST_F(FileLayerFaults, MovedFilesTakeThePermissionsOfTheirNewFolder) {
  // Both paths are longer than 260 characters, so they go out prefixed.
  std::wstring source = OfLength(280), target = OfLength(281);
  m.files.AddFile(source, "s");
  layer.SetDestinationPrefixing(true);
  EXPECT_TRUE(layer.UniMoveFile(source, target, true, true, true));
  // An unprotected empty list: only what the folder passes down applies.
  EXPECT_EQ(m.files.SecurityResetFlags(target), 0x20000004u);
  // The restore privilege is enabled while the moved file's permissions are reset.
  EXPECT_TRUE(m.system.PrivilegeEnabled(L"SeRestorePrivilege"));

  m.files.InjectError(FsOp::SetEmptyAccessList, L"", 5);
  // When the empty access list cannot be set, the move is undone and reports false, and
  // LastSystemError keeps the 5 that stopped it.
  EXPECT_FALSE(layer.UniMoveFile(target, source, true, true, true));
  EXPECT_TRUE(m.files.Exists(target));  // moved back when its permissions could not be set
  EXPECT_FALSE(m.files.Exists(source));
  EXPECT_EQ(layer.LastSystemError(), 5u);
}

TEST_F(FileLayerFaults, BestFileCopyMovesLargeFilesAndCatchesShortCopies) {
  std::vector<std::wstring> log;
  LinesRunLog lines{log};
  layer.SetLogSink(&lines);
  // 300 MiB against a limit of 209715200 bytes (200 MiB): the file is moved instead of copied, one
  // line is logged and the source is gone.
  m.files.AddFile(L"C:\\T\\big.bin", std::string(300u << 20, 'b'));
  bool verify = true;
  EXPECT_TRUE(layer.BestFileCopy(L"C:\\T\\big.bin", L"C:\\T\\big2.bin", verify, false, -1, 209715200));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], L" - File is > 200MB; Move performed instead and it succeeded.");
  EXPECT_FALSE(m.files.Exists(L"C:\\T\\big.bin"));
  // Puts the file back under its first name.
  m.files.Move(L"C:\\T\\big2.bin", L"C:\\T\\big.bin", 0);

  m.files.AddFile(L"C:\\T\\two.bin", std::string(2u << 20, '2'));
  m.files.InjectError(FsOp::ShellMove, L"", 1117);
  m.files.InjectError(FsOp::Copy, L"", 1117, 2);
  log.clear();
  // 2 MiB against 1048576 * 3 / 2 = 1572864 bytes: the move fails and the API copy fails. The
  // stream copy then succeeds, logging two lines and writing the full content.
  EXPECT_TRUE(layer.BestFileCopy(L"C:\\T\\two.bin", L"C:\\T\\two2.bin", verify, false, -1, 1048576 * 3 / 2));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], L" - File is > 1.5MB; Move attempt performed instead but it failed, so trying copy.");
  EXPECT_EQ(log[1], L" - Warning: File failed to be copied with API.");  // then the stream copy made it
  EXPECT_EQ(m.files.Content(L"C:\\T\\two2.bin"), std::string(2u << 20, '2'));

  double before = layer.InstalledSizeKb();
  m.files.AddFile(L"C:\\T\\small.bin", std::string(4096, 's'));
  // The next copy is cut to 1024 of 4096 bytes, so verification fails and raises kErrOperation.
  m.files.ShortenNextCopy(1024);
  NumberedError e = Caught([&] { layer.BestFileCopy(L"C:\\T\\small.bin", L"C:\\T\\s2.bin", verify, false, -1, 0); });
  EXPECT_EQ(e.number(), kErrOperation);
  EXPECT_EQ(e.description(), L"FileCopy source and target bytes do not match or could not be verified to match.");
  // The 3072 bytes that reached the target still count, adding 3.0 KB to the installed size.
  EXPECT_DOUBLE_EQ(layer.InstalledSizeKb() - before, 3.0);  // the target's size still counts
}

TEST_F(FileLayerFaults, BestFileCopyWhenNeitherCopyWorks) {
  m.files.AddFile(L"C:\\T\\src.bin", "data");
  m.files.InjectError(FsOp::Copy, L"", 5);
  m.files.InjectError(FsOp::Open, L"dst.bin", 5);
  bool verify = true;
  // With both the API copy and the opening of the target refused, the error is
  // kErrPermissionDenied with FileCopy as source. The source keeps its data, and no handle is left
  // open.
  NumberedError e = Caught([&] { layer.BestFileCopy(L"C:\\T\\src.bin", L"C:\\T\\dst.bin", verify, false, -1, 0); });
  EXPECT_EQ(e.number(), kErrPermissionDenied);
  EXPECT_EQ(e.source(), L"FileCopy");
  EXPECT_EQ(m.files.Content(L"C:\\T\\src.bin"), "data");
  EXPECT_EQ(m.files.OpenHandleCount(), 0);
}

TEST_F(FileLayerFaults, PrivilegesThatAreNotHeldAreNotReportedAsSet) {
  EXPECT_TRUE(layer.EnablePrivilege(true, L"SeRestorePrivilege"));
  m.system.SetPrivilegeHeld(L"SeRestorePrivilege", false);
  // Once the privilege is no longer held, enabling it reports false with 1300 as the last system
  // error. An unknown privilege name reports false as well.
  EXPECT_FALSE(layer.EnablePrivilege(true, L"SeRestorePrivilege"));
  EXPECT_EQ(layer.LastSystemError(), 1300u);
  EXPECT_FALSE(layer.EnablePrivilege(true, L"SeNoSuchPrivilege"));
}

TEST_F(FileLayerFaults, FailedWritabilityTestCleansUp) {
  m.files.InjectError(FsOp::Open, L"kdjkfjpop76", 5);
  // With the open refused the result is false; C:\T\new does not remain, and C:\T is left with no
  // children.
  EXPECT_FALSE(layer.TestFolderWritable(L"C:\\T\\new\\deeper", 3));
  EXPECT_FALSE(m.files.Exists(L"C:\\T\\new"));
  EXPECT_EQ(m.files.Children(L"C:\\T"), std::vector<std::wstring>{});
}

TEST_F(FileLayerFaults, CreateFolderPathReportsWhatItMadeBeforeAFailure) {
  m.files.InjectError(FsOp::CreateFolder, L"\\b", 5);
  // The create of b fails; a was made before it, and CreatedFolders lists just that one.
  EXPECT_FALSE(layer.CreateFolderPath(L"C:\\T\\a\\b\\c", false, 0, false));
  EXPECT_EQ(layer.CreatedFolders(), std::vector<std::wstring>{L"C:\\T\\a"});
}

TEST_F(FileLayerFaults, NormalAttributesReadAsZero) {
  m.files.AddFile(L"C:\\T\\n.txt", "n", platform::kAttrNormal);
  // A file with only the normal attribute reads as 0, and after hidden is set it reads as hidden
  // alone.
  EXPECT_EQ(layer.GetAttr(L"C:\\T\\n.txt"), 0u);
  EXPECT_TRUE(layer.SetAttributes(L"C:\\T\\n.txt", platform::kAttrHidden));
  EXPECT_EQ(layer.GetAttr(L"C:\\T\\n.txt"), platform::kAttrHidden);
}

TEST_F(FileLayerFaults, EnvironmentAndCommandLineStopAtNul) {
  m.system.SetEnvironment(L"X", std::wstring(L"abc\0def", 7));
  // The value is cut at its embedded NUL, the name is matched without regard to case, and a
  // missing variable gives empty text.
  EXPECT_EQ(layer.GetEnvironmentVariableU(L"x"), L"abc");
  EXPECT_EQ(layer.GetEnvironmentVariableU(L"missing"), L"");
  m.system.SetCommandLine(L"\"C:\\Setup.exe\" /SILENT");
  EXPECT_EQ(layer.GetCommandLineU(), L"\"C:\\Setup.exe\" /SILENT");
  uint64_t before = m.system.TickCount();
  layer.WaitSeconds(1.5);
  // WaitSeconds(1.5) moves the machine's tick count on by exactly 1500.
  EXPECT_EQ(m.system.TickCount() - before, 1500u);
}

TEST_F(FileLayerFaults, VersionResourceParts) {
  m.files.AddFile(L"C:\\T\\v.dll", "MZ");
  m.files.SetVersion(L"C:\\T\\v.dll", {0x00010002, 0x00030004, 0x00050006, 0x00070008, 0x3});
  ASSERT_TRUE(layer.ReadVersionResource(L"C:\\T\\v.dll"));
  const VersionResource& v = layer.LastVersion();
  EXPECT_EQ((std::vector<int>{v.file[0], v.file[1], v.file[2], v.file[3]}), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ((std::vector<int>{v.product[0], v.product[1], v.product[2], v.product[3]}), (std::vector<int>{5, 6, 7, 8}));
  // The flags come out as words, each followed by one blank.
  EXPECT_EQ(v.flagsText, L"PreRelease Debug ");
  m.files.AddFile(L"C:\\T\\none.dll", "MZ");
  // A file without version data gives false.
  EXPECT_FALSE(layer.ReadVersionResource(L"C:\\T\\none.dll"));
}

}  // namespace
}  // namespace tovak
