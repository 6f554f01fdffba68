/*
 * Tests the run-state helpers that the removal steps rely on. MayRemovePath is the guard that
 * refuses protected folders, roots, odd spellings and broad wildcards. VirtualStoreMirror finds
 * the program folder's mirror, IsKept checks the keep list, and DeletePath reports a DeleteResult.
 * DeferInUsePath and ScheduleAtRestart record restart work in the state. Most tests loop over a
 * case table, call the helper with the fixture's state and machine, and print the path on failure.
 * DeletePath applies both the guard and the keep list, so a refusal from either shows up as
 * DeleteResult::Refused.
 */
#include "engine/uninstall/uninstall_run_state.h"

#include <gtest/gtest.h>

#include "support/uninstall_machine.h"

namespace tovak {
namespace {

// Adds nothing to the shared fixture; each test reads state, machine and services directly.
class UninstallRunStateTest : public ::testing::Test, protected UninstallMachineFixture {};

TEST_F(UninstallRunStateTest, TheGuardKeepsTheInstallsSurroundingsAndAllowsWhatItPutThere) {
  // The table runs on 64-bit Windows, where SysWOW64 and Program Files (x86) are among the refused
  // folders.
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
  for (const auto& c : cases) EXPECT_EQ(MayRemovePath(state, machine, c.path), c.allowed) << c.path;
}

// Windows reaches a folder through many spellings, and a known folder is one
// whoever it belongs to: the guard sees through them all.
TEST_F(UninstallRunStateTest, TheGuardKnowsEverySpellingAndEveryUsersFolders) {
  // Downloads, another user's Documents and Public Documents are created. Pictures, Music and the
  // others are refused without existing.
  for (const wchar_t* folder : {L"C:\\Users\\user\\Downloads", L"C:\\Users\\other\\Documents", L"C:\\Users\\Public\\Documents"})
    mm.m.files.AddFolder(folder);
  std::wstring shortDocuments;
  // Documents has a real 8.3 name, so the table checks a spelling that the machine itself returns.
  ASSERT_EQ(mm.m.files.ShortPath(L"C:\\Users\\user\\Documents", shortDocuments), platform::kOk);
  ASSERT_EQ(shortDocuments, L"C:\\Users\\user\\DOCUME~1");
  struct Case {
    std::wstring path;
    bool allowed;
  } cases[] = {
      {L"C:\\Users\\user\\Documents.\\*.*", false},
      {L"C:\\Users\\user\\Documents . \\*.*", false},
      {shortDocuments + L"\\*.*", false},
      {shortDocuments, false},
      {L"\\\\localhost\\C$\\Users\\user\\Documents\\*.*", false},
      {L"\\\\?\\UNC\\127.0.0.1\\c$\\Windows\\system32", false},
      {L"\\\\localhost\\C$", false},
      {L"\\\\.\\C:\\Windows", false},
      {L"C:\\Windows.\\*.*", false},
      {L"C:\\Program Files.", false},
      {L"C:\\Users\\user\\Downloads\\*.*", false},
      {L"C:\\Users\\user\\Pictures", false},
      {L"C:\\Users\\user\\Music\\*.*", false},
      {L"C:\\Users\\user\\Videos", false},
      {L"C:\\Users\\user\\Favorites\\*.*", false},
      {L"C:\\Users\\user\\Saved Games", false},
      {L"C:\\Users\\user\\Contacts", false},
      {L"C:\\Users\\user\\Links\\*.*", false},
      {L"C:\\Users\\user\\Searches", false},
      {L"C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Templates\\*.*", false},
      {L"C:\\Users\\Public", false},
      {L"C:\\Users\\Public\\Downloads\\*.*", false},
      {L"C:\\Users\\other", false},
      {L"C:\\Users\\other\\Documents\\*.*", false},
      {L"C:\\Users\\other\\AppData\\Local", false},
      {L"C:\\Users\\Default\\Desktop\\*.*", false},
      {L"C:\\Documents and Settings", false},
      {L"C:\\Documents and Settings\\user\\Documents\\*.*", false},
      {L"C:\\Users\\other\\AppData\\Local\\Vendor\\App\\*.*", true},
      {L"C:\\Users\\user\\Downloads\\Vendor\\*.*", true},
      {L"C:\\Users\\user\\Documents\\App.ini", true},
      {L"\\\\localhost\\C$\\Program Files\\App\\*.*", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MayRemovePath(state, machine, c.path), c.allowed) << c.path;
}

// Files of the user's reached through another spelling stay where they are.
TEST_F(UninstallRunStateTest, NoOtherSpellingOfAProtectedFolderDeletesItsFiles) {
  mm.m.files.AddFile(L"C:\\Users\\user\\Documents\\letter.doc", "user data");
  mm.m.files.AddFile(L"C:\\Windows\\win.ini", "system");
  // Each spelling leads to a protected folder's files, and DeletePath refuses the whole request;
  // the two files that survive confirm that nothing went.
  for (const wchar_t* path : {L"C:\\Users\\user\\Documents.\\*.*", L"\\\\localhost\\C$\\Users\\user\\Documents\\*.*",
                              L"C:\\Windows \\*.*"})
    EXPECT_EQ(DeletePath(state, machine, services, path).result, DeleteResult::Refused) << path;
  EXPECT_TRUE(Exists(L"C:\\Users\\user\\Documents\\letter.doc"));
  EXPECT_TRUE(Exists(L"C:\\Windows\\win.ini"));
}

// The mirror lies at the program folder's own place below the drive root,
// and only a folder Windows virtualises has one.
TEST_F(UninstallRunStateTest, TheVirtualStoreMirrorIsTheProgramFoldersOwnPlace) {
  Use64BitWindows();
  const std::wstring local = L"C:\\Users\\user\\AppData\\Local", store = local + L"\\VirtualStore";
  // A store folder exists for every program folder tried, including C:\Apps\Tool, so an empty
  // answer means a refusal and not a missing folder.
  for (const wchar_t* below : {L"\\Program Files\\Vendor\\Tool", L"\\Program Files\\Tool", L"\\Program Files (x86)\\Tool",
                               L"\\ProgramData\\Vendor", L"\\Windows\\Vendor", L"\\Apps\\Tool"})
    mm.m.files.AddFolder(store + below);
  // The real program folder is created so that ShortPath can return its 8.3 spelling, which must
  // lead to the same mirror.
  mm.m.files.AddFolder(L"C:\\Program Files\\Vendor\\Tool");
  std::wstring shortProgram;
  ASSERT_EQ(mm.m.files.ShortPath(L"C:\\Program Files\\Vendor\\Tool", shortProgram), platform::kOk);
  struct Case {
    std::wstring program, mirror;
  } cases[] = {
      {L"C:\\Program Files\\Vendor\\Tool", store + L"\\Program Files\\Vendor\\Tool"},
      {shortProgram, store + L"\\Program Files\\Vendor\\Tool"},
      {L"C:\\Program Files (x86)\\Tool", store + L"\\Program Files (x86)\\Tool"},
      {L"C:\\ProgramData\\Vendor", store + L"\\ProgramData\\Vendor"},
      {L"C:\\Windows\\Vendor", store + L"\\Windows\\Vendor"},
      {L"C:\\Apps\\Tool", L""},                   // not virtualised: another program's "Tool" stays
      {L"C:\\Program Files\\Other\\Tool", L""},   // no mirror of its own
      {L"C:\\Program Files", L""},                  // never the whole store
      {L"C:\\", L""},
      {L"D:\\Program Files\\Tool", L""},
  };
  // The mirror is the store plus the program folder's path below the drive root, so C:\Program
  // Files (x86)\Tool maps to store plus \Program Files (x86)\Tool. \Program Files\Tool exists in
  // the store, yet C:\Program Files\Other\Tool still gets nothing.
  for (const auto& c : cases) {
    state.ProgramFolder = c.program;
    EXPECT_EQ(VirtualStoreMirror(state, machine, services, local), c.mirror) << c.program;
  }
}

TEST_F(UninstallRunStateTest, TheKeepListMatchesSinglePathsAndWildcardsOfTheirFolder) {
  const std::vector<std::wstring> keep = {L"C:\\App\\Settings.ini", L"C:\\App\\data\\user.db"};
  // Matching ignores case. A wildcard counts as kept when a kept file sits in its folder and
  // matches it, so C:\App\*.ini and C:\App\data\*.DB are kept, but C:\App\sub\*.* and *.txt are
  // not, and user.db.bak does not count as user.db.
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
  // Each file meets one outcome: read-only, kept, held open, marked running, an empty folder and a
  // full folder. gone.txt and C:\Program Files are added to get Missing and Refused.
  mm.m.files.AddFile(L"C:\\Program Files\\App\\ro.txt", "x", platform::kAttrReadOnly);
  mm.m.files.AddFile(L"C:\\Program Files\\App\\keep.ini", "x");
  mm.m.files.AddFile(L"C:\\Program Files\\App\\held.dat", "x");
  mm.m.files.HoldOpen(L"C:\\Program Files\\App\\held.dat");
  mm.m.files.AddFile(L"C:\\Program Files\\App\\run.exe", "MZ");
  mm.m.files.MarkRunning(L"C:\\Program Files\\App\\run.exe");
  mm.m.files.AddFolder(L"C:\\Program Files\\App\\empty");
  mm.m.files.AddFile(L"C:\\Program Files\\App\\full\\f.txt", "x");

  // Only the result is compared here; the outcome's inUse list is checked in the wildcard test.
  auto result = [&](const wchar_t* path) { return DeletePath(state, machine, services, path).result; };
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
  // *.txt deletes only c.txt. *.log is refused while keep.log is kept. Once the keep list is
  // cleared, it deletes a.log, reports b.LOG (held open) as InUse, and never reaches sub\d.log.
  DeleteOutcome outcome = DeletePath(state, machine, services, L"C:\\Program Files\\App\\*.txt");
  EXPECT_EQ(outcome.result, DeleteResult::Deleted);
  outcome = DeletePath(state, machine, services, L"C:\\Program Files\\App\\*.log");
  EXPECT_EQ(outcome.result, DeleteResult::Refused) << "a kept file of the same extension keeps the wildcard";
  state.KeepList.clear();
  outcome = DeletePath(state, machine, services, L"C:\\Program Files\\App\\*.log");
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
  // A held file gets a pending rename, a RestartList entry and RestartState 1; a folder only goes
  // to LockedFolders.
  DeferInUsePath(state, machine, services, L"C:\\Program Files\\App\\held.dat");
  DeferInUsePath(state, machine, services, L"C:\\Program Files\\App\\busy");
  EXPECT_EQ(state.RestartState, 1);
  EXPECT_EQ(state.RestartList, std::vector<std::wstring>{L"C:\\Program Files\\App\\held.dat"});
  EXPECT_EQ(state.LockedFolders, std::vector<std::wstring>{L"C:\\Program Files\\App\\busy"});
  ASSERT_EQ(mm.m.files.PendingRenames().size(), 1u);
  mm.m.files.Restart();
  EXPECT_FALSE(Exists(L"C:\\Program Files\\App\\held.dat"));

  // Restart has carried out the earlier rename and no longer lists it, so the single pending entry
  // below is the x.dll replacement, and C:\Windows added none.
  state.RestartState = 2;
  mm.m.files.AddFile(L"C:\\Backup\\x.dll", "new");
  ScheduleAtRestart(state, machine, services, L"C:\\Windows");
  // With both a source and a target, the call schedules the backup to replace the system32 file,
  // and a RestartState already at 2 stays at 2.
  ScheduleAtRestart(state, machine, services, L"C:\\Backup\\x.dll", L"C:\\Windows\\system32\\x.dll");
  EXPECT_EQ(state.RestartState, 2) << "the state never falls";
  ASSERT_EQ(mm.m.files.PendingRenames().size(), 1u) << "a protected folder is never scheduled for deletion";
  EXPECT_EQ(mm.m.files.PendingRenames()[0].target, L"C:\\Windows\\system32\\x.dll");
}

}  // namespace
}  // namespace tovak
