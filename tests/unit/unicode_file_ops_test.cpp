// Copying, moving and deleting through the file layer, on every test machine.
#include <gtest/gtest.h>

#include "support/file_layer_fixture.h"
#include "support/run_logs.h"

namespace tovak::testing {
namespace {

using FileOps = FileLayerTest;
// Each TEST_P below runs once on every test machine.
TOVAK_ON_EVERY_MACHINE(FileOps);

// Runs the action and returns the number carried by a NumberedError it throws, or 0 if it returns
// normally; any other exception goes on to the caller.
int ErrorNumberOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const NumberedError& e) {
    return e.number();
  }
  return 0;
}

TEST_P(FileOps, QueriesTellFilesFromFolders) {
  machine().Put(P(L"f.txt"), "12345");
  layer().CreateFolderPath(P(L"sub"), false, 0, false);
  // PathKind gives 1 for a file, 2 for a folder and 0 for a missing path.
  EXPECT_EQ(layer().PathKind(P(L"f.txt")), 1);
  EXPECT_EQ(layer().PathKind(P(L"sub")), 2);
  EXPECT_EQ(layer().PathKind(P(L"none")), 0);
  // A trailing backslash still finds the folder, while a file path is not taken as a folder.
  EXPECT_TRUE(layer().FolderExists(P(L"sub\\")));
  EXPECT_FALSE(layer().FolderExists(P(L"f.txt")));
  EXPECT_EQ(layer().FileSize(P(L"f.txt")), 5);
  // A missing file has size -1 rather than raising an error.
  EXPECT_EQ(layer().FileSize(P(L"none")), -1);
  EXPECT_TRUE(layer().SetAttributes(P(L"f.txt"), platform::kAttrReadOnly | platform::kAttrHidden));
  // Wine keeps no archive bit and reports it on every file.
  EXPECT_EQ(layer().GetAttr(P(L"f.txt")) & ~platform::kAttrArchive, platform::kAttrReadOnly | platform::kAttrHidden);
  // Setting 0 clears both bits again; the archive bit is masked off for the reason given above.
  EXPECT_TRUE(layer().SetAttributes(P(L"f.txt"), 0));
  EXPECT_EQ(layer().GetAttr(P(L"f.txt")) & ~platform::kAttrArchive, 0u);
  // GetAttr raises file-not-found for a missing path instead of returning a value.
  EXPECT_EQ(ErrorNumberOf([&] { layer().GetAttr(P(L"none")); }), kErrFileNotFound);
}

TEST_P(FileOps, NameUMovesFilesAndFoldersButNeverOverwrites) {
  machine().Put(P(L"a.txt"), "a");
  machine().Put(P(L"b.txt"), "b");
  // Renaming onto an existing file raises kErrFileExists and leaves both contents as they were.
  EXPECT_EQ(ErrorNumberOf([&] { layer().NameU(P(L"a.txt"), P(L"b.txt"), false); }), kErrFileExists);
  EXPECT_EQ(machine().Get(P(L"a.txt")), "a");
  EXPECT_EQ(machine().Get(P(L"b.txt")), "b");
  // A missing source raises file-not-found.
  EXPECT_EQ(ErrorNumberOf([&] { layer().NameU(P(L"none.txt"), P(L"c.txt"), false); }), kErrFileNotFound);

  EXPECT_TRUE(layer().NameU(P(L"a.txt"), P(L"c.txt"), false));
  EXPECT_FALSE(machine().Exists(P(L"a.txt")));
  EXPECT_EQ(machine().Get(P(L"c.txt")), "a");

  machine().Put(P(L"dir\\inner\\x.txt"), "x");
  // A folder given with a trailing backslash moves with its whole tree.
  EXPECT_TRUE(layer().NameU(P(L"dir\\"), P(L"moved"), false));
  EXPECT_EQ(machine().Get(P(L"moved\\inner\\x.txt")), "x");
  EXPECT_FALSE(machine().Exists(P(L"dir")));
}

TEST_P(FileOps, NameUOnLongPaths) {
  for (bool preferCopy : {false, true}) {
    // Both paths are longer than 260 characters, and the test runs with preferCopy both false and
    // true.
    std::wstring source = PathOfLength(280, L"src.bin"), target = PathOfLength(290, L"dst.bin");
    machine().Put(source, "long");
    // Destination prefixing is turned on so the target folder can be made at this length.
    layer().SetDestinationPrefixing(true);
    ASSERT_TRUE(layer().CreateFolderPath(SplitFolderAndName(target).folder, false, 0, false));
    EXPECT_TRUE(layer().NameU(source, target, preferCopy)) << preferCopy;
    EXPECT_FALSE(machine().Exists(source)) << preferCopy;
    EXPECT_EQ(machine().Get(target), "long") << preferCopy;
    // The target is removed so the next round starts over; Put recreates the source.
    layer().UniRemoveFile(target);
  }
}

TEST_P(FileOps, BestFileCopyCopiesVerifiesAndCountsTheSize) {
  machine().Put(P(L"src.dat"), std::string(4096, 's'));
  std::vector<std::wstring> log;
  // LinesRunLog stores every line the layer logs into log.
  LinesRunLog lines{log};
  layer().SetLogSink(&lines);
  bool verify = true;
  // The copy is verified, the read-only attribute is applied to the target, and the move threshold
  // is 0; 4096 bytes count as 4.0 KB installed.
  EXPECT_TRUE(layer().BestFileCopy(P(L"src.dat"), P(L"dst.dat"), verify, false, platform::kAttrReadOnly, 0));
  EXPECT_EQ(machine().Get(P(L"dst.dat")), std::string(4096, 's'));
  EXPECT_EQ(layer().GetAttr(P(L"dst.dat")) & platform::kAttrReadOnly, platform::kAttrReadOnly);
  EXPECT_DOUBLE_EQ(layer().InstalledSizeKb(), 4.0);
  ASSERT_EQ(log.size(), 1u);
  // Exactly one line is logged, for the attribute change on the target.
  EXPECT_EQ(log[0], L" - File attributes set on " + P(L"dst.dat") + L" is 1");

  layer().SetAttributes(P(L"dst.dat"), 0);
  // The installed size adds up over calls, 4 + 4 = 8.0 KB, and with move set the source is gone.
  EXPECT_TRUE(layer().BestFileCopy(P(L"src.dat"), P(L"moved.dat"), verify, true, -1, 1));  // threshold 1: move
  EXPECT_FALSE(machine().Exists(P(L"src.dat")));
  EXPECT_EQ(machine().Get(P(L"moved.dat")).size(), 4096u);
  EXPECT_DOUBLE_EQ(layer().InstalledSizeKb(), 8.0);
}

// A new-file copy never writes over a file that is there (also when the
// move threshold would move it), whatever an earlier existence check said.
TEST_P(FileOps, BestFileCopyOfANewFileKeepsAFileThatIsThere) {
  machine().Put(P(L"src.dat"), "new");
  machine().Put(P(L"dst.dat"), "mine");
  // For threshold 0 (copy) and 1 (move), a new-file copy onto an existing file raises
  // kErrFileExists and leaves both files untouched.
  for (int64_t threshold : {0, 1}) {
    bool verify = true;
    EXPECT_EQ(ErrorNumberOf([&] { layer().BestFileCopy(P(L"src.dat"), P(L"dst.dat"), verify, false, -1, threshold, true); }),
              kErrFileExists) << threshold;
    // The layer's error number and the platform's last system error both name an existing file.
    EXPECT_EQ(layer().LastSystemError(), platform::kErrorFileExists) << threshold;
    EXPECT_EQ(machine().Get(P(L"dst.dat")), "mine") << threshold;
    EXPECT_EQ(machine().Get(P(L"src.dat")), "new") << threshold;
  }
  // A plain name is checked by its attributes, while a pattern goes through a search and matches
  // dst.dat.
  EXPECT_FALSE(layer().FileExistsByAttributes(P(L"free.dat")));
  EXPECT_TRUE(layer().FileExistsByAttributes(P(L"dst.dat")));
  EXPECT_TRUE(layer().FileExistsByAttributes(P(L"dst.*")));  // a pattern takes the search
  bool verify = true;
  // The same new-file copy to a free name succeeds.
  EXPECT_TRUE(layer().BestFileCopy(P(L"src.dat"), P(L"free.dat"), verify, false, -1, 0, true));
  EXPECT_EQ(machine().Get(P(L"free.dat")), "new");
}

TEST_P(FileOps, UniRemoveFileHonoursProtectionAndPatterns) {
  for (const wchar_t* name : {L"keep.log", L"a.tmp", L"b.tmp", L"c.tmp.old", L"log1.txt", L"log2.txt"})
    machine().Put(P(name), "x");
  // Protection covers an exact name and a wildcard pattern.
  layer().SetProtectedPaths({P(L"keep.log"), P(L"log*.txt")});
  EXPECT_FALSE(layer().UniRemoveFile(P(L"keep.log")));
  EXPECT_TRUE(machine().Exists(P(L"keep.log")));
  // Passing the protected pattern itself as the name is refused.
  EXPECT_FALSE(layer().UniRemoveFile(P(L"log*.txt")));     // the protected pattern itself
  // A file that matches the protected pattern may not both be reported removed and still exist;
  // the next line demands that it survives.
  EXPECT_FALSE(layer().UniRemoveFile(P(L"log1.txt")) && machine().Exists(P(L"log1.txt")));
  EXPECT_TRUE(machine().Exists(P(L"log1.txt")));
  // *.tmp removes a.tmp and b.tmp, but not c.tmp.old, since the suffix must end the name.
  EXPECT_TRUE(layer().UniRemoveFile(P(L"*.tmp")));
  EXPECT_FALSE(machine().Exists(P(L"a.tmp")));
  EXPECT_TRUE(machine().Exists(P(L"c.tmp.old")));           // the suffix ends the name
  // A pattern with no match and a missing file both raise file-not-found.
  EXPECT_EQ(ErrorNumberOf([&] { layer().UniRemoveFile(P(L"*.none")); }), kErrFileNotFound);
  EXPECT_EQ(ErrorNumberOf([&] { layer().UniRemoveFile(P(L"missing.txt")); }), kErrFileNotFound);
  layer().CreateFolderPath(P(L"folder"), false, 0, false);
  // A folder is not taken as a file, so it raises file-not-found as well.
  EXPECT_EQ(ErrorNumberOf([&] { layer().UniRemoveFile(P(L"folder")); }), kErrFileNotFound);
}

}  // namespace
}  // namespace tovak::testing
