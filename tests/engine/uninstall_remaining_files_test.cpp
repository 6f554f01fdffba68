// What is left after the uninstall items: leftovers, the user's choice, the folders.
#include "engine/uninstall/uninstall_remaining_files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/uninstall_machine.h"

namespace tovak {
namespace {

const std::wstring kProgram = L"C:\\Program Files\\App";

class RemainingFilesTest : public ::testing::Test {
 protected:
  RemainingFilesOptions Options(bool answer) {
    RemainingFilesOptions options;
    options.askRemoveFiles = [this, answer](const std::vector<std::wstring>& entries) {
      offered.push_back(entries);
      return answer;
    };
    return options;
  }
  UninstallMachineFixture f;
  std::vector<std::vector<std::wstring>> offered;
};

TEST_F(RemainingFilesTest, LeftoversGoWithoutAskingAndTheFolderWithThem) {
  f.mm.m.files.AddFile(kProgram + L"\\Thumbs.db", "t", platform::kAttrHidden);
  f.mm.m.files.AddFile(kProgram + L"\\help\\desktop.ini", "d");
  f.mm.m.files.AddFile(kProgram + L"\\help\\app.GID", "g");

  RemoveRemainingFiles(f.state, f.machine, f.services, Options(false));

  EXPECT_TRUE(offered.empty());
  EXPECT_FALSE(f.Exists(kProgram));
  EXPECT_TRUE(f.Exists(L"C:\\Program Files"));
}

// A mark counts only as the file's own name (or, for the in-use processing
// folder, as a whole folder of the path): files that merely hold one are the
// user's, and a user who keeps files keeps them.
TEST_F(RemainingFilesTest, LeftoversAreKnownByTheirOwnNameOnly) {
  const std::vector<std::wstring> users = {
      kProgram + L"\\Maps\\city.gidx", kProgram + L"\\Saves\\My.Fts.Backup\\game.sav",
      kProgram + L"\\notes.chw.txt", kProgram + L"\\desktop.ini.bak",
      kProgram + L"\\Tovak Setup Installer Platform\\InUseProcessingOld\\x.dat"};
  const std::vector<std::wstring> leftovers = {
      kProgram + L"\\help\\App.GID", kProgram + L"\\help\\App.fts", kProgram + L"\\Desktop.ini",
      kProgram + L"\\Tovak Setup Installer Platform\\InUseProcessing\\1\\TOVAKregisf.dat"};
  for (const auto& path : users) f.mm.m.files.AddFile(path, "user data");
  for (const auto& path : leftovers) f.mm.m.files.AddFile(path, "x");

  RemoveRemainingFiles(f.state, f.machine, f.services, Options(false));

  for (const auto& path : users) EXPECT_TRUE(f.Exists(path)) << path;
  for (const auto& path : leftovers) EXPECT_FALSE(f.Exists(path)) << path;
  ASSERT_EQ(offered.size(), 1u);
  for (const auto& path : users)
    EXPECT_NE(std::find(offered[0].begin(), offered[0].end(), path), offered[0].end()) << path;
}

TEST_F(RemainingFilesTest, TheUserDecidesAboutOtherFiles) {
  for (bool remove : {false, true}) {
    SCOPED_TRACE(remove);
    UninstallMachineFixture g;
    g.state.ProgramFolder = L"C:\\Vendor\\Suite\\App";
    g.mm.m.files.AddFile(L"C:\\Vendor\\Suite\\App\\mine.txt", "user data");
    std::vector<std::vector<std::wstring>> asked;
    RemainingFilesOptions options;
    options.askRemoveFiles = [&](const std::vector<std::wstring>& entries) { return asked.push_back(entries), remove; };
    options.removeProgramFolders = {L"C:\\Vendor\\Suite", L"C:\\Vendor"};

    RemoveRemainingFiles(g.state, g.machine, g.services, options);

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::vector<std::wstring>{L"C:\\Vendor\\Suite\\App\\mine.txt"});
    EXPECT_EQ(g.Exists(L"C:\\Vendor\\Suite\\App\\mine.txt"), !remove);
    EXPECT_EQ(g.Exists(L"C:\\Vendor"), !remove);
  }
}

// Auto mode asks only with "/PR"; AUTOKEEPEXTRAFILES keeps without asking.
TEST_F(RemainingFilesTest, WhoIsAsked) {
  struct Case {
    bool autoMode, promptRemaining, autoKeep, asked;
  } cases[] = {{false, false, false, true}, {false, false, true, false}, {true, false, false, false},
               {true, true, true, true}};
  for (const Case& c : cases) {
    UninstallMachineFixture g;
    g.mm.m.files.AddFile(kProgram + L"\\mine.txt", "user data");
    int asked = 0;
    RemainingFilesOptions options;
    options.autoMode = c.autoMode, options.promptRemaining = c.promptRemaining, options.autoKeepExtraFiles = c.autoKeep;
    options.askRemoveFiles = [&](const std::vector<std::wstring>&) { return ++asked, true; };
    RemoveRemainingFiles(g.state, g.machine, g.services, options);
    EXPECT_EQ(asked, c.asked ? 1 : 0) << c.autoMode << c.promptRemaining << c.autoKeep;
    EXPECT_EQ(g.Exists(kProgram + L"\\mine.txt"), !c.asked);
  }
}

// A folder that was there before the install keeps what the install did not
// put there; a program folder no uninstall may clear is not even listed.
TEST_F(RemainingFilesTest, FoldersThatWereThereBeforeKeepTheirFiles) {
  f.mm.m.files.AddFile(kProgram + L"\\mine.txt", "user data");
  f.mm.m.files.AddFile(kProgram + L"\\Thumbs.db", "t");
  RemainingFilesOptions options = Options(true);
  options.removeProgramFolder = false;
  RemoveRemainingFiles(f.state, f.machine, f.services, options);
  EXPECT_TRUE(offered.empty());
  EXPECT_TRUE(f.Exists(kProgram + L"\\mine.txt"));
  EXPECT_TRUE(f.Exists(kProgram + L"\\Thumbs.db"));

  f.state.ProgramFolder = L"C:\\Users\\user\\Documents";
  f.mm.m.files.AddFile(L"C:\\Users\\user\\Documents\\letter.doc", "user data");
  RemoveRemainingFiles(f.state, f.machine, f.services, Options(true));
  EXPECT_TRUE(f.Exists(L"C:\\Users\\user\\Documents\\letter.doc"));
  EXPECT_TRUE(f.Exists(L"C:\\Users\\user\\Documents"));
}

// A tampered uninstall definition file whose program folder is a drive, a
// user's folder or another user's profile removes and offers nothing there.
TEST_F(RemainingFilesTest, AProgramFolderNoUninstallMayClearIsNeitherOfferedNorEmptied) {
  const std::vector<std::wstring> files = {L"C:\\Users\\user\\Downloads\\setup.exe", L"C:\\Users\\user\\Downloads\\desktop.ini",
                                           L"C:\\Users\\other\\notes.txt", L"C:\\Users\\other\\Thumbs.db",
                                           L"C:\\boot.ini", L"C:\\Thumbs.db"};
  for (const auto& path : files) f.mm.m.files.AddFile(path, "theirs");
  for (const wchar_t* program : {L"C:\\Users\\user\\Downloads", L"C:\\Users\\other", L"C:\\",
                                 L"\\\\localhost\\C$\\Users\\user\\Downloads"}) {
    f.state.ProgramFolder = program;
    f.state.FolderList = {program};
    RemoveRemainingFiles(f.state, f.machine, f.services, Options(true));
    EXPECT_TRUE(offered.empty()) << program;
    for (const auto& path : files) EXPECT_TRUE(f.Exists(path)) << program << L" " << path;
  }
}

TEST_F(RemainingFilesTest, WhatWaitsForTheRestartIsNotOfferedAndWhatIsInUseIsScheduled) {
  f.mm.m.files.AddFile(kProgram + L"\\pending.dll", "p");
  f.mm.m.files.AddFile(kProgram + L"\\held.txt", "h");
  f.state.RestartList.push_back(kProgram + L"\\pending.dll");
  f.mm.m.files.HoldOpen(kProgram + L"\\held.txt");

  RemoveRemainingFiles(f.state, f.machine, f.services, Options(true));

  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], std::vector<std::wstring>{kProgram + L"\\held.txt"});
  EXPECT_GE(f.state.RestartState, 1);
  f.mm.m.files.Restart();
  EXPECT_FALSE(f.Exists(kProgram + L"\\held.txt"));
}

// Only what is in use waits for the restart: a program folder, or a parent
// of it, that still holds what the user kept or another program's files
// stays without a restart; a folder that holds nothing but what waits goes
// at the restart after it.
TEST_F(RemainingFilesTest, OnlyWhatIsInUseWaitsForTheRestart) {
  f.state.ProgramFolder = L"C:\\Vendor\\App";
  f.state.KeepList = {L"C:\\Vendor\\App\\settings.ini"};
  f.mm.m.files.AddFile(L"C:\\Vendor\\App\\settings.ini", "kept");
  f.mm.m.files.AddFile(L"C:\\Vendor\\Other\\other.exe", "MZ");
  RemainingFilesOptions options = Options(true);
  options.removeProgramFolders = {L"C:\\Vendor"};

  RemoveRemainingFiles(f.state, f.machine, f.services, options);

  EXPECT_TRUE(f.Exists(L"C:\\Vendor\\App\\settings.ini"));
  EXPECT_EQ(f.state.RestartState, 0);
  EXPECT_TRUE(f.mm.m.files.PendingRenames().empty());

  UninstallMachineFixture g;
  g.mm.m.files.AddFile(kProgram + L"\\logs\\held.log", "h");
  g.mm.m.files.HoldOpen(kProgram + L"\\logs\\held.log");
  RemainingFilesOptions remove;
  remove.askRemoveFiles = [](const std::vector<std::wstring>&) { return true; };
  RemoveRemainingFiles(g.state, g.machine, g.services, remove);
  EXPECT_EQ(g.state.RestartState, 1);
  g.mm.m.files.Restart();
  EXPECT_FALSE(g.Exists(kProgram));
}

}  // namespace
}  // namespace tovak
