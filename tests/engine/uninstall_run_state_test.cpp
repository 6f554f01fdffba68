#include "engine/uninstall_run_state.h"

#include <gtest/gtest.h>

#include "support/uninstall_machine.h"

namespace tovak {
namespace {

class UninstallRunStateTest : public ::testing::Test, protected UninstallMachineFixture {};

TEST_F(UninstallRunStateTest, TheGuardKeepsTheInstallsSurroundingsAndAllowsWhatItPutThere) {
  Use64BitWindows();
  struct Case {
    const wchar_t* path;
    bool allowed;
  } cases[] = {
      {L"C:\\Program Files\\App\\app.exe", true},
      {L"C:\\Program Files\\App", true},
      {L"C:\\Program Files\\App\\*.*", true},
      {L"C:\\Windows\\system32\\vendor.dll", true},
      {L"C:\\Windows\\Fonts\\sans.ttf", true},
      {L"C:\\Users\\user\\Desktop\\App.lnk", true},
      {L"C:\\Users\\user\\AppData\\Roaming\\App\\*.*", true},
      {L"D:\\Data\\App", true},
      {L"\\\\server\\share\\App\\x.txt", true},
      {L"C:\\Windows", false},
      {L"c:\\windows\\", false},
      {L"C:\\Windows\\system32", false},
      {L"C:\\Windows\\SysWOW64", false},
      {L"C:\\Windows\\Fonts", false},
      {L"C:\\Program Files", false},
      {L"C:\\Program Files (x86)", false},
      {L"C:\\Program Files\\Common Files", false},
      {L"C:\\ProgramData", false},
      {L"C:\\Users\\user\\Documents", false},
      {L"C:\\Users\\user\\AppData\\Local", false},
      {L"C:\\Users\\user", false},
      {L"C:\\Users", false},
      {L"C:\\", false},
      {L"C:", false},
      {L"D:\\", false},
      {L"\\\\server\\share", false},
      {L"\\\\?\\C:\\Windows", false},
      {L"C:/Windows/", false},
      {L"C:\\Program Files\\App\\..\\..\\Windows", false},
      {L"C:\\Program Files\\App\\.\\x", false},
      {L"App\\x.txt", false},
      {L"", false},
      {L"C:\\Windows\\*.*", false},
      {L"C:\\Windows\\system32\\*.dll", false},
      {L"C:\\Windows\\Temp\\App\\*.*", false},
      {L"C:\\Program Files\\*.*", false},
      {L"C:\\Users\\user\\Desktop\\*.lnk", false},
      {L"C:\\*.*", false},
      {L"C:\\Program Files\\*.*\\x\\*.txt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MayRemovePath(state, c.path), c.allowed) << c.path;
}

TEST_F(UninstallRunStateTest, TheKeepListMatchesSinglePathsAndWildcardsOfTheirFolder) {
  const std::vector<std::wstring> keep = {L"C:\\App\\Settings.ini", L"C:\\App\\data\\user.db"};
  struct Case {
    const wchar_t* path;
    bool kept;
  } cases[] = {
      {L"c:\\app\\settings.INI", true},      {L"C:\\App\\other.ini", false},
      {L"C:\\App\\*.*", true},               {L"C:\\App\\*.ini", true},
      {L"C:\\App\\*.txt", false},            {L"C:\\App\\data\\*.DB", true},
      {L"C:\\App\\sub\\*.*", false},         {L"C:\\App\\data\\user.db.bak", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsKept(keep, c.path), c.kept) << c.path;
}

TEST_F(UninstallRunStateTest, TheDeleteRoutineRemovesFilesAndEmptyFoldersAndTellsWhatStayed) {
  state.KeepList = {L"C:\\Program Files\\App\\keep.ini"};
  mm.m.files.AddFile(L"C:\\Program Files\\App\\ro.txt", "x", platform::kAttrReadOnly);
  mm.m.files.AddFile(L"C:\\Program Files\\App\\keep.ini", "x");
  mm.m.files.AddFile(L"C:\\Program Files\\App\\held.dat", "x");
  mm.m.files.HoldOpen(L"C:\\Program Files\\App\\held.dat");
  mm.m.files.AddFile(L"C:\\Program Files\\App\\run.exe", "MZ");
  mm.m.files.MarkRunning(L"C:\\Program Files\\App\\run.exe");
  mm.m.files.AddFolder(L"C:\\Program Files\\App\\empty");
  mm.m.files.AddFile(L"C:\\Program Files\\App\\full\\f.txt", "x");

  auto result = [&](const wchar_t* path) { return DeletePath(state, machine, path).result; };
  EXPECT_EQ(result(L"C:\\Program Files\\App\\ro.txt"), DeleteResult::Deleted) << "attributes are cleared first";
  EXPECT_EQ(result(L"C:\\Program Files\\App\\keep.ini"), DeleteResult::Refused);
  EXPECT_EQ(result(L"C:\\Program Files\\App\\held.dat"), DeleteResult::InUse);
  EXPECT_EQ(result(L"C:\\Program Files\\App\\run.exe"), DeleteResult::InUse);
  EXPECT_EQ(result(L"C:\\Program Files\\App\\empty"), DeleteResult::Deleted);
  EXPECT_EQ(result(L"C:\\Program Files\\App\\full"), DeleteResult::NotEmpty);
  EXPECT_EQ(result(L"C:\\Program Files\\App\\gone.txt"), DeleteResult::Missing);
  EXPECT_EQ(result(L"C:\\Program Files"), DeleteResult::Refused);
  EXPECT_FALSE(Exists(L"C:\\Program Files\\App\\ro.txt"));
  EXPECT_TRUE(Exists(L"C:\\Program Files\\App\\keep.ini"));
  EXPECT_TRUE(Exists(L"C:\\Program Files\\App\\full\\f.txt"));
  EXPECT_TRUE(state.RestartList.empty()) << "the routine itself schedules nothing";
}

TEST_F(UninstallRunStateTest, AWildcardDeletesTheMatchingFilesOfItsFolderOnlyAndReportsThoseInUse) {
  state.KeepList = {L"C:\\Program Files\\App\\keep.log"};
  for (const wchar_t* name : {L"a.log", L"b.LOG", L"c.txt", L"keep.log", L"sub\\d.log"})
    mm.m.files.AddFile(std::wstring(L"C:\\Program Files\\App\\") + name, "x");
  mm.m.files.HoldOpen(L"C:\\Program Files\\App\\b.LOG");
  DeleteOutcome outcome = DeletePath(state, machine, L"C:\\Program Files\\App\\*.txt");
  EXPECT_EQ(outcome.result, DeleteResult::Deleted);
  outcome = DeletePath(state, machine, L"C:\\Program Files\\App\\*.log");
  EXPECT_EQ(outcome.result, DeleteResult::Refused) << "a kept file of the same extension keeps the wildcard";
  state.KeepList.clear();
  outcome = DeletePath(state, machine, L"C:\\Program Files\\App\\*.log");
  EXPECT_EQ(outcome.result, DeleteResult::InUse);
  EXPECT_EQ(outcome.inUse, std::vector<std::wstring>{L"C:\\Program Files\\App\\b.LOG"});
  EXPECT_FALSE(Exists(L"C:\\Program Files\\App\\a.log"));
  EXPECT_FALSE(Exists(L"C:\\Program Files\\App\\c.txt"));
  EXPECT_TRUE(Exists(L"C:\\Program Files\\App\\sub\\d.log")) << "subfolders are not reached";
}

TEST_F(UninstallRunStateTest, SchedulingAtRestartRecordsThePathAndRaisesTheState) {
  mm.m.files.AddFile(L"C:\\Program Files\\App\\held.dat", "x");
  mm.m.files.HoldOpen(L"C:\\Program Files\\App\\held.dat");
  mm.m.files.AddFolder(L"C:\\Program Files\\App\\busy");
  DeferInUsePath(state, machine, L"C:\\Program Files\\App\\held.dat");
  DeferInUsePath(state, machine, L"C:\\Program Files\\App\\busy");
  EXPECT_EQ(state.RestartState, 1);
  EXPECT_EQ(state.RestartList, std::vector<std::wstring>{L"C:\\Program Files\\App\\held.dat"});
  EXPECT_EQ(state.LockedFolders, std::vector<std::wstring>{L"C:\\Program Files\\App\\busy"});
  ASSERT_EQ(mm.m.files.PendingRenames().size(), 1u);
  mm.m.files.Restart();
  EXPECT_FALSE(Exists(L"C:\\Program Files\\App\\held.dat"));

  state.RestartState = 2;
  mm.m.files.AddFile(L"C:\\Backup\\x.dll", "new");
  ScheduleAtRestart(state, machine, L"C:\\Windows");
  ScheduleAtRestart(state, machine, L"C:\\Backup\\x.dll", L"C:\\Windows\\system32\\x.dll");
  EXPECT_EQ(state.RestartState, 2) << "the state never falls";
  ASSERT_EQ(mm.m.files.PendingRenames().size(), 1u) << "a protected folder is never scheduled for deletion";
  EXPECT_EQ(mm.m.files.PendingRenames()[0].target, L"C:\\Windows\\system32\\x.dll");
}

}  // namespace
}  // namespace tovak
