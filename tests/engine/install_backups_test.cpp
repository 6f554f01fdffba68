/*
 * Tests how an install backs up the files it replaces and how a failed install is rolled back,
 * against an in-memory machine whose file system records every call and can inject faults.
 * InstallBackups copies each original into a numbered folder under the program folder and writes
 * one index line per copy. CloseIndexes then ends the index, and only a normal end hides the
 * folders and makes the index read-only. RollbackInstall reads the installed-file list, the
 * created-folder list and those backups, and puts the machine back as it was. The last suite
 * replays a whole install once per recorded file operation and fault kind, and checks that nothing
 * the user had is lost.
 */
#include "engine/install/install_backups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "core/language_text.h"
#include "core/text_case.h"
#include "engine/install/install_rollback.h"
#include "support/file_snapshot.h"
#include "support/memory_startup.h"
#include "support/test_helpers.h"

namespace tovak {
namespace {

using platform::FsOp;
using platform::MachineBitness;
using testing::Caught;

// Program folder used by the fixture, with the first numbered overwrite and system backup folders
// that a fresh run creates beneath it.
constexpr wchar_t kProgram[] = L"C:\\Program Files\\App";
constexpr wchar_t kOverwrite1[] = L"C:\\Program Files\\App\\OverwriteFileBackups\\1";
constexpr wchar_t kSystem1[] = L"C:\\Program Files\\App\\SystemFileBackups\\1";

// True when some log line equals the text exactly, spaces and case included.
bool Logged(const std::vector<std::wstring>& log, const std::wstring& line) {
  return std::count(log.begin(), log.end(), line) > 0;
}

// True when some log line contains the text, ignoring case; used where only a path has to appear
// somewhere in a message.
bool LogMentions(const std::vector<std::wstring>& log, const std::wstring& text) {
  return std::any_of(log.begin(), log.end(),
                     [&](const std::wstring& line) { return FindNoCase(line, text) != std::wstring::npos; });
}

class BackupsTest : public ::testing::Test {
 protected:
  // Two different files share the name x.dll so that name clashes in a backup folder can be
  // tested; a.txt is read-only and archive so that attribute keeping can be checked.
  BackupsTest() {
    fs().AddFolder(kProgram);
    fs().AddFile(L"C:\\A\\x.dll", "first x");
    fs().AddFile(L"C:\\B\\x.dll", "second x");
    fs().AddFile(L"C:\\Shared\\a.txt", "old a", platform::kAttrReadOnly | platform::kAttrArchive);
    // This is set after backups is constructed, since members are built before the body runs, so
    // the backup folders follow the value held at each call.
    state.InstallFolder = kProgram;
  }
  platform::MemoryFileSystem& fs() { return mm.m.files; }
  // Raw bytes of the index of one numbered backup folder; system and overwrite folders both name
  // their index ovindex.dat.
  std::string Index(const std::wstring& folder) { return fs().Content(folder + L"\\ovindex.dat"); }

  MemoryStartupMachine mm;
  InstallerState state;
  std::vector<std::wstring> log;
  // Declared after log because it writes into it; backups in turn takes lines, so this member
  // order must stay.
  LinesRunLog lines{log};
  InstallBackups backups{state, mm.files, lines};
};

TEST_F(BackupsTest, EachInstallTakesTheNextNumberedFolderAndLeavesEarlierOnesAlone) {
  EXPECT_EQ(backups.BackupOverwrittenFile(L"C:\\Shared\\a.txt"), std::wstring(kOverwrite1) + L"\\a.txt");
  for (const wchar_t* line : {L" - Make OverwriteFileBackups folder", L" - OverwriteFileBackups folder created",
                              L" - Start OverwriteFileBackups index file in folder 1",
                              L" - Back up original file to OverwriteFileBackups folder"})
    EXPECT_TRUE(Logged(log, line)) << line;
  // true marks a normal end: the index is closed read-only and the folders are hidden.
  backups.CloseIndexes(true);
  EXPECT_TRUE(Logged(log, L" - Close overwrite index file"));
  EXPECT_TRUE(Logged(log, L" - Make OverwriteFileBackups folder hidden"));
  EXPECT_EQ(fs().Attributes(std::wstring(kOverwrite1) + L"\\ovindex.dat"), platform::kAttrReadOnly);
  EXPECT_TRUE(fs().Attributes(kOverwrite1) & platform::kAttrHidden);
  EXPECT_TRUE(fs().Attributes(L"C:\\Program Files\\App\\OverwriteFileBackups") & platform::kAttrHidden);
  EXPECT_EQ(backups.OverwriteBackupNumber(), 1);
  EXPECT_FALSE(backups.SystemBackupsMade());
  const std::string firstIndex = Index(kOverwrite1);

  // The next install of the program into the same folder.
  std::vector<std::wstring> secondLog;
  LinesRunLog secondLines{secondLog};
  // A new InstallBackups on the same machine finds folder 1 taken and numbers its folder 2; the
  // log names the number only from 2 on.
  InstallBackups second{state, mm.files, secondLines};
  EXPECT_EQ(second.BackupOverwrittenFile(L"C:\\Shared\\a.txt"),
            L"C:\\Program Files\\App\\OverwriteFileBackups\\2\\a.txt");
  EXPECT_TRUE(Logged(secondLog, L" - Make OverwriteFileBackups #2 folder"));
  EXPECT_TRUE(Logged(secondLog, L" - OverwriteFileBackups #2 folder created"));
  EXPECT_EQ(second.OverwriteBackupNumber(), 2);
  // The earlier run's index and copy are left byte for byte as they were.
  EXPECT_EQ(Index(kOverwrite1), firstIndex);
  EXPECT_EQ(fs().Content(std::wstring(kOverwrite1) + L"\\a.txt"), "old a");
  // The copy keeps the original's attributes, so it comes back as it was.
  EXPECT_EQ(fs().Attributes(std::wstring(kOverwrite1) + L"\\a.txt"), platform::kAttrReadOnly | platform::kAttrArchive);
}

TEST_F(BackupsTest, SameNamesAreNumberedAndOnlySystemLinesOf64BitFilesAreMarked) {
  mm.files.SetDefaultCodePage(kCpUtf8);
  // The second argument marks the original as a 64-bit file; only such lines get the <64BIT> tag.
  EXPECT_EQ(backups.BackupSystemFile(L"C:\\A\\x.dll", true), std::wstring(kSystem1) + L"\\x.dll");
  // The clash with the first x.dll is settled by appending a count to the copy's name, giving
  // x.dll1, not by a new folder.
  EXPECT_EQ(backups.BackupSystemFile(L"C:\\B\\x.dll", false), std::wstring(kSystem1) + L"\\x.dll1");
  EXPECT_TRUE(Logged(log, L" - A file with that name already exists in the backup folder - renaming"));
  EXPECT_TRUE(Logged(log, L" - Make SystemFileBackups folder"));
  EXPECT_TRUE(Logged(log, L" - Start SystemFileBackups index file in folder 1"));
  // Overwrite backups keep their own folder and index, so the same file appears there without
  // clashing with the system copy.
  backups.BackupOverwrittenFile(L"C:\\A\\x.dll");
  backups.CloseIndexes(false);
  // With the UTF-8 code page set, the index starts with three marker bytes, and each line is the
  // copy's name, <TO>, and the original path.
  EXPECT_EQ(Index(kSystem1), "\xEF\xBB\xBFx.dll<TO>C:\\A\\x.dll<64BIT>\r\nx.dll1<TO>C:\\B\\x.dll\r\n");
  EXPECT_EQ(Index(kOverwrite1), "\xEF\xBB\xBFx.dll<TO>C:\\A\\x.dll\r\n");
  EXPECT_EQ(fs().Content(std::wstring(kSystem1) + L"\\x.dll1"), "second x");
  EXPECT_EQ(backups.SystemBackupCount(), 2);
  // Not a normal end: nothing is hidden or made read-only.
  EXPECT_FALSE(fs().Attributes(kSystem1) & platform::kAttrHidden);
  EXPECT_FALSE(fs().Attributes(std::wstring(kSystem1) + L"\\ovindex.dat") & platform::kAttrReadOnly);
}

// After a normal close, a further backup in the same run reopens the index for append rather than
// starting it again.
TEST_F(BackupsTest, ANameStaysTakenWhileTheIndexNamesItAndTheIndexGoesOnInAppend) {
  backups.BackupSystemFile(L"C:\\A\\x.dll", false);
  backups.CloseIndexes(true);
  // The copy vanished, but its index line still names it.
  fs().SetAttributes(std::wstring(kSystem1) + L"\\x.dll", 0);
  fs().Delete(std::wstring(kSystem1) + L"\\x.dll");
  // The name x.dll is still named by the index, so the new copy takes x.dll1 even though no file
  // x.dll remains.
  EXPECT_EQ(backups.BackupSystemFile(L"C:\\B\\x.dll", false), std::wstring(kSystem1) + L"\\x.dll1");
  EXPECT_TRUE(Logged(log, L" - Open SystemFileBackups index file for append"));
  backups.CloseIndexes(false);
  // Both lines share one index; there are no marker bytes here because the default code page holds
  // these paths.
  EXPECT_EQ(Index(kSystem1), "x.dll<TO>C:\\A\\x.dll\r\nx.dll1<TO>C:\\B\\x.dll\r\n");
}

// Two copies sit in folder 1 as x.dll and x.dll1; restoring the first has to use exactly the path
// it was given and leave the other alone.
TEST_F(BackupsTest, ARestorePutsBackExactlyTheCopyItWasGiven) {
  const std::wstring first = backups.BackupSystemFile(L"C:\\A\\x.dll", false);
  backups.BackupSystemFile(L"C:\\B\\x.dll", false);
  fs().Delete(L"C:\\A\\x.dll");
  EXPECT_TRUE(backups.RestoreSystemFile(L"C:\\A\\x.dll", first));
  EXPECT_EQ(fs().Content(L"C:\\A\\x.dll"), "first x");
  EXPECT_FALSE(fs().Exists(first));
  EXPECT_TRUE(Logged(log, L" - Restoring file from SystemFileBackups folder to original location"));
  EXPECT_TRUE(Logged(log, L" - Deleting file from SystemFileBackups folder"));
  EXPECT_EQ(backups.SystemBackupCount(), 1);
  // Restoring removes only the restored copy's line from the index; the count drops from 2 to 1.
  EXPECT_EQ(Index(kSystem1), "x.dll1<TO>C:\\B\\x.dll\r\n");
  // The freed name may be taken again only now that no line names it.
  fs().AddFile(L"C:\\C\\x.dll", "third x");
  EXPECT_EQ(backups.BackupSystemFile(L"C:\\C\\x.dll", false), first);
}

// When the restored copy was the only system backup, nothing of the backup tree is kept, and the
// run counts as having made none.
TEST_F(BackupsTest, RestoringTheOnlySystemBackupRemovesItsIndexAndFolders) {
  const std::wstring copy = backups.BackupSystemFile(L"C:\\A\\x.dll", true);
  fs().Delete(L"C:\\A\\x.dll");
  EXPECT_TRUE(backups.RestoreSystemFile(L"C:\\A\\x.dll", copy));
  EXPECT_EQ(fs().Content(L"C:\\A\\x.dll"), "first x");
  EXPECT_FALSE(fs().Exists(L"C:\\Program Files\\App\\SystemFileBackups"));
  EXPECT_EQ(backups.SystemBackupCount(), 0);
  EXPECT_FALSE(backups.SystemBackupsMade());
  // A later system backup of the run starts a folder again.
  EXPECT_EQ(backups.BackupSystemFile(L"C:\\B\\x.dll", false), std::wstring(kSystem1) + L"\\x.dll");
}

TEST_F(BackupsTest, AFailedRestoreKeepsTheCopyAndItsLineAndSaysWhereItIs) {
  const std::wstring copy = backups.BackupSystemFile(L"C:\\A\\x.dll", false);
  fs().Delete(L"C:\\A\\x.dll");
  // Both copying and opening the target fail, so every way of putting the file back is refused.
  fs().InjectError(FsOp::Copy, L"C:\\A\\x.dll", platform::kErrorAccessDenied);
  fs().InjectError(FsOp::Open, L"C:\\A\\x.dll", platform::kErrorAccessDenied);
  // A failed restore returns false instead of raising; the copy, its count and its index line all
  // stay, and the log names the copy so that it can be found by hand.
  EXPECT_FALSE(backups.RestoreSystemFile(L"C:\\A\\x.dll", copy));
  EXPECT_EQ(fs().Content(copy), "first x");
  EXPECT_EQ(backups.SystemBackupCount(), 1);
  backups.CloseIndexes(false);
  EXPECT_EQ(Index(kSystem1), "x.dll<TO>C:\\A\\x.dll\r\n");
  EXPECT_TRUE(LogMentions(log, copy));
}

// A copy that is missing or cut short raises, and leaves neither a copy nor
// an index line, so that the caller keeps the original.
TEST_F(BackupsTest, ABackupThatIsNotWholeRaisesAndLeavesNothing) {
  // Each case names a fault and applies it after one good backup. Disk full leaves 3 bytes free,
  // less than the 5 bytes of "old a"; the index case makes writes to ovindex.dat fail.
  const struct {
    const char* name;
    std::function<void(platform::MemoryFileSystem&)> fault;
  } cases[] = {
      {"short copy", [](platform::MemoryFileSystem& fs) { fs.ShortenNextCopy(2); }},
      {"held original",
       [](platform::MemoryFileSystem& fs) { fs.HoldOpen(L"C:\\Shared\\a.txt"); }},
      {"disk full", [](platform::MemoryFileSystem& fs) { fs.SetFreeSpace(3); }},
      {"index not written",
       [](platform::MemoryFileSystem& fs) { fs.InjectError(FsOp::Write, L"ovindex.dat", platform::kErrorDiskFull, 9); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh machine, so one fault cannot leak into the next case.
    MemoryStartupMachine machine;
    machine.m.files.AddFolder(kProgram);
    machine.m.files.AddFile(L"C:\\Shared\\a.txt", "old a");
    machine.files.SetDefaultCodePage(kCpUtf8);
    NoRunLog noLog;
    InstallBackups b{state, machine.files, noLog};
    // Folder 1 and its index now exist, so the failing backup would be the second copy, a.txt1.
    b.BackupOverwrittenFile(L"C:\\Shared\\a.txt");  // a first, good one
    c.fault(machine.m.files);
    // Caught runs the call and returns what it raised; a non-zero number means an error was
    // thrown.
    EXPECT_NE(Caught([&] { b.BackupOverwrittenFile(L"C:\\Shared\\a.txt"); }).number(), 0);
    // Releases the hold of the held-original case so that the original can be read back.
    machine.m.files.HoldOpen(L"C:\\Shared\\a.txt", false);
    EXPECT_EQ(machine.m.files.Content(L"C:\\Shared\\a.txt"), "old a");
    EXPECT_FALSE(machine.m.files.Exists(std::wstring(kOverwrite1) + L"\\a.txt1"));
    b.CloseIndexes(false);
    // Only the first line survives: the failing backup added neither a copy nor a line.
    EXPECT_EQ(machine.m.files.Content(std::wstring(kOverwrite1) + L"\\ovindex.dat"),
              "\xEF\xBB\xBF" "a.txt<TO>C:\\Shared\\a.txt\r\n");
  }
}

// ---- the rollback ----

// Shared DLL counters and registrations as the rollback sees them.
struct FakeComponents : ComponentServices {
  // Records calls in order so that tests can check which components the rollback counts and
  // unregisters.
  explicit FakeComponents(platform::MemorySystem& system) : system(system) {}
  bool Register(const std::wstring&, bool) override { return true; }
  // Also records whether file system redirection was off at the moment of the call.
  bool Unregister(const std::wstring& path, bool is64Bit) override {
    calls.push_back(L"unregister " + path + (is64Bit ? L" 64" : L" 32") +
                    (system.RedirectionDisabled() ? L" redirection off" : L""));
    return true;
  }
  // Only mode -1, a release, is handled: the counter is decremented, and at zero it is erased. For
  // example, kept.ocx at 2 goes to 1 and returns Written, while own.dll at 1 is erased and returns
  // NoUser.
  int UpdateSharedDllCount(const std::wstring& path, bool is64Bit, int mode, bool) override {
    calls.push_back(L"count " + path + (is64Bit ? L" 64" : L" 32"));
    // Any other mode returns Failed.
    if (mode != -1) return kSharedCountFailed;
    auto it = counts.find(path);
    if (it == counts.end()) return kSharedCountMissing;
    if (--it->second > 0) return kSharedCountWritten;
    counts.erase(it);
    return kSharedCountNoUser;
  }
  // An absent counter gives nullopt, which is how a component that was never counted looks.
  std::optional<uint32_t> SharedDllCount(const std::wstring& path, bool) override {
    auto it = counts.find(path);
    if (it == counts.end()) return std::nullopt;
    return static_cast<uint32_t>(it->second);
  }
  int InstallFont(const std::wstring&, const std::wstring&) override { return 0; }
  platform::MemorySystem& system;
  std::map<std::wstring, int> counts;
  std::vector<std::wstring> calls;
};

class RollbackTest : public BackupsTest {
 protected:
  RollbackTest() {
    state.SystemFolder = L"C:\\Windows\\System32";
    state.SystemFolder32 = L"C:\\Windows\\SysWOW64";
    state.TempFolder = L"C:\\Temp";
    state.UninstallerName = L"Uninstall-App.exe";
    fs().AddFolder(state.SystemFolder);
    fs().AddFolder(state.SystemFolder32);
    fs().AddFolder(state.TempFolder);
  }
  // Builds the record from installed, created and backups, with the given temp folder; the
  // machine's run log is routed to log only while RollbackInstall runs.
  void Rollback(bool programFolderCreated = false) {
    RollbackRecord record{installed, created, backups, programFolderCreated, L"C:\\Users\\u\\Temp"};
    LinesRunLog lines(log);
    mm.runLog.target = &lines;
    RollbackInstall(state, record, mm.services, mm.notices, steps);
    mm.runLog.target = nullptr;
  }

  FakeComponents components{mm.m.system};
  std::vector<std::wstring> hooks;
  // Fields in order: components, an in-use hook, an empty entry, and a restore-point hook; the two
  // hooks record their calls in hooks.
  RollbackSteps steps{&components, [this] { hooks.push_back(L"in-use"); }, nullptr,
                      [this] { hooks.push_back(L"restore point"); }};
  std::vector<std::wstring> installed, created;
};

// A component goes with its last counted user; one whose counter is missing
// may serve programs that never counted, and stays (the log says so).
TEST_F(RollbackTest, SharedComponentsGoOnlyWhenNoOtherProgramCountsThem) {
  // The files exist so that the test can see which ones the rollback deletes.
  for (const wchar_t* path : {L"C:\\Windows\\SysWOW64\\old32.dll", L"C:\\Windows\\System32\\new64.dll", L"C:\\Common\\kept.ocx",
                              L"C:\\Program Files\\App\\own.dll", L"C:\\Common\\uncounted.dll"})
    fs().AddFile(path, "component");
  // The machine is 64-bit Windows and the process is 32-bit; Detect must follow so that the OS
  // info sees this bitness.
  mm.m.system.SetBitness(MachineBitness::Windows64Process32);
  mm.os.Detect();
  components.counts = {{L"C:\\Common\\kept.ocx", 2},
                       {L"C:\\Program Files\\App\\own.dll", 1},
                       {L"C:\\Windows\\System32\\new64.dll", 1},
                       {L"C:\\Windows\\SysWOW64\\old32.dll", 1}};
  // Entries carry bitness and registration tags. old32.dll is listed under System32 as a 32-bit
  // file, while its counter is keyed under SysWOW64.
  installed = {L"C:\\Common\\uncounted.dll<32BIT><YESREG>", L"C:\\Windows\\System32\\old32.dll<32BIT><YESREG>",
               L"C:\\Windows\\System32\\new64.dll<64BIT><YESREG>", L"C:\\Common\\kept.ocx<32BIT><YESREG>",
               L"C:\\Program Files\\App\\own.dll<32BIT><NOREG>"};
  Rollback();
  // Calls come in reverse list order. A 32-bit file from System32 is counted under SysWOW64 but
  // unregistered under the listed path; the 64-bit one is unregistered with redirection off. Only
  // NoUser results lead to unregistering, and only for <YESREG> entries.
  EXPECT_EQ(components.calls,
            (std::vector<std::wstring>{L"count C:\\Program Files\\App\\own.dll 32", L"count C:\\Common\\kept.ocx 32",
                                       L"count C:\\Windows\\System32\\new64.dll 64",
                                       L"unregister C:\\Windows\\System32\\new64.dll 64 redirection off",
                                       L"count C:\\Windows\\SysWOW64\\old32.dll 32",
                                       L"unregister C:\\Windows\\System32\\old32.dll 32",
                                       L"count C:\\Common\\uncounted.dll 32"}));
  EXPECT_FALSE(fs().Exists(L"C:\\Program Files\\App\\own.dll"));
  EXPECT_TRUE(fs().Exists(L"C:\\Common\\kept.ocx"));
  EXPECT_TRUE(fs().Exists(L"C:\\Common\\uncounted.dll"));
  const std::wstring note =
      L" - Rollback: the shared component C:\\Common\\uncounted.dll has no shared DLL count and stays in place";
  EXPECT_NE(std::find(log.begin(), log.end(), note), log.end());
  EXPECT_FALSE(fs().Exists(L"C:\\Windows\\System32\\new64.dll"));
  EXPECT_FALSE(fs().Exists(L"C:\\Windows\\SysWOW64\\old32.dll"));  // through the redirection
  // Redirection is turned back on after the 64-bit work.
  EXPECT_FALSE(mm.m.system.RedirectionDisabled());
}

TEST_F(RollbackTest, ItUndoesFilesFoldersAndBackupsAndCallsTheOwnersOfTheRest) {
  fs().AddFile(L"C:\\Program Files\\App\\user.txt", "the user's");
  // Temp files the rollback is expected to clean up: the uninstaller copy named S- plus
  // UninstallerName, a helper, and a tool in the record's temp folder; kept.txt is not one of them
  // and must survive.
  fs().AddFile(L"C:\\Temp\\S-Uninstall-App.exe", "uninstaller copy");
  fs().AddFile(L"C:\\Temp\\TOVAKIU.EXE", "helper");
  fs().AddFile(L"C:\\Temp\\kept.txt", "not Setup's");
  fs().AddFile(L"C:\\Users\\u\\Temp\\Tovak-SetACL.exe", "tool");
  const std::wstring copy = backups.BackupOverwrittenFile(L"C:\\Shared\\a.txt");
  backups.BackupSystemFile(L"C:\\A\\x.dll", false);  // not copied back: the newer system file stays
  backups.CloseIndexes(true);
  // The install's a.txt replaces the read-only original: attributes are cleared, and the new file
  // is itself read-only.
  fs().SetAttributes(L"C:\\Shared\\a.txt", 0);
  fs().AddFile(L"C:\\Shared\\a.txt", "new a", platform::kAttrReadOnly);
  fs().AddFile(L"C:\\Program Files\\App\\sub\\deep\\new.txt", "new");
  installed = {L"C:\\Shared\\a.txt", L"C:\\Program Files\\App\\sub\\deep\\new.txt"};
  created = {L"C:\\Program Files\\App\\sub", L"C:\\Program Files\\App\\sub\\deep"};
  // Folders in created are removed only as far as they are now empty of installed files; user.txt
  // in the program folder stays.
  Rollback();
  EXPECT_EQ(fs().Content(L"C:\\Shared\\a.txt"), "old a");
  EXPECT_EQ(fs().Attributes(L"C:\\Shared\\a.txt"), platform::kAttrReadOnly | platform::kAttrArchive);
  EXPECT_FALSE(fs().Exists(L"C:\\Program Files\\App\\sub"));
  EXPECT_FALSE(fs().Exists(L"C:\\Program Files\\App\\OverwriteFileBackups"));
  EXPECT_TRUE(fs().Exists(std::wstring(kSystem1) + L"\\x.dll"));
  EXPECT_EQ(fs().Content(L"C:\\Program Files\\App\\user.txt"), "the user's");
  EXPECT_FALSE(fs().Exists(L"C:\\Temp\\S-Uninstall-App.exe"));
  EXPECT_FALSE(fs().Exists(L"C:\\Temp\\TOVAKIU.EXE"));
  EXPECT_FALSE(fs().Exists(L"C:\\Users\\u\\Temp\\Tovak-SetACL.exe"));
  EXPECT_TRUE(fs().Exists(L"C:\\Temp\\kept.txt"));
  // Both hooks are run once each, the in-use one first.
  EXPECT_EQ(hooks, (std::vector<std::wstring>{L"in-use", L"restore point"}));
}

TEST_F(RollbackTest, APathTheDefaultCodePageCannotHoldIsIndexedInUtf8AndComesBack) {
  // A Cyrillic file name that the default code page cannot represent.
  const std::wstring path = L"C:\\Shared\\\u0414\u0430\u043d\u043d\u044b\u0435.txt";
  fs().AddFile(path, "old data");
  backups.BackupOverwrittenFile(L"C:\\Shared\\a.txt");
  backups.BackupOverwrittenFile(path);
  backups.CloseIndexes(true);
  // a.txt was backed up before the Cyrillic path, yet the whole index, its line included, is
  // written in UTF-8 with the marker bytes.
  EXPECT_EQ(Index(kOverwrite1), "\xEF\xBB\xBF" "a.txt<TO>C:\\Shared\\a.txt\r\n"
                                "\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5.txt<TO>C:\\Shared\\"
                                "\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5.txt\r\n");
  fs().AddFile(path, "new data");
  installed = {path};
  Rollback();
  EXPECT_EQ(fs().Content(path), "old data");
  EXPECT_FALSE(fs().Exists(L"C:\\Program Files\\App\\OverwriteFileBackups"));
}

TEST_F(RollbackTest, AProgramFolderSetupMadeGoesWithWhatIsInIt) {
  fs().AddFile(L"C:\\Program Files\\App\\Install Log-App.txt", "log");
  // true says Setup made the program folder, so the rollback removes it along with the install log
  // inside it, but not its parent.
  Rollback(true);
  EXPECT_FALSE(fs().Exists(kProgram));
  EXPECT_TRUE(fs().IsFolder(L"C:\\Program Files"));
}

TEST_F(RollbackTest, AnUpgradeStoreThatCannotBePutBackIsToldWithItsPlace) {
  // The hook reports that the store could not be put back, so one notice must show, naming the
  // store's place under TempFolder.
  steps.restoreUpgradeStore = [] { return false; };
  Rollback();
  ASSERT_EQ(mm.notices.shown.size(), 1u);
  EXPECT_EQ(mm.notices.shown[0].find(L"notice: " + std::wstring(kUpgradeStoreNotRestored) + L"C:\\Temp\\TovakUpgradeTemp. "),
            0u)
      << mm.notices.shown[0];
  mm.notices.shown.clear();
  // A successful restore raises no notice.
  steps.restoreUpgradeStore = [] { return true; };
  Rollback();
  EXPECT_TRUE(mm.notices.shown.empty());
}

TEST_F(RollbackTest, AFileThatCannotBePutBackKeepsItsCopyAndTheRestGoesOn) {
  fs().AddFile(L"C:\\Shared\\b.txt", "old b");
  const std::wstring copyA = backups.BackupOverwrittenFile(L"C:\\Shared\\a.txt");
  backups.BackupOverwrittenFile(L"C:\\Shared\\b.txt");
  backups.CloseIndexes(true);
  fs().SetAttributes(L"C:\\Shared\\a.txt", 0);
  fs().AddFile(L"C:\\Shared\\a.txt", "new a");
  fs().AddFile(L"C:\\Shared\\b.txt", "new b");
  fs().HoldOpen(L"C:\\Shared\\a.txt");  // the new file is held and cannot go
  installed = {L"C:\\Shared\\a.txt", L"C:\\Shared\\b.txt"};
  Rollback();
  EXPECT_EQ(fs().Content(L"C:\\Shared\\b.txt"), "old b");
  EXPECT_EQ(fs().Content(copyA), "old a");
  EXPECT_TRUE(LogMentions(log, copyA));
  // b's line left with its restored copy; a's line and copy remain for the file that could not be
  // put back.
  EXPECT_EQ(Index(kOverwrite1), "a.txt<TO>C:\\Shared\\a.txt\r\n");
  // A file that cannot be restored does not stop the later steps; both hooks still run.
  EXPECT_EQ(hooks, (std::vector<std::wstring>{L"in-use", L"restore point"}));
}

// ---- a realistic install, failing at each file operation in turn ----

enum class Scenario { NewProgramFolder, ExistingProgramFolder, Patch };

// One injected fault: the operation, a path fragment matched without case, the error, and how many
// matching calls fail. With times 1 only the first matching call fails; with 1000 nearly every one
// does.
struct Fault {
  FsOp op;
  std::wstring path;
  platform::SysError error;
  int times;
};

// Snapshots taken before the install and after the rollback, the shared log, every recorded file
// call, and how many of those calls the install phase made.
struct InstallRun {
  Snapshot before, after;
  std::vector<std::wstring> log;
  std::vector<platform::FsCall> calls;
  std::size_t phaseCalls = 0;
  bool phaseFailed = false;
};

// The package: new files in nested new folders of the program folder, a
// recursive wildcard, files that replace existing ones outside the program
// folder (one by name, one through a wildcard), a read-only target, and a
// file whose errors are ignored. A patch replaces files inside the program
// folder too.
void Prepare(platform::MemoryFileSystem& fs, InstallerState& state, Scenario scenario) {
  // Both prefixes end in a backslash, so item names join to them directly.
  const std::wstring pkg = L"C:\\Pkg\\", prog = std::wstring(kProgram) + L"\\";
  fs.AddFolder(L"C:\\Program Files");
  fs.AddFolder(L"C:\\Temp");
  fs.AddFolder(L"C:\\Windows\\System32");
  for (auto [name, content] : std::initializer_list<std::pair<const wchar_t*, const char*>>{
           {L"app.exe", "app v2"}, {L"bin\\core.dat", "core v2"}, {L"data\\top.txt", "top"},
           {L"data\\a\\one.txt", "one v2"}, {L"data\\a\\b\\two.txt", "two"}, {L"shared\\common.txt", "common v2"},
           {L"cfg\\x.ini", "x v2"}, {L"cfg\\y.ini", "y new"}, {L"readme.txt", "readme"}})
    fs.AddFile(pkg + name, content);
  fs.AddFile(L"C:\\Shared\\common.txt", "common v1", platform::kAttrReadOnly | platform::kAttrArchive);
  fs.AddFile(L"C:\\Shared\\cfg\\x.ini", "x v1", platform::kAttrHidden | platform::kAttrArchive);
  fs.AddFile(L"C:\\Shared\\user.dat", "the user's");
  state.SourceFolder = L"C:\\Pkg";
  state.InstallFolder = kProgram;
  state.SystemFolder = L"C:\\Windows\\System32";
  state.FontsFolder = L"C:\\Windows\\Fonts";
  state.TempFolder = L"C:\\Temp";
  state.Language = kLanguageEnglish;
  // Adds an item to the state and returns a reference to the stored copy, so that callers can set
  // its fields; the reference is used only until the next push_back.
  auto item = [&](const std::wstring& source, const std::wstring& target) -> InstallFileItem& {
    InstallFileItem i;
    i.SourcePath = pkg + source;
    i.TargetPath = target;
    state.InstallFileItems.push_back(i);
    return state.InstallFileItems.back();
  };
  item(L"app.exe", prog + L"app.exe");
  item(L"bin\\core.dat", prog + L"bin\\core.dat").Attributes = 1;
  item(L"data\\*.*<RECURSIVE>", prog + L"data\\*.*");
  item(L"shared\\common.txt", L"C:\\Shared\\common.txt").OverwriteMode = 1;
  item(L"cfg\\*.ini", L"C:\\Shared\\cfg\\*.ini").OverwriteMode = 1;
  item(L"readme.txt", L"C:\\Shared\\new\\deep\\readme.txt").ErrorMode = 0;
  // User files and an earlier run's backup folder 1, so this install's backups go to folder 2.
  if (scenario == Scenario::ExistingProgramFolder) {
    fs.AddFile(prog + L"notes.txt", "mine", platform::kAttrHidden | platform::kAttrArchive);
    fs.AddFile(prog + L"docs\\own.doc", "my document");
    // An earlier install's backups, which this one leaves alone.
    const std::wstring earlier = prog + L"OverwriteFileBackups\\1\\";
    fs.AddFile(earlier + L"old.cfg", "earlier original");
    fs.AddFile(earlier + L"ovindex.dat", "old.cfg<TO>C:\\Shared\\old.cfg\r\n", platform::kAttrReadOnly);
    fs.SetAttributes(earlier + L"1", platform::kAttrHidden);
    fs.SetAttributes(prog + L"OverwriteFileBackups", platform::kAttrHidden);
  }
  // A patch also overwrites files inside the program folder, so backups are needed there too.
  if (scenario == Scenario::Patch) {
    state.OriginalType = ProgramType::Patch;
    fs.AddFile(prog + L"app.exe", "app v1", platform::kAttrReadOnly | platform::kAttrArchive);
    fs.AddFile(prog + L"bin\\core.dat", "core v1");
    fs.AddFile(prog + L"data\\a\\one.txt", "one v1");
  }
}

// Runs the file phase on a fresh machine with the fault injected, then, unless rollBack is false,
// rolls back from the phase's own installed and created lists, keeping both snapshots and all
// calls.
InstallRun RunInstall(Scenario scenario, const Fault* fault, bool rollBack = true) {
  InstallRun run;
  MemoryStartupMachine mm;
  platform::MemoryFileSystem& fs = mm.m.files;
  InstallerState state;
  Prepare(fs, state, scenario);
  // Taken before the program folder is added, so a rollback must delete that folder for before and
  // after to match.
  run.before = Take(fs);
  const bool createdFolder = scenario == Scenario::NewProgramFolder;
  if (createdFolder) fs.AddFolder(kProgram);  // as the wizard does before the install
  LinesRunLog phaseLog(run.log);
  mm.runLog.target = &phaseLog;
  InstallBackups backups{state, mm.files, phaseLog};
  FilePhaseParts parts{&backups, nullptr, nullptr, nullptr};
  FilePhase phase{state, mm.services, mm.notices, parts};
  // Calls made by Prepare are cleared, so call indices count from the start of the install, and
  // the fault is injected only after this, so Prepare cannot trip it.
  fs.ClearCalls();
  if (fault) fs.InjectError(fault->op, fault->path, fault->error, fault->times);
  try {
    phase.InstallFiles();
    // A normal end closes the indexes as final; a NumberedError closes them without hiding or
    // making them read-only.
    backups.CloseIndexes(true);
  } catch (const NumberedError&) {
    run.phaseFailed = true;
    backups.CloseIndexes(false);
  }
  // Calls from here on belong to the rollback; StruckRollback uses this split.
  run.phaseCalls = fs.Calls().size();
  if (rollBack) {
    FakeComponents components{mm.m.system};
    RollbackSteps steps;
    steps.components = &components;
    // The record takes the program folder only when this run created it; the temp folder is left
    // empty.
    RollbackRecord record{phase.Result().InstalledFileList, phase.Result().CreatedFolderList, backups, createdFolder,
                          L""};
    LinesRunLog lines(run.log);
    mm.runLog.target = &lines;
    RollbackInstall(state, record, mm.services, mm.notices, steps);
    mm.runLog.target = nullptr;
  }
  run.calls = fs.Calls();
  run.after = Take(fs);
  return run;
}

// When the rollback itself met the fault, every file the user had is still
// there, or its copy is, and the log says where.
std::wstring LostFiles(const InstallRun& run) {
  // Lists, one per line, each file from before that is neither unchanged after the run nor kept as
  // a copy the log points to.
  std::wstring lost;
  for (const auto& [path, entry] : run.before) {
    // Entries with the first field set are skipped; only the others are checked by their content,
    // the third field.
    if (std::get<0>(entry)) continue;
    auto it = run.after.find(path);
    if (it != run.after.end() && std::get<2>(it->second) == std::get<2>(entry)) continue;
    bool kept = false;
    for (const auto& [copy, copied] : run.after) {
      // Snapshot keys are upper case, so the backup folder is searched for in upper case.
      const std::size_t at = copy.find(L"\\OVERWRITEFILEBACKUPS\\");
      if (at == std::wstring::npos || std::get<0>(copied) || std::get<2>(copied) != std::get<2>(entry)) continue;
      const std::wstring folder = copy.substr(0, copy.rfind(L'\\'));
      // A copy with the same content counts only if the log mentions its folder, so a user could
      // find it.
      kept = kept || LogMentions(run.log, folder);
    }
    if (!kept) lost += path + L"\n";
  }
  return lost;
}

// Matches on either path of the call, without case and as a substring, so a fault on a copy's
// destination also counts.
bool Matches(const platform::FsCall& call, const Fault& fault) {
  return call.op == fault.op && (FindNoCase(call.path, fault.path) != std::wstring::npos ||
                                 (!call.path2.empty() && FindNoCase(call.path2, fault.path) != std::wstring::npos));
}

// Whether the injected fault struck an operation of the rollback.
bool StruckRollback(const InstallRun& run, const Fault& fault) {
  // Walks the calls in order. A match at or after phaseCalls means the rollback met the fault.
  for (std::size_t i = 0; i < run.calls.size(); ++i) {
    if (!Matches(run.calls[i], fault)) continue;
    if (i >= run.phaseCalls) return true;
    // A one-time fault used up by the install phase cannot reach the rollback, so there is no need
    // to scan further.
    if (fault.times == 1) return false;
  }
  return false;
}

class RealisticInstall : public ::testing::TestWithParam<Scenario> {};

TEST_P(RealisticInstall, InstallsAndARollbackLeavesTheMachineAsItWas) {
  // Run without rollback to check what a finished install leaves behind.
  InstallRun installed = RunInstall(GetParam(), nullptr, false);
  ASSERT_FALSE(installed.phaseFailed);
  EXPECT_EQ(std::get<2>(installed.after.at(L"C:\\SHARED\\COMMON.TXT")), "common v2");
  EXPECT_EQ(std::get<2>(installed.after.at(L"C:\\PROGRAM FILES\\APP\\DATA\\A\\B\\TWO.TXT")), "two");
  // The existing-folder scenario already has backup folder 1, so this install's copies go to 2.
  const std::wstring backupFolder = GetParam() == Scenario::ExistingProgramFolder
                                        ? L"C:\\PROGRAM FILES\\APP\\OVERWRITEFILEBACKUPS\\2"
                                        : L"C:\\PROGRAM FILES\\APP\\OVERWRITEFILEBACKUPS\\1";
  EXPECT_EQ(std::get<2>(installed.after.at(backupFolder + L"\\X.INI")), "x v1");
  EXPECT_TRUE(std::get<1>(installed.after.at(backupFolder)) & platform::kAttrHidden);

  // A separate run that is rolled back without any fault must leave no difference at all.
  InstallRun rolledBack = RunInstall(GetParam(), nullptr);
  EXPECT_EQ(Differences(rolledBack.before, rolledBack.after), L"");
}

TEST_P(RealisticInstall, AFaultAtAnyFileOperationIsRolledBackWithNothingLost) {
  const InstallRun clean = RunInstall(GetParam(), nullptr);
  // Each distinct operation and path pair of a clean run, rollback calls included, is used as one
  // place for a fault.
  std::vector<std::pair<FsOp, std::wstring>> operations;
  for (const platform::FsCall& call : clean.calls) {
    std::pair<FsOp, std::wstring> operation{call.op, call.path};
    if (!call.path.empty() && std::find(operations.begin(), operations.end(), operation) == operations.end())
      operations.push_back(operation);
  }
  // A floor on how many operations the package exercises, so the loop cannot pass while testing
  // little.
  ASSERT_GT(operations.size(), 40u);
  // Four one-time errors and one persistent one; the persistent error can strike the rollback as
  // well as the install.
  const struct {
    platform::SysError error;
    int times;
  } kinds[] = {{platform::kErrorAccessDenied, 1}, {platform::kErrorDiskFull, 1}, {platform::kErrorFileNotFound, 1},
               {platform::kErrorSharingViolation, 1}, {platform::kErrorAccessDenied, 1000}};
  int rollbackFaults = 0;
  for (const auto& [op, path] : operations) {
    for (const auto& kind : kinds) {
      const Fault fault{op, path, kind.error, kind.times};
      const InstallRun run = RunInstall(GetParam(), &fault);
      SCOPED_TRACE(L"fault " + std::to_wstring(kind.error) + L" x" + std::to_wstring(kind.times) + L" at op " +
                   std::to_wstring(static_cast<int>(op)) + L" " + path);
      // A fault that only the install met must be undone fully; one that also struck the rollback
      // may leave changes, but must lose no user file.
      if (!StruckRollback(run, fault)) {
        EXPECT_EQ(Differences(run.before, run.after), L"");
      } else {
        ++rollbackFaults;
        EXPECT_EQ(LostFiles(run), L"");
      }
    }
  }
  // At least one fault reached the rollback, so the lost-file branch was actually tested.
  EXPECT_GT(rollbackFaults, 0);
}

// Runs the realistic tests once for each scenario.
INSTANTIATE_TEST_SUITE_P(Scenarios, RealisticInstall,
                         ::testing::Values(Scenario::NewProgramFolder, Scenario::ExistingProgramFolder,
                                           Scenario::Patch));

}  // namespace
}  // namespace tovak
