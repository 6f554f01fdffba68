// Folders, listings and pattern deletion through the file layer, on every test machine.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/memory/memory_machine.h"
#include "support/file_layer_fixture.h"

namespace tovak::testing {
namespace {

using Folders = FileLayerTest;
TOVAK_ON_EVERY_MACHINE(Folders);

// Takes the vector by value and sorts the copy, so listings can be compared whatever order a
// machine returns their entries in.
std::vector<std::wstring> Sorted(std::vector<std::wstring> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_P(Folders, CreateFolderPathMakesTheMissingLevels) {
  // The trailing backslash is accepted, and CreatedFolders reports each level this call made, from
  // the top down, so three entries are expected for a, a\b and a\b\c.
  EXPECT_TRUE(layer().CreateFolderPath(P(L"a\\b\\c\\"), false, 0, false));
  EXPECT_EQ(layer().CreatedFolders(), (std::vector<std::wstring>{P(L"a"), P(L"a\\b"), P(L"a\\b\\c")}));
  // CreatedFolders holds only what the latest call made, so a path that is already complete leaves
  // it empty.
  EXPECT_TRUE(layer().CreateFolderPath(P(L"a\\b\\c"), false, 0, false));  // already there
  EXPECT_TRUE(layer().CreatedFolders().empty());
  // With the last argument true, the final level is left out: only a\x is made, and a\x\y is still
  // missing afterwards.
  EXPECT_TRUE(layer().CreateFolderPath(P(L"a\\x\\y"), false, 0, true));
  EXPECT_EQ(layer().CreatedFolders(), std::vector<std::wstring>{P(L"a\\x")});
  EXPECT_FALSE(layer().FolderExists(P(L"a\\x\\y")));
  // A drive that is not there makes the call return false rather than throw.
  EXPECT_FALSE(layer().CreateFolderPath(L"Q:\\no\\such\\drive", false, 0, false));
}

TEST_P(Folders, WritabilityTestLeavesNothingBehind) {
  // A missing path in mode 3 passes the test, and every folder made for it is removed again, down
  // to A itself.
  EXPECT_TRUE(layer().TestFolderWritable(P(L"A\\B\\C"), 3));
  EXPECT_FALSE(layer().FolderExists(P(L"A")));  // made for the test, removed again
  layer().CreateFolderPath(P(L"there"), false, 0, false);
  // Each mode 1 to 3 on an existing folder must succeed and leave neither its probe folder nor its
  // probe file behind.
  for (int mode : {1, 2, 3}) {
    EXPECT_TRUE(layer().TestFolderWritable(P(L"there"), mode)) << mode;
    EXPECT_FALSE(layer().FolderExists(P(L"there\\1928283Test"))) << mode;
    EXPECT_FALSE(layer().FileExists(P(L"there\\kdjkfjpop76.dat"))) << mode;
  }
}

TEST_P(Folders, ListingsByKindWithCapacity) {
  // There are ten files of two bytes each, plus one file in sub and one in Distributions.
  for (int i = 0; i < 10; ++i) machine().Put(P(L"f" + std::to_wstring(i) + L".txt"), "12");
  machine().Put(P(L"sub\\deep.txt"), "1234");
  machine().Put(P(L"sub\\deep.doc"), "1");
  machine().Put(P(L"Distributions\\hidden.txt"), "1");

  // The last argument caps the listing at three entries, though eleven or more would match.
  layer().ListFiles(P(L""), L"*.*", kListFiles, false, false, false, false, 0, 3);
  EXPECT_EQ(layer().ListA().size(), 3u);  // the rest is dropped without an error

  // The recursive listing reaches sub but skips Distributions, giving 10 + 1 = 11 entries; the
  // summed size is 10 × 2 + 4 = 24 bytes, because deep.doc fails *.txt.
  layer().ListFiles(machine().root(), L"*.txt", kListFiles, true, false, true, false, 100, 100);
  EXPECT_EQ(layer().ListA().size(), 11u);  // not into "Distributions"
  EXPECT_EQ(layer().ListingTotalSize(), 10 * 2 + 4);

  // A recursive folder listing names the start folder itself as well as both subfolders, and
  // leaves ListA empty.
  layer().ListFiles(machine().root(), L"*.*", kListFolders, true, false, false, true, 100, 100);
  EXPECT_EQ(Sorted(layer().ListB()), Sorted({P(L"Distributions"), P(L"sub"), machine().root()}));
  EXPECT_TRUE(layer().ListA().empty());

  // The two listings below leave one entry each in ListA, so the second call keeps the first
  // call's result here; starting inside Distributions does list its file.
  layer().ListFiles(P(L"sub"), L"*.doc", kListFilesAndFolders, false, false, false, false, 100, 100);
  layer().ListFiles(P(L"Distributions"), L"*.*", kListFiles, true, true, false, false, 100, 100);
  EXPECT_EQ(Sorted(layer().ListA()), Sorted({P(L"sub\\deep.doc"), P(L"Distributions\\hidden.txt")}));
}

TEST_P(Folders, DeleteMatchingWalksEverySubfolder) {
  machine().Put(P(L"tree\\a.log"), "x");
  machine().Put(P(L"tree\\keep.txt"), "x");
  machine().Put(P(L"tree\\data\\b.log"), "x");
  machine().Put(P(L"tree\\data\\more\\c.log"), "x");
  // The pattern applies to file names only, so c.log two levels down goes although no folder on
  // its way matches *.log.
  EXPECT_TRUE(layer().DeleteMatching(P(L"tree"), true, true, L"*.log", L""));
  EXPECT_FALSE(machine().Exists(P(L"tree\\data\\more\\c.log")));  // below a folder the pattern does not match
  EXPECT_TRUE(machine().Exists(P(L"tree\\keep.txt")));
  EXPECT_TRUE(machine().Exists(P(L"tree\\data\\more")));  // files only

  // When nothing matches, the call returns false and records file-not-found.
  EXPECT_FALSE(layer().DeleteMatching(P(L"tree"), false, true, L"*.none", L""));
  EXPECT_EQ(layer().RecordedError(), kErrFileNotFound);

  machine().Put(P(L"tree\\skip-me.txt"), "x");
  // The fifth argument spares skip-me.txt although it matches *.txt and its name differs in case
  // from the given text.
  EXPECT_TRUE(layer().DeleteMatching(P(L"tree"), true, true, L"*.txt", L"SKIP"));
  EXPECT_TRUE(machine().Exists(P(L"tree\\skip-me.txt")));

  // With the third argument false, folders are removed as well, tree included.
  EXPECT_TRUE(layer().DeleteMatching(P(L"tree"), true, false, L"*.*", L""));
  EXPECT_FALSE(machine().Exists(P(L"tree")));
  // A folder that is gone gives false.
  EXPECT_FALSE(layer().DeleteMatching(P(L"tree"), true, false, L"*.*", L""));  // gone: nothing to do
}

TEST_P(Folders, DeleteMatchingStopsAtAFileInUse) {
  machine().Put(P(L"busy\\held.dat"), "x");
  machine().Put(P(L"busy\\free.dat"), "x");
  // held.dat is opened first so that deleting it fails in the middle of the walk.
  int slot = layer().FreeFileSlot();
  layer().OpenForBinaryInput(P(L"busy\\held.dat"), slot);  // opened without delete sharing
  // The call reports false: free.dat is deleted, but held.dat and the folder holding it stay.
  EXPECT_FALSE(layer().DeleteMatching(P(L"busy"), true, false, L"*.*", L""));
  EXPECT_TRUE(machine().Exists(P(L"busy\\held.dat")));
  EXPECT_FALSE(machine().Exists(P(L"busy\\free.dat")));
  EXPECT_TRUE(layer().FolderExists(P(L"busy")));
  // Closing the slot frees it for the tests that follow.
  layer().CloseFile(slot);
}

// A walk never follows a junction, not even the one it was asked to walk:
// the link itself may go, never what it leads to.
TEST(FolderWalks, NeverFollowALinkNotEvenTheTopFolder) {
  // This test builds its own memory machine, with a junction from C:\App\data to the folder
  // holding the letter.
  platform::MemoryMachine m;
  const std::wstring letter = L"C:\\Users\\user\\Documents\\letter.doc";
  m.files.AddFile(letter, "user data");
  m.files.AddJunction(L"C:\\App\\data", L"C:\\Users\\user\\Documents");
  UnicodeFile layer(m.machine);
  layer.SetLongPathMode(true);

  // Listing the junction itself yields nothing, because its target is not entered.
  layer.ListFiles(L"C:\\App\\data", L"*.*", kListFilesAndFolders, true, false, false, false, 100, 100);
  EXPECT_TRUE(layer.ListA().empty());
  layer.ListFiles(L"C:\\App", L"*.*", kListFilesAndFolders, true, false, false, false, 100, 100);
  EXPECT_TRUE(layer.ListA().empty());  // nor below the top

  // Walking the junction for files finds none, returns false and leaves the letter alone.
  EXPECT_FALSE(layer.DeleteMatching(L"C:\\App\\data", false, true, L"*.*", L""));
  EXPECT_TRUE(m.files.Exists(letter));
  // Removing folders as well deletes the junction entry, while the file it pointed to survives.
  EXPECT_TRUE(layer.DeleteMatching(L"C:\\App\\data", true, false, L"*.*", L""));
  EXPECT_FALSE(m.files.Exists(L"C:\\App\\data"));
  EXPECT_TRUE(m.files.Exists(letter));
}

}  // namespace
}  // namespace tovak::testing
