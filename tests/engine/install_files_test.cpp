/*
 * Checks the installer's file phase in two layers: first its decisions (version comparison, keep
 * or overwrite, registration wish, file-move mode), then whole runs of FilePhase::InstallFiles on
 * an in-memory machine built by MemoryStartupMachine. Each run test seeds files with AddFile and
 * SetVersion, queues InstallFileItem entries on an InstallerState, runs the phase, then reads the
 * resulting files, the Result() lists and the run-log lines captured through LinesRunLog.
 * FolderBackups and FakeComponents implement the backup and component services handed in through
 * FilePhaseParts, and a null slot there makes the phase refuse work that needs it. Table tests
 * build a fresh machine per row so no file or exit code carries over between rows.
 */
#include "engine/install/install_files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/file_install_rules.h"
#include "core/language_text.h"
#include "core/paths.h"
#include "support/memory_startup.h"
#include "support/test_helpers.h"

namespace tovak {
namespace {

using platform::FsOp;
using platform::MachineBitness;
using testing::Caught;

// ---- the decisions ----

struct VersionCase {
  const wchar_t* source;
  const wchar_t* target;
  VersionOrder order;
  // sourceNumber and targetNumber are the joined digit strings the comparison reports, kept as
  // text because some exceed 64 bits.
  const wchar_t* sourceNumber;
  const wchar_t* targetNumber;
};

TEST(CompareVersions, ComparesPartByPartWhateverTheirSize) {
  const VersionCase cases[] = {
      {L"1.2.3.4", L"1.10.0.0", VersionOrder::Older, L"10234", L"11000"},
      {L"1.2", L"1.2.0.0", VersionOrder::Equal, L"1200", L"1200"},
      {L"5", L"5.0", VersionOrder::Equal, L"50", L"50"},
      {L"2.0.0.0", L"1.9.9.9", VersionOrder::Newer, L"2000", L"1999"},
      {L"1.2", L"1.10", VersionOrder::Older, L"102", L"110"},
      {L" 1 . 2 ", L"1.2", VersionOrder::Equal, L"12", L"12"},
      {L".5", L"0.5", VersionOrder::Equal, L"5", L"5"},
      {L"1.2.3.4.9", L"1.2.3.4.1", VersionOrder::Equal, L"1234", L"1234"},
      // Joined into one number these would not fit 64 bits.
      {L"99999999999.65535.65535.65535", L"99999999999.65535.65535.65534", VersionOrder::Newer,
       L"99999999999655356553565535", L"99999999999655356553565534"},
  };
  // Each failure message names both inputs so the failing row can be found.
  for (const VersionCase& c : cases) {
    VersionComparison r = CompareVersions(c.source, c.target);
    EXPECT_EQ(r.order, c.order) << c.source << L" against " << c.target;
    EXPECT_EQ(r.sourceNumber, c.sourceNumber) << c.source;
    EXPECT_EQ(r.targetNumber, c.targetNumber) << c.target;
  }
}

// A file that does not exist yet is copied; an existing one is kept unless its overwrite mode is 1
// or the third argument is set, either of which gives Overwrite.
TEST(FileInstallRules, ExistingFilesAndRegistration) {
  EXPECT_EQ(DecidePlainFile(false, 0, false), PlainFileAction::Copy);
  EXPECT_EQ(DecidePlainFile(true, 0, false), PlainFileAction::Keep);
  EXPECT_EQ(DecidePlainFile(true, 1, false), PlainFileAction::Overwrite);
  EXPECT_EQ(DecidePlainFile(true, 0, true), PlainFileAction::Overwrite);
  // inProgram and elsewhere hold the expected answer for registration modes 0 to 4: inside the
  // program folder only modes 2 to 4 register, outside it every mode but 1 does.
  const bool inProgram[5] = {false, false, true, true, true}, elsewhere[5] = {true, false, true, true, true};
  for (int mode = 0; mode <= 4; ++mode) {
    EXPECT_EQ(WantsRegistration(true, mode), inProgram[mode]) << mode;
    EXPECT_EQ(WantsRegistration(false, mode), elsewhere[mode]) << mode;
  }
  // The folder test ignores case and needs a whole folder name to match, so App2 does not count as
  // inside App.
  EXPECT_TRUE(IsInFolder(L"c:\\program files\\app\\x.txt", L"C:\\Program Files\\App"));
  EXPECT_FALSE(IsInFolder(L"C:\\Program Files\\App2\\x.txt", L"C:\\Program Files\\App"));
  // Component detection reads the extension without regard to case.
  EXPECT_TRUE(IsComponentPath(L"C:\\a\\B.Ocx"));
}

// With ALLOWINSTALLFILEMOVES set, moves stay off until RunningFromTemp is true. After that, 0
// means copy and 1 gives a threshold of one byte, so every file is tried as a move. Any other
// value is a size in megabytes, shifted left by 20 bits, so 5 becomes 5242880. 30 has its own log
// wording.
TEST(FileMoveMode, FollowsAllowInstallFileMovesOnlyFromATemporaryCopy) {
  InstallerState state;
  state.ALLOWINSTALLFILEMOVES = 1;
  EXPECT_EQ(DecideFileMoveMode(state).threshold, 0);  // not running from temp
  // From here the phase counts as running from a temporary copy, so the setting decides the mode.
  state.RunningFromTemp = true;
  const struct {
    long long setting;
    int64_t threshold;
    const wchar_t* line;
  } cases[] = {
      {0, 0, L" - File installation mode: Copy"},
      {1, 1, L" - File installation mode: Attempt move for all files"},
      {30, 30 << 20, L" - File installation mode: Attempt move for larger files, otherwise copy"},
      {5, 5 << 20, L" - File installation mode: Attempt move for files over 5MB, otherwise copy"},
  };
  for (const auto& c : cases) {
    state.ALLOWINSTALLFILEMOVES = c.setting;
    EXPECT_EQ(DecideFileMoveMode(state).threshold, c.threshold) << c.setting;
    EXPECT_EQ(DecideFileMoveMode(state).logLine, c.line) << c.setting;
  }
}

// ---- the phase on the in-memory machine ----

constexpr wchar_t kPackage[] = L"C:\\Pkg";
// Targets below kProgram lie in the program folder, which the fixture sets as state.InstallFolder;
// kShared lies outside it.
constexpr wchar_t kProgram[] = L"C:\\Program Files\\App";
constexpr wchar_t kShared[] = L"C:\\Shared";
constexpr wchar_t kSystem32[] = L"C:\\Windows\\System32";
// The tests that model a 32-bit process on 64-bit Windows see their System32 writes land here
// while redirection is on.
constexpr wchar_t kSysWow64[] = L"C:\\Windows\\SysWOW64";

// Backups as the backup module will keep them: a copy below the program folder.
struct FolderBackups : FileBackups {
  // Holds a reference to the machine's file layer, which must outlive this object.
  explicit FolderBackups(UnicodeFile& files) : files(files) {}
  // Overwritten files and system files are backed up the same way.
  std::wstring BackupOverwrittenFile(const std::wstring& path) override { return Keep(path); }
  std::wstring BackupSystemFile(const std::wstring& path, bool) override { return Keep(path); }
  // Restoring is a plain copy from the backup to the original path, and the copy's success is what
  // the phase gets back.
  bool RestoreSystemFile(const std::wstring& path, const std::wstring& backup) override {
    return files.CopyFileLong(backup, path, false);
  }
  // Nothing to close here; RecordingBackups overrides this to see how the phase ended.
  void CloseIndexes(bool) override {}
  // Each backup gets the file name plus a running count, so two backups of over.txt become
  // over.txt1 and over.txt2 and never collide.
  std::wstring Keep(const std::wstring& path) {
    std::wstring folder = std::wstring(kProgram) + L"\\OverwriteFileBackups\\1";
    files.CreateFolderPath(folder, false, 0, false);
    std::wstring backup = folder + L"\\" + SplitFolderAndName(path).name + std::to_wstring(++made);
    // A failed copy throws a numbered error; this is how the fault table's "no backup possible"
    // row reaches the phase.
    if (!files.CopyFileLong(path, backup, false)) throw MakeError(kErrPathFileAccess, L"backup");
    return backup;
  }
  UnicodeFile& files;
  // made counts the backups taken; tests read it to check that only replaced files were backed up.
  int made = 0;
};

// Members are built in declaration order: mm exists before backups takes its files, log before
// lines wraps it, and state and machine before phase binds them.
class FilePhaseTest : public ::testing::Test {
 protected:
  FilePhaseTest() {
    // Sends the run log into log so Logged can search it.
    mm.runLog.target = &lines;
    // The program folder itself does not exist at the start, so the first copy into it must create
    // and record it.
    fs().AddFolder(kPackage);
    fs().AddFolder(L"C:\\Program Files");
    fs().AddFolder(kSystem32);
    fs().AddFolder(L"C:\\Temp");
    state.SourceFolder = kPackage;
    state.InstallFolder = kProgram;
    state.SystemFolder = kSystem32;
    state.FontsFolder = L"C:\\Windows\\Fonts";
    state.TempFolder = L"C:\\Temp";
    state.Language = kLanguageEnglish;
  }
  platform::MemoryFileSystem& fs() { return mm.m.files; }
  // Detect is run again after the change so the detected OS matches the new bitness.
  void Bitness(MachineBitness bitness) {
    mm.m.system.SetBitness(bitness);
    mm.os.Detect();
  }
  // Source names are relative to the package folder; targets are full paths. The returned
  // reference points into InstallFileItems and is valid only until the next push, so callers set
  // fields on it at once.
  InstallFileItem& Item(const std::wstring& source, const std::wstring& target) {
    InstallFileItem item;
    item.SourcePath = std::wstring(kPackage) + L"\\" + source;
    item.TargetPath = target;
    state.InstallFileItems.push_back(item);
    return state.InstallFileItems.back();
  }
  // Runs the fixture's own phase; tests needing another setup build their own FilePhase.
  FilePhase& Run() {
    phase.InstallFiles();
    return phase;
  }
  // True if the whole line was logged at least once.
  bool Logged(const std::wstring& line) const { return std::count(log.begin(), log.end(), line) > 0; }
  const std::vector<std::wstring>& Installed() const { return phase.Result().InstalledFileList; }

  MemoryStartupMachine mm;
  FolderBackups backups{mm.files};
  std::vector<std::wstring> log;
  LinesRunLog lines{log};
  FilePhaseParts machine{&backups, nullptr, nullptr, nullptr};
  InstallerState state;
  FilePhase phase{state, mm.services, mm.notices, machine};
};

// The nested target makes the phase create doc and doc\en; CreatedFolderList holds every folder it
// made, parents first, starting with the program folder.
TEST_F(FilePhaseTest, CopiesFilesCreatingAndRecordingTheirFolders) {
  fs().AddFile(L"C:\\Pkg\\app.exe", "program");
  fs().AddFile(L"C:\\Pkg\\readme.txt", "read me");
  Item(L"app.exe", L"C:\\Program Files\\App\\app.exe");
  // The two low attribute bits, 1 and 2, must still be set on the copy.
  Item(L"readme.txt", L"C:\\Program Files\\App\\doc\\en\\readme.txt").Attributes = 1 + 2;
  Run();
  EXPECT_EQ(fs().Content(L"C:\\Program Files\\App\\app.exe"), "program");
  EXPECT_EQ(fs().Content(L"C:\\Program Files\\App\\doc\\en\\readme.txt"), "read me");
  EXPECT_EQ(fs().Attributes(L"C:\\Program Files\\App\\doc\\en\\readme.txt") & 3u, 3u);
  EXPECT_EQ(Installed(), (std::vector<std::wstring>{L"C:\\Program Files\\App\\app.exe",
                                                    L"C:\\Program Files\\App\\doc\\en\\readme.txt"}));
  EXPECT_EQ(phase.Result().CreatedFolderList,
            (std::vector<std::wstring>{kProgram, L"C:\\Program Files\\App\\doc", L"C:\\Program Files\\App\\doc\\en"}));
  // Items default to error mode 1, as the processing line shows.
  EXPECT_TRUE(Logged(L" - Processing file (ERROR MODE 1): C:\\Program Files\\App\\app.exe"));
  EXPECT_TRUE(Logged(L" - Creating target folder: C:\\Program Files\\App\\doc\\en"));
  EXPECT_TRUE(Logged(L" - File copied successfully"));
  // No target existed beforehand, so the phase does not ask for another folder.
  EXPECT_FALSE(phase.Result().ChooseOtherFolder);
}

// A plain wildcard copies only the matching files of its folder; the <RECURSIVE> suffix copies the
// whole tree with its subfolders, empty ones included.
TEST_F(FilePhaseTest, WildcardItemsCopyTheMatchingFilesOfOneFolderOrTheWholeTree) {
  fs().AddFile(L"C:\\Pkg\\docs\\a.txt", "a");
  fs().AddFile(L"C:\\Pkg\\docs\\b.log", "b");
  fs().AddFile(L"C:\\Pkg\\tree\\top.dat", "t");
  fs().AddFile(L"C:\\Pkg\\tree\\sub\\deep.dat", "d");
  fs().AddFolder(L"C:\\Pkg\\tree\\empty\\inner");
  // Only a.txt matches *.txt, so b.log must not arrive.
  Item(L"docs\\*.txt", L"C:\\Program Files\\App\\docs\\*.txt");
  Item(L"tree\\*.*<RECURSIVE>", L"C:\\Program Files\\App\\data\\*.*");
  Run();
  EXPECT_EQ(fs().Content(L"C:\\Program Files\\App\\docs\\a.txt"), "a");
  EXPECT_FALSE(fs().Exists(L"C:\\Program Files\\App\\docs\\b.log"));
  EXPECT_EQ(fs().Content(L"C:\\Program Files\\App\\data\\top.dat"), "t");
  EXPECT_EQ(fs().Content(L"C:\\Program Files\\App\\data\\sub\\deep.dat"), "d");
  EXPECT_TRUE(fs().IsFolder(L"C:\\Program Files\\App\\data\\empty\\inner"));
  // Each folder made for the tree is listed once, the empty chain included.
  const auto& created = phase.Result().CreatedFolderList;
  for (const wchar_t* folder : {L"C:\\Program Files\\App\\data\\empty", L"C:\\Program Files\\App\\data\\empty\\inner"})
    EXPECT_EQ(std::count(created.begin(), created.end(), folder), 1) << folder;
  // Three files arrive, a.txt, top.dat and deep.dat; folders are not counted.
  EXPECT_EQ(Installed().size(), 3u);
  EXPECT_TRUE(Logged(L" - Multiple files detected to be copied (non-recursive)"));
  EXPECT_TRUE(Logged(L" - Multiple files detected to be copied RECURSIVELY"));
  // The item keeps its wildcard target after the run; the expanded names do not replace it.
  EXPECT_EQ(state.InstallFileItems[0].TargetPath, L"C:\\Program Files\\App\\docs\\*.txt");
}

// An existing target in the program folder, from a plain or a wildcard item, makes the phase stop
// before copying even the earlier new.txt, set exit code 35 and ask for another folder. A normal
// run shows a notice; a silent run shows none and writes the return-error file to the temp folder
// instead.
TEST_F(FilePhaseTest, FilesAlreadyInTheProgramFolderStopBeforeAnythingIsCopied) {
  for (bool wildcard : {false, true}) {
    for (UiMode mode : {UiMode::Normal, UiMode::Silent}) {
      SCOPED_TRACE(std::to_wstring(wildcard) + L" " + std::to_wstring(int(mode)));
      // A fresh machine and a copy of the fixture's state per case keep files and exit codes from
      // leaking into the next case.
      MemoryStartupMachine fresh;
      InstallerState s = state;
      s.uiMode = mode;
      s.InstallFileItems.clear();
      FolderBackups b{fresh.files};
      FilePhaseParts m{&b, nullptr, nullptr, nullptr};
      fresh.m.files.AddFolder(L"C:\\Temp");
      fresh.m.files.AddFile(L"C:\\Pkg\\new.txt", "new");
      fresh.m.files.AddFile(L"C:\\Pkg\\lib\\old.txt", "package copy");
      // This existing copy is what triggers the stop, and it must come through untouched.
      fresh.m.files.AddFile(L"C:\\Program Files\\App\\lib\\old.txt", "user's copy");
      InstallFileItem first, second;
      first.SourcePath = L"C:\\Pkg\\new.txt";
      first.TargetPath = L"C:\\Program Files\\App\\new.txt";
      second.SourcePath = wildcard ? L"C:\\Pkg\\lib\\*.*" : L"C:\\Pkg\\lib\\old.txt";
      second.TargetPath = wildcard ? L"C:\\Program Files\\App\\lib\\*.*" : L"C:\\Program Files\\App\\lib\\old.txt";
      s.InstallFileItems = {first, second};
      FilePhase p{s, fresh.services, fresh.notices, m};
      p.InstallFiles();
      EXPECT_TRUE(p.Result().ChooseOtherFolder);
      EXPECT_EQ(s.ExitCode, 35);
      EXPECT_FALSE(fresh.m.files.Exists(L"C:\\Program Files\\App\\new.txt"));
      EXPECT_EQ(fresh.m.files.Content(L"C:\\Program Files\\App\\lib\\old.txt"), "user's copy");
      if (mode == UiMode::Silent) {
        EXPECT_TRUE(fresh.notices.shown.empty());
        int cp = 0;
        bool bom = false;
        // Reads the whole return-error file, whose text must begin with kFilesExistReturnError.
        std::wstring written = fresh.files.GetContents(L"C:\\Temp\\tovakreturnerror.dat", cp, -1, bom);
        EXPECT_EQ(written.find(kFilesExistReturnError), 0u) << written;
      } else {
        // Shown notices are recorded with a "notice: " prefix before their text.
        EXPECT_EQ(fresh.notices.shown, std::vector<std::wstring>{L"notice: " + LanguageText(kLanguageEnglish, 36)});
      }
    }
  }
}

TEST_F(FilePhaseTest, AnExistingFileOutsideTheProgramFolderIsKeptOrReplacedAfterItsBackup) {
  fs().AddFile(L"C:\\Pkg\\kept.txt", "new kept");
  fs().AddFile(L"C:\\Pkg\\over.txt", "new over");
  fs().AddFile(L"C:\\Shared\\kept.txt", "old kept");
  fs().AddFile(L"C:\\Shared\\over.txt", "old over", platform::kAttrReadOnly);
  Item(L"kept.txt", L"C:\\Shared\\kept.txt");
  Item(L"over.txt", L"C:\\Shared\\over.txt").OverwriteMode = 1;
  Run();
  EXPECT_EQ(fs().Content(L"C:\\Shared\\kept.txt"), "old kept");
  EXPECT_EQ(fs().Content(L"C:\\Shared\\over.txt"), "new over");
  EXPECT_EQ(fs().Content(L"C:\\Program Files\\App\\OverwriteFileBackups\\1\\over.txt1"), "old over");
  EXPECT_EQ(phase.Result().OverwriteCount, 1);
  EXPECT_EQ(Installed(), std::vector<std::wstring>{L"C:\\Shared\\over.txt"});
  EXPECT_TRUE(Logged(L" - File already exists. Overwrite mode is not enabled, so this file will not be overwritten. "
                     L"This may possibly lead to unpredictable results for the user."));
  EXPECT_TRUE(Logged(L" - Original file attributes: 1"));
}

// Every fault while replacing a file leaves the user's file as it was; with
// error mode 1 the item's error ends the phase, with 0 the phase goes on.
TEST_F(FilePhaseTest, FaultsWhileReplacingAFileLoseNothing) {
  // Each fault names its injection into the memory file system and whether it holds the target
  // open, the one case where the in-use check should run.
  struct Fault {
    const char* name;
    std::function<void(platform::MemoryFileSystem&)> inject;
    bool inUse;
  };
  // The faults hit each step of a replace: deleting the old file, copying the new one, a backup
  // copy that comes out short, the target held open, and a backup copy that fails outright.
  const Fault faults[] = {
      {"access denied on delete", [](auto& f) { f.InjectError(FsOp::Delete, L"Shared\\over", 5, 5); }, false},
      {"disk full while copying",
       [](auto& f) {
         // Disk full is injected on both the copy and the open of the source so the copy fails
         // whichever of the two the phase uses.
         f.InjectError(FsOp::Copy, L"Pkg\\over", 112, 5);
         f.InjectError(FsOp::Open, L"Pkg\\over", 112, 5);
       },
       false},
      {"short backup copy", [](auto& f) { f.ShortenNextCopy(3); }, false},
      {"held by another process", [](auto& f) { f.HoldOpen(L"C:\\Shared\\over.txt"); }, true},
      {"no backup possible", [](auto& f) { f.InjectError(FsOp::Copy, L"Shared\\over", 5, 5); }, false},
  };
  // Every fault runs once with error mode 1 and once with 0.
  for (const Fault& fault : faults) {
    for (int errorMode : {1, 0}) {
      SCOPED_TRACE(std::string(fault.name) + " error mode " + std::to_string(errorMode));
      MemoryStartupMachine fresh;
      InstallerState s = state;
      s.InstallFileItems.clear();
      FolderBackups b{fresh.files};
      std::vector<std::wstring> lines;
      LinesRunLog linesLog{lines};
      // This run's log goes to its own lines, so the in-use count below sees only this run.
      fresh.runLog.target = &linesLog;
      FilePhaseParts m{&b, nullptr, nullptr, nullptr};
      fresh.m.files.AddFile(L"C:\\Pkg\\over.txt", "new version");
      fresh.m.files.AddFile(L"C:\\Pkg\\next.txt", "next");
      // The user's file is read-only, so the checks also prove the attribute comes back after a
      // failed replace.
      fresh.m.files.AddFile(L"C:\\Shared\\over.txt", "user's file", platform::kAttrReadOnly);
      InstallFileItem over, next;
      over.SourcePath = L"C:\\Pkg\\over.txt";
      over.TargetPath = L"C:\\Shared\\over.txt";
      // over asks for overwrite so the phase really tries to replace it; next is a new file that
      // shows whether the phase went on.
      over.OverwriteMode = 1;
      over.ErrorMode = errorMode;
      next.SourcePath = L"C:\\Pkg\\next.txt";
      next.TargetPath = L"C:\\Program Files\\App\\next.txt";
      s.InstallFileItems = {over, next};
      fault.inject(fresh.m.files);
      FilePhase p{s, fresh.services, fresh.notices, m};
      // Caught gives back the thrown numbered error, or one numbered 0 when nothing was thrown.
      NumberedError e = Caught([&] { p.InstallFiles(); });
      // Releases the held file so its content can be read.
      fresh.m.files.HoldOpen(L"C:\\Shared\\over.txt", false);
      EXPECT_EQ(fresh.m.files.Content(L"C:\\Shared\\over.txt"), "user's file");
      EXPECT_EQ(fresh.m.files.Attributes(L"C:\\Shared\\over.txt") & platform::kAttrReadOnly, platform::kAttrReadOnly);
      EXPECT_EQ(std::count(p.Result().InstalledFileList.begin(), p.Result().InstalledFileList.end(),
                           L"C:\\Shared\\over.txt"),
                0);
      // Error mode 1 ends the phase with the error, so next is never copied; with error mode 0 the
      // phase goes on and next arrives.
      if (errorMode == 1) {
        EXPECT_NE(e.number(), 0);
        EXPECT_FALSE(fresh.m.files.Exists(L"C:\\Program Files\\App\\next.txt"));
      } else {
        EXPECT_EQ(e.number(), 0) << e.description();
        EXPECT_EQ(fresh.m.files.Content(L"C:\\Program Files\\App\\next.txt"), "next");
      }
      // The in-use process check is logged only for the held file, and only under error mode 1.
      EXPECT_EQ(std::count(lines.begin(), lines.end(), L" - Call InUseProcess (32-bit)"),
                fault.inUse && errorMode == 1 ? 1 : 0);
    }
  }
}

// With no backup module the phase refuses to overwrite, throws kErrOperation and leaves the old
// file as it was.
TEST_F(FilePhaseTest, WithoutABackupModuleNoExistingFileIsReplaced) {
  machine.backups = nullptr;
  fs().AddFile(L"C:\\Pkg\\over.txt", "new");
  fs().AddFile(L"C:\\Shared\\over.txt", "old");
  Item(L"over.txt", L"C:\\Shared\\over.txt").OverwriteMode = 1;
  EXPECT_EQ(Caught([&] { Run(); }).number(), kErrOperation);
  EXPECT_EQ(fs().Content(L"C:\\Shared\\over.txt"), "old");
}

// Four bytes of free space and a disk-full copy error make the copy of the ten-byte file fail;
// neither a partial file nor a record of it may remain.
TEST_F(FilePhaseTest, NewFilesThatFailToCopyLeaveNoPartOfThemselves) {
  fs().AddFile(L"C:\\Pkg\\big.bin", "0123456789");
  Item(L"big.bin", L"C:\\Program Files\\App\\big.bin");
  fs().SetFreeSpace(4);
  fs().InjectError(FsOp::Copy, L"big.bin", 112);
  EXPECT_NE(Caught([&] { Run(); }).number(), 0);
  EXPECT_FALSE(fs().Exists(L"C:\\Program Files\\App\\big.bin"));
  EXPECT_TRUE(Installed().empty());
}

// NoUpgradeState 2 skips the first item. The second item's unknown folder is logged and passed
// over under error mode 0; the third, in the default error mode, throws kErrTargetFolder.
TEST_F(FilePhaseTest, ItemsSkippedOrFailedBeforeAnyCopy) {
  fs().AddFile(L"C:\\Pkg\\a.txt", "a");
  Item(L"a.txt", L"C:\\Program Files\\App\\a.txt").NoUpgradeState = 2;
  Item(L"a.txt", L"<FOLDERNOTFOUND>\\a.txt").ErrorMode = 0;
  Item(L"a.txt", L"<FOLDERNOTFOUND>\\b.txt");
  EXPECT_EQ(Caught([&] { Run(); }).number(), kErrTargetFolder);
  // a.txt never appears, so the first item was skipped, not merely left for later.
  EXPECT_FALSE(fs().Exists(L"C:\\Program Files\\App\\a.txt"));
  EXPECT_TRUE(Logged(L" - ERROR: The folder could not be located - NOT copied."));
}

// Without a call to Bitness the machine is 32-bit: the 64-bit system-folder item is skipped with a
// log line, and the 32-bit one goes to System32.
TEST_F(FilePhaseTest, SystemFoldersOn32BitWindows) {
  fs().AddFile(L"C:\\Pkg\\x64.txt", "64");
  fs().AddFile(L"C:\\Pkg\\x32.txt", "32");
  Item(L"x64.txt", L"<SYSTEMFOLDER64BIT>\\x64.txt");
  Item(L"x32.txt", L"<SYSTEMFOLDER32BIT>\\x32.txt");
  Run();
  EXPECT_TRUE(Logged(L" - This OS is only 32-bit and thus this file cannot go to the 64-bit system folder as it "
                     L"doesn't exist!"));
  EXPECT_FALSE(fs().Exists(L"C:\\Windows\\System32\\x64.txt"));
  EXPECT_EQ(fs().Content(L"C:\\Windows\\System32\\x32.txt"), "32");
  EXPECT_TRUE(Installed().empty());  // system files that are not components are not recorded
}

// On 64-bit Windows with a 32-bit process the phase switches file-system redirection per item and
// turns it back on at the end. The memory file system models the redirection: while it is on,
// System32 writes land in SysWOW64.
TEST_F(FilePhaseTest, SystemFoldersOn64BitWindowsSwitchTheRedirectionPerItem) {
  Bitness(MachineBitness::Windows64Process32);
  fs().AddFolder(kSysWow64);
  fs().AddFile(L"C:\\Pkg\\x64.txt", "64");
  fs().AddFile(L"C:\\Pkg\\x32.txt", "32");
  fs().AddFile(L"C:\\Pkg\\plain.txt", "p");
  for (bool install64 : {false, true}) {
    SCOPED_TRACE(install64);
    // INSTALLAS64BIT decides where a plain System32 target lands: plain0 in SysWOW64 for a 32-bit
    // install, plain1 in System32 for a 64-bit one.
    state.INSTALLAS64BIT = install64;
    state.InstallFileItems.clear();
    Item(L"x64.txt", L"<SYSTEMFOLDER64BIT>\\x64.txt").OverwriteMode = 1;
    Item(L"x32.txt", L"<SYSTEMFOLDER32BIT>\\x32.txt");
    Item(L"plain.txt", L"C:\\Windows\\System32\\plain" + std::to_wstring(install64) + L".txt");
    // A new phase per pass, so each pass sees its own state and items.
    FilePhase p{state, mm.services, mm.notices, machine};
    p.InstallFiles();
    EXPECT_FALSE(mm.m.system.RedirectionDisabled()) << "the redirection is on again after the phase";
    // The 32-bit process's own view: System32 of a 32-bit install is SysWOW64.
    const std::wstring plain = L"plain" + std::to_wstring(install64) + L".txt";
    auto children = fs().Children(install64 ? kSystem32 : kSysWow64);
    EXPECT_EQ(std::count(children.begin(), children.end(), plain), 1);
  }
  // Over both passes the 64-bit item reached only System32 and the 32-bit item only SysWOW64.
  EXPECT_EQ(fs().Children(kSystem32), (std::vector<std::wstring>{L"plain1.txt", L"x64.txt"}));
  EXPECT_EQ(fs().Children(kSysWow64), (std::vector<std::wstring>{L"plain0.txt", L"x32.txt"}));
  EXPECT_TRUE(Logged(L" - Turning off 64-bit filesystem redirection"));
  EXPECT_TRUE(Logged(L" - Turning on 64-bit filesystem redirection"));
  // These lines show the phase undoing the previous item's redirection change before the next
  // item, in both directions.
  EXPECT_TRUE(Logged(L" - Previously a file turned off 64-bit filesystem redirection so it must be re-enabled"));
  EXPECT_TRUE(Logged(L" - Previously a file turned on 64-bit filesystem redirection so it must be turned back off"));
}

// A component in the program folder is replaced only by a newer version: 1.5 over 1.4 replaces it,
// while 1.3 and 1.4 keep the old file. The replaced file is not recorded; fresh.dll is, tagged
// 32-bit and unregistered. No component service is given, and mode 0 inside the program folder
// needs none.
TEST_F(FilePhaseTest, ComponentsInTheProgramFolderAreReplacedOnlyByANewerVersion) {
  // Packs major into the high 16 bits of fileVersionMS and minor into the low 16, so 1.4 gives
  // 0x00010004.
  auto version = [](uint16_t major, uint16_t minor) {
    platform::FixedVersionInfo v;
    v.fileVersionMS = (uint32_t(major) << 16) | minor;
    return v;
  };
  for (const auto& [sourceMinor, replaced] : {std::pair{5, true}, std::pair{3, false}, std::pair{4, false}}) {
    SCOPED_TRACE(sourceMinor);
    MemoryStartupMachine fresh;
    FolderBackups b{fresh.files};
    FilePhaseParts m{&b, nullptr, nullptr, nullptr};
    fresh.m.files.AddFile(L"C:\\Pkg\\x.dll", "new dll");
    fresh.m.files.SetVersion(L"C:\\Pkg\\x.dll", version(1, static_cast<uint16_t>(sourceMinor)));
    fresh.m.files.AddFile(L"C:\\Pkg\\fresh.dll", "fresh");
    fresh.m.files.AddFile(L"C:\\Program Files\\App\\x.dll", "old dll");
    fresh.m.files.SetVersion(L"C:\\Program Files\\App\\x.dll", version(1, 4));
    InstallerState s = state;
    s.OriginalType = ProgramType::Patch;  // an existing file in the program folder stops any other install
    InstallFileItem x, added;
    x.SourcePath = L"C:\\Pkg\\x.dll";
    x.TargetPath = L"C:\\Program Files\\App\\x.dll";
    added.SourcePath = L"C:\\Pkg\\fresh.dll";
    added.TargetPath = L"C:\\Program Files\\App\\fresh.dll";
    s.InstallFileItems = {added, x};
    FilePhase p{s, fresh.services, fresh.notices, m};
    p.InstallFiles();
    EXPECT_EQ(fresh.m.files.Content(L"C:\\Program Files\\App\\x.dll"), replaced ? "new dll" : "old dll");
    EXPECT_EQ(p.Result().InstalledFileList,
              std::vector<std::wstring>{L"C:\\Program Files\\App\\fresh.dll<32BIT><NOREG>"});
  }
}

// Outside the program folder a mode-0 DLL needs counting and registration, and a fonts-folder
// target needs font installing; without component services both throw kErrOperation before their
// file is copied.
TEST_F(FilePhaseTest, WithoutComponentServicesComponentsAndFontsThatNeedThemFail) {
  fs().AddFile(L"C:\\Pkg\\x.dll", "dll");
  fs().AddFile(L"C:\\Pkg\\f.ttf", "font");
  Item(L"x.dll", L"C:\\Shared\\x.dll");
  EXPECT_EQ(Caught([&] { Run(); }).number(), kErrOperation);
  EXPECT_FALSE(fs().Exists(L"C:\\Shared\\x.dll"));
  // A new FilePhase for the font item, since the fixture's phase has already run.
  state.InstallFileItems.clear();
  Item(L"f.ttf", L"C:\\Windows\\Fonts\\f.ttf");
  FilePhase fonts{state, mm.services, mm.notices, machine};
  EXPECT_EQ(Caught([&] { fonts.InstallFiles(); }).number(), kErrOperation);
  EXPECT_FALSE(fs().Exists(L"C:\\Windows\\Fonts\\f.ttf"));
}

// ---- components, fonts and the uninstaller, with scripted services ----

// Records every call in one line each; results are scripted.
struct FakeComponents : ComponentServices {
  // Each call is logged as one line, such as register32 followed by the path, and answers with the
  // next scripted result.
  bool Register(const std::wstring& path, bool is64Bit) override {
    calls.push_back(L"register" + Bits(is64Bit) + L" " + path);
    return Next(registerResults);
  }
  bool Unregister(const std::wstring& path, bool is64Bit) override {
    calls.push_back(L"unregister" + Bits(is64Bit) + L" " + path);
    return Next(unregisterResults);
  }
  // Logs + for mode 0 and - otherwise, then found when the file existed before.
  int UpdateSharedDllCount(const std::wstring& path, bool is64Bit, int mode, bool existedBefore) override {
    calls.push_back(L"count" + Bits(is64Bit) + L" " + path + (mode == 0 ? L" +" : L" -") + (existedBefore ? L" found" : L""));
    return countResult;
  }
  // Every file reports a shared count of 1.
  std::optional<uint32_t> SharedDllCount(const std::wstring&, bool) override { return 1; }
  int InstallFont(const std::wstring& path, const std::wstring& fileName) override {
    calls.push_back(L"font " + path + L" " + fileName);
    return fontResult;
  }
  static std::wstring Bits(bool is64Bit) { return is64Bit ? L"64" : L"32"; }
  // Takes the front scripted result; an empty list answers true, so unscripted calls succeed.
  static bool Next(std::vector<bool>& results) {
    if (results.empty()) return true;
    bool result = results.front();
    results.erase(results.begin());
    return result;
  }
  std::vector<std::wstring> calls;
  std::vector<bool> registerResults, unregisterResults;  // true once used up
  // Counting reports written and fonts report 1 unless a test changes these.
  int countResult = kSharedCountWritten;
  int fontResult = 1;
};

// Same packing as the lambda above: 1.5 gives fileVersionMS 0x00010005.
platform::FixedVersionInfo Version(uint16_t major, uint16_t minor) {
  platform::FixedVersionInfo v;
  v.fileVersionMS = (uint32_t(major) << 16) | minor;
  return v;
}

// A machine of its own for each case of a table.
struct CaseMachine {
  // Wires the log as the fixture does; member order again lets backups and lines bind to members
  // built before them, and machine carries both backups and components.
  CaseMachine() { mm.runLog.target = &lines; }
  MemoryStartupMachine mm;
  FolderBackups backups{mm.files};
  FakeComponents components;
  std::vector<std::wstring> log;
  LinesRunLog lines{log};
  FilePhaseParts machine{&backups, &components, nullptr, nullptr};
  platform::MemoryFileSystem& fs() { return mm.m.files; }
};

class ComponentPhaseTest : public FilePhaseTest {
 protected:
  // The derived components member exists before this body runs, so it can be handed to machine
  // here.
  ComponentPhaseTest() { machine.components = &components; }
  // A file with the version 1.minor; minor < 0: no file.
  void AddVersioned(const std::wstring& path, const std::string& content, int minor) {
    // A negative minor adds no file, so rows can use -1 for "no existing file".
    if (minor < 0) return;
    fs().AddFile(path, content);
    fs().SetVersion(path, Version(1, static_cast<uint16_t>(minor)));
  }
  FakeComponents components;
};

// Source 1.4 against no file, an older (1.3), an equal (1.4) and a newer (1.5)
// one, in and outside the program folder, for the registration modes.
TEST_F(ComponentPhaseTest, TheComponentRulesInAndOutsideTheProgramFolder) {
  // shared lies outside the program folder and own inside it; each row gives the expected service
  // calls, the recorded entries with their bit and registration tags, and the content left at the
  // target.
  const std::wstring shared = L"C:\\Shared\\x.dll", own = L"C:\\Program Files\\App\\x.dll";
  const struct Case {
    const char* name;
    std::wstring target;
    int existingMinor;
    int registerMode;
    std::vector<std::wstring> calls;
    std::vector<std::wstring> installed;
    const char* content;
  } cases[] = {
      {"shared new", shared, -1, 0, {L"count32 " + shared + L" +", L"register32 " + shared},
       {shared + L"<32BIT><YESREG>"}, "new"},
      {"shared new, registernone", shared, -1, 1, {L"count32 " + shared + L" +"}, {shared + L"<32BIT><NOREG>"}, "new"},
      {"own new", own, -1, 0, {}, {own + L"<32BIT><NOREG>"}, "new"},
      {"own new, register32", own, -1, 2, {L"register32 " + own}, {own + L"<32BIT><YESREG>"}, "new"},
      {"own new, register64", own, -1, 3, {L"register64 " + own}, {own + L"<64BIT><YESREG>"}, "new"},
      {"shared equal", shared, 4, 0, {L"register32 " + shared, L"count32 " + shared + L" + found"},
       {shared + L"<32BIT><YESREG>"}, "old"},
      {"shared, source older", shared, 5, 0, {L"register32 " + shared, L"count32 " + shared + L" + found"},
       {shared + L"<32BIT><YESREG>"}, "old"},
      {"shared, source newer", shared, 3, 0,
       {L"unregister32 " + shared, L"count32 " + shared + L" + found", L"register32 " + shared},
       {shared + L"<32BIT><YESREG>"}, "new"},
      {"shared, source newer, registernone", shared, 3, 1, {L"count32 " + shared + L" + found"},
       {shared + L"<32BIT><NOREG>"}, "new"},
      {"own, source newer, register", own, 3, 4, {L"unregister32 " + own, L"register32 " + own}, {}, "new"},
      {"own equal", own, 4, 0, {}, {}, "old"},
  };
  // With the default state an equal or older existing file is not copied but is still registered
  // and counted as found outside the program folder; inside it an equal file gets no calls and a
  // replaced one is not recorded.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaseMachine fresh;
    fresh.fs().AddFile(L"C:\\Pkg\\x.dll", "new");
    fresh.fs().SetVersion(L"C:\\Pkg\\x.dll", Version(1, 4));
    // The existing target reads "old" and the source "new", so the content shows whether the copy
    // happened.
    if (c.existingMinor >= 0) {
      fresh.fs().AddFile(c.target, "old");
      fresh.fs().SetVersion(c.target, Version(1, static_cast<uint16_t>(c.existingMinor)));
    }
    InstallerState s = state;
    s.OriginalType = ProgramType::Patch;  // an existing file in the program folder stops any other install
    InstallFileItem item;
    item.SourcePath = L"C:\\Pkg\\x.dll";
    item.TargetPath = c.target;
    item.RegisterMode = c.registerMode;
    s.InstallFileItems = {item};
    FilePhase p{s, fresh.mm.services, fresh.mm.notices, fresh.machine};
    p.InstallFiles();
    // For a newer source the order is unregister the old file, count it, then register the new
    // one.
    EXPECT_EQ(fresh.components.calls, c.calls);
    EXPECT_EQ(p.Result().InstalledFileList, c.installed);
    EXPECT_EQ(fresh.fs().Content(c.target), c.content);
    EXPECT_EQ(fresh.backups.made, c.existingMinor == 3 ? 1 : 0) << "only a replaced file is backed up";
  }
}

// With ALWAYSREGISTER off an equal component is neither copied nor registered, only counted; the
// count reports failure, which is logged and keeps the file out of InstalledFileList.
TEST_F(ComponentPhaseTest, AlwaysRegisterOffKeepsAnEqualComponentAsItIsAndCountingFailuresAreNotRecorded) {
  AddVersioned(L"C:\\Pkg\\x.dll", "new", 4);
  AddVersioned(L"C:\\Shared\\x.dll", "old", 4);
  Item(L"x.dll", L"C:\\Shared\\x.dll");
  state.ALWAYSREGISTER = false;
  components.countResult = kSharedCountFailed;
  Run();
  EXPECT_EQ(components.calls, std::vector<std::wstring>{L"count32 C:\\Shared\\x.dll + found"});
  EXPECT_TRUE(Installed().empty());
  EXPECT_TRUE(Logged(L" - The file versions are the same so don't copy"));
  EXPECT_TRUE(Logged(L" - Failure in creating/modifying DLL reference counter"));
}

// A newer file that does not register where the old one did: the old one goes
// back from its backup, and when that does not register either the user hears of it.
TEST_F(ComponentPhaseTest, AFailedRegistrationPutsTheRegisteredOriginalBack) {
  // Each row: whether the original was registered, whether the restored one registers, the UI
  // mode, the content left at the end, and whether the corruption notice shows.
  const struct {
    const char* name;
    bool wasRegistered, restoredRegisters;
    UiMode mode;
    const char* content;
    bool notice;
  } cases[] = {
      {"restored and registered", true, true, UiMode::Normal, "old", false},
      {"restored, not registered", true, false, UiMode::Normal, "old", true},
      {"restored, not registered, silent", true, false, UiMode::Silent, "old", false},
      {"never registered", false, false, UiMode::Normal, "new", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CaseMachine fresh;
    // The unregister result says whether the old file was registered; the register results fail
    // the new file and then script the restored file.
    fresh.components.unregisterResults = {c.wasRegistered};
    fresh.components.registerResults = {false, c.restoredRegisters};
    fresh.fs().AddFile(L"C:\\Pkg\\x.dll", "new");
    fresh.fs().SetVersion(L"C:\\Pkg\\x.dll", Version(1, 5));
    fresh.fs().AddFile(L"C:\\Shared\\x.dll", "old", platform::kAttrReadOnly);
    fresh.fs().SetVersion(L"C:\\Shared\\x.dll", Version(1, 4));
    InstallerState s = state;
    s.uiMode = c.mode;
    InstallFileItem item;
    item.SourcePath = L"C:\\Pkg\\x.dll";
    item.TargetPath = L"C:\\Shared\\x.dll";
    s.InstallFileItems = {item};
    FilePhase p{s, fresh.mm.services, fresh.mm.notices, fresh.machine};
    p.InstallFiles();
    // A registered original comes back from its backup; one that was never registered leaves the
    // new file in place.
    EXPECT_EQ(fresh.fs().Content(L"C:\\Shared\\x.dll"), c.content);
    if (c.wasRegistered) {
      // The restored original has its read-only attribute again.
      EXPECT_EQ(fresh.fs().Attributes(L"C:\\Shared\\x.dll") & platform::kAttrReadOnly, platform::kAttrReadOnly);
    }
    std::vector<std::wstring> calls = {L"unregister32 C:\\Shared\\x.dll", L"count32 C:\\Shared\\x.dll + found",
                                       L"register32 C:\\Shared\\x.dll"};
    if (c.wasRegistered) calls.push_back(L"register32 C:\\Shared\\x.dll");  // the restored file
    EXPECT_EQ(fresh.components.calls, calls);
    const std::vector<std::wstring> notice = {
        L"notice: ERROR: A serious problem occurred!  The file: C:\\Shared\\x.dll may be corrupted! Installation will "
        L"now continue!"};
    // The notice appears only when the restored file also fails to register and the run is not
    // silent.
    EXPECT_EQ(fresh.mm.notices.shown, c.notice ? notice : std::vector<std::wstring>{});
    const auto& lines = fresh.log;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), L" - Try to register the restored file"), c.wasRegistered ? 1 : 0);
  }
}

// With a 32-bit process on 64-bit Windows, 32-bit components are counted and recorded at their
// SysWOW64 path but registered through the System32 path the process sees; 64-bit ones use
// System32 throughout.
TEST_F(ComponentPhaseTest, SystemFolderComponentsAreCountedWhereTheyPhysicallyLie) {
  Bitness(MachineBitness::Windows64Process32);
  state.SystemFolder32 = kSysWow64;
  fs().AddFolder(kSysWow64);
  fs().AddFile(L"C:\\Pkg\\s32.dll", "32");
  fs().AddFile(L"C:\\Pkg\\s64.dll", "64");
  fs().AddFile(L"C:\\Pkg\\quiet.ocx", "q");
  AddVersioned(L"C:\\Pkg\\same.dll", "new", 4);
  AddVersioned(L"C:\\Windows\\SysWOW64\\same.dll", "old", 4);
  Item(L"s32.dll", L"<SYSTEMFOLDER32BIT>\\s32.dll");
  Item(L"s64.dll", L"<SYSTEMFOLDER64BIT>\\s64.dll");
  // Register mode 1 in the system folder: counted, not registered.
  Item(L"quiet.ocx", L"C:\\Windows\\System32\\quiet.ocx").RegisterMode = 1;
  // same.dll already lies in SysWOW64 with an equal version, so it is registered and counted as
  // found but not copied.
  Item(L"same.dll", L"C:\\Windows\\System32\\same.dll");
  Run();
  EXPECT_EQ(fs().Content(L"C:\\Windows\\SysWOW64\\s32.dll"), "32");
  EXPECT_EQ(fs().Content(L"C:\\Windows\\System32\\s64.dll"), "64");
  EXPECT_EQ(fs().Content(L"C:\\Windows\\SysWOW64\\same.dll"), "old");
  EXPECT_EQ(components.calls, (std::vector<std::wstring>{
                                  L"count32 C:\\Windows\\SysWOW64\\s32.dll +",
                                  L"register32 C:\\Windows\\System32\\s32.dll",
                                  L"count64 C:\\Windows\\System32\\s64.dll +",
                                  L"register64 C:\\Windows\\System32\\s64.dll",
                                  L"count32 C:\\Windows\\SysWOW64\\quiet.ocx +",
                                  L"register32 C:\\Windows\\System32\\same.dll",
                                  L"count32 C:\\Windows\\SysWOW64\\same.dll + found",
                              }));
  EXPECT_EQ(Installed(), (std::vector<std::wstring>{
                             L"C:\\Windows\\SysWOW64\\s32.dll<32BIT><YESREG>",
                             L"C:\\Windows\\System32\\s64.dll<64BIT><YESREG>",
                             L"C:\\Windows\\SysWOW64\\quiet.ocx<32BIT><NOREG>",
                             L"C:\\Windows\\SysWOW64\\same.dll<32BIT><YESREG>",
                         }));
}

// A wildcard item treats each DLL it expands to as a component, counted and registered, while
// other files are recorded without tags.
TEST_F(ComponentPhaseTest, WildcardItemsTreatTheirDllsAsComponents) {
  fs().AddFile(L"C:\\Pkg\\lib\\a.dll", "a");
  fs().AddFile(L"C:\\Pkg\\lib\\b.txt", "b");
  Item(L"lib\\*.*", L"C:\\Shared\\lib\\*.*");
  Run();
  EXPECT_EQ(components.calls, (std::vector<std::wstring>{L"count32 C:\\Shared\\lib\\a.dll +",
                                                         L"register32 C:\\Shared\\lib\\a.dll"}));
  EXPECT_EQ(Installed(), (std::vector<std::wstring>{L"C:\\Shared\\lib\\a.dll<32BIT><YESREG>", L"C:\\Shared\\lib\\b.txt"}));
  EXPECT_TRUE(Logged(L" - Copy file: C:\\Pkg\\lib\\a.dll to C:\\Shared\\lib\\a.dll (DLL/OCX file)"));
}

// Each font is copied, then InstallFont gets its full path and file name; the result picks the log
// line, with shorter wording for a wildcard item. kFontAlreadyInstalled logs the same note for
// both.
TEST_F(ComponentPhaseTest, FontsAreInstalledAfterTheirCopy) {
  const struct {
    int result;
    const wchar_t* line;
    const wchar_t* wildcardLine;
  } cases[] = {
      {1, L" - Font was seemingly successfully added/registered.", L" - Font was seemingly successfully added."},
      {kFontAlreadyInstalled,
       L" - Note: Font was already seemingly installed in the system font table, so install was not attempted.",
       L" - Note: Font was already seemingly installed in the system font table, so install was not attempted."},
      {0, L" - Warning: Font was seemingly NOT added/registered.", L" - Warning: Font was seemingly NOT added."},
  };
  fs().AddFile(L"C:\\Pkg\\f.ttf", "font");
  fs().AddFile(L"C:\\Pkg\\more\\g.otf", "font");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    // Fonts from the previous row are deleted so every row copies them afresh.
    fs().Delete(L"C:\\Windows\\Fonts\\f.ttf");
    fs().Delete(L"C:\\Windows\\Fonts\\g.otf");
    components.calls.clear();
    components.fontResult = c.result;
    log.clear();
    state.InstallFileItems.clear();
    Item(L"f.ttf", L"C:\\Windows\\Fonts\\f.ttf");
    Item(L"more\\*.otf", L"C:\\Windows\\Fonts\\*.otf");
    FilePhase p{state, mm.services, mm.notices, machine};
    p.InstallFiles();
    EXPECT_EQ(fs().Content(L"C:\\Windows\\Fonts\\f.ttf"), "font");
    EXPECT_EQ(components.calls, (std::vector<std::wstring>{L"font C:\\Windows\\Fonts\\f.ttf f.ttf",
                                                           L"font C:\\Windows\\Fonts\\g.otf g.otf"}));
    EXPECT_TRUE(Logged(c.line));
    EXPECT_TRUE(Logged(c.wildcardLine));
    EXPECT_TRUE(Logged(L" - Fonts folder detected for the target and the font(s) will be installed using the "
                       L"Admin-mode processing."));
  }
}

// ---- the uninstaller's own item ----

class UninstallerItemTest : public ComponentPhaseTest {
 protected:
  // With UninstallerItemIndex at 1 the single queued item is handled as the uninstaller; its
  // source lies in the temp folder, so the package path Item builds is replaced at once.
  UninstallerItemTest() {
    state.UninstallerItemIndex = 1;
    AddVersioned(kSource, "new uninstaller", 4);
    Item(L"x", kTarget).SourcePath = kSource;
  }
  static constexpr const wchar_t* kSource = L"C:\\Temp\\S-Uninstall-app.exe";
  static constexpr const wchar_t* kTarget = L"C:\\Program Files\\App\\Uninstall-app.exe";
};

// The uninstaller is copied only when absent or older than the source; an equal or newer one
// stays. Every row deletes the temporary source and records nothing, and a read-only existing
// target does not prevent the copy.
TEST_F(UninstallerItemTest, IsWrittenOnlyOverAnOlderOneAndNeverRecorded) {
  const struct {
    int existingMinor;
    const char* content;
    const wchar_t* line;
  } cases[] = {
      {-1, "new uninstaller", L" - Uninstall file does not already exist"},
      {3, "new uninstaller", L" - The source Uninstall file is a greater version than the already existing one"},
      {4, "old uninstaller", L" - They are the same versions - don't copy this file"},
      {5, "old uninstaller", L" - The source is older than the already existing file - don't copy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.existingMinor);
    // Resets the target, attributes cleared and then deleted, so each row starts from its own
    // existing file.
    fs().SetAttributes(kTarget, 0), fs().Delete(kTarget);
    // The source is added again because the previous row's run removed it.
    AddVersioned(kSource, "new uninstaller", 4);
    AddVersioned(kTarget, "old uninstaller", c.existingMinor);
    if (c.existingMinor >= 0) fs().SetAttributes(kTarget, platform::kAttrReadOnly);
    log.clear();
    FilePhase p{state, mm.services, mm.notices, machine};
    p.InstallFiles();  // the uninstaller in the program folder does not stop the install
    EXPECT_EQ(fs().Content(kTarget), c.content);
    EXPECT_TRUE(p.Result().InstalledFileList.empty());
    EXPECT_FALSE(fs().Exists(kSource)) << "the temporary copy goes";
    EXPECT_TRUE(Logged(c.line));
    EXPECT_TRUE(Logged(L" - Uninstall file processed successfully"));
  }
}

// When the uninstaller cannot be copied the phase raises a fatal condition with exit code 28: the
// full text is the short text plus a closing sentence, the short text is logged, and neither
// target nor temporary source remains.
TEST_F(UninstallerItemTest, ThatCannotBeWrittenEndsSetupWithExitCode28) {
  fs().InjectError(FsOp::Copy, L"S-Uninstall", 5, 5);
  fs().InjectError(FsOp::Open, L"S-Uninstall", 5, 5);
  std::optional<FatalCondition> fatal = FatalOf([&] { Run(); });
  ASSERT_TRUE(fatal);
  EXPECT_EQ(fatal->exitCode, 28);
  const std::wstring text =
      L"ERROR: The uninstaller could not be located to be written for the install. The install cannot continue. This "
      L"is potentially a sign that some security software has incorrectly blocked the uninstaller - you may wish to "
      L"try disabling any such software and then trying to install again.";
  EXPECT_EQ(fatal->text, text + L" When you click OK, Setup will end.");
  EXPECT_EQ(fatal->shortText, text);
  EXPECT_TRUE(Logged(L" - " + text));
  EXPECT_FALSE(fs().Exists(kTarget));
  EXPECT_FALSE(fs().Exists(kSource));
}

// ---- progress, patch attributes and the end of the phase ----

TEST_F(ComponentPhaseTest, ElevenProgressPointsWhateverTheNumberOfItems) {
  // machine.advance is the progress callback: with SHOWPROGRESSBAR set the phase calls it 11 times
  // for 1, 11 or 25 items alike, and not at all when the flag is off.
  int points = 0;
  machine.advance = [&] { ++points; };
  fs().AddFile(L"C:\\Pkg\\a.txt", "a");
  for (int count : {1, 11, 25}) {
    for (bool shown : {true, false}) {
      state.InstallFileItems.clear();
      // Each target name carries the count and the flag, so no target exists from an earlier pass.
      for (int i = 0; i < count; ++i) Item(L"a.txt", L"C:\\Shared\\" + std::to_wstring(count) + L"\\" + std::to_wstring(i) + std::to_wstring(shown) + L".txt");
      state.SHOWPROGRESSBAR = shown;
      points = 0;
      FilePhase p{state, mm.services, mm.notices, machine};
      p.InstallFiles();
      EXPECT_EQ(points, shown ? 11 : 0) << count;
    }
  }
  // Two items leave nine points: the folders of a wildcard item take them as they come.
  std::vector<int> pointsAtCopy;
  fs().AddFile(L"C:\\Pkg\\tree\\one\\x.txt", "x");
  fs().AddFile(L"C:\\Pkg\\tree\\two\\y.txt", "y");
  state.SHOWPROGRESSBAR = true;
  state.InstallFileItems.clear();
  Item(L"a.txt", L"C:\\Shared\\spread\\a.txt");
  Item(L"tree\\*.*<RECURSIVE>", L"C:\\Shared\\spread\\tree\\*.*");
  points = 0;
  machine.advance = [&] { ++points; };
  // Notes the point count at each copy line; it keeps a reference, so it reads the count at that
  // moment.
  struct PointsAtCopy final : RunLog {
    PointsAtCopy(const int& points, std::vector<int>& at) : points(points), at(at) {}
    void Line(const std::wstring& line) override {
      if (line.rfind(L" - Copy file: ", 0) == 0) at.push_back(points);
    }
    const int& points;
    std::vector<int>& at;
  } copyLog{points, pointsAtCopy};
  // The log goes to this recorder only for this run and is set back to lines afterwards.
  mm.runLog.target = &copyLog;
  FilePhase spread{state, mm.services, mm.notices, machine};
  spread.InstallFiles();
  mm.runLog.target = &lines;
  ASSERT_EQ(pointsAtCopy.size(), 2u);
  EXPECT_GT(pointsAtCopy[0], 2) << "past the two item points, the file's folder has its point";
  EXPECT_EQ(pointsAtCopy[1], pointsAtCopy[0] + 1) << "one point per folder";
  EXPECT_EQ(points, 11);
}

// Records each CloseIndexes argument: true after a normal end, false after a failure.
struct RecordingBackups : FolderBackups {
  using FolderBackups::FolderBackups;
  void CloseIndexes(bool normalEnd) override { closed.push_back(normalEnd); }
  std::vector<bool> closed;
};

// In a patch install the replaced file keeps its original attributes, read-only and hidden,
// together 3, although the item asks for 0; the indexes are closed once with true.
TEST_F(ComponentPhaseTest, PatchInstallsGiveTheReplacedFilesAttributesAndTheIndexesAreClosed) {
  RecordingBackups recording{mm.files};
  machine.backups = &recording;
  state.OriginalType = ProgramType::Patch;
  fs().AddFile(L"C:\\Pkg\\a.txt", "patched");
  fs().AddFile(L"C:\\Program Files\\App\\a.txt", "original", platform::kAttrReadOnly | platform::kAttrHidden);
  Item(L"a.txt", L"C:\\Program Files\\App\\a.txt").Attributes = 0;
  Run();
  EXPECT_EQ(fs().Content(L"C:\\Program Files\\App\\a.txt"), "patched");
  EXPECT_EQ(fs().Attributes(L"C:\\Program Files\\App\\a.txt") & 3u, 3u);
  EXPECT_TRUE(Logged(L" - File attributes to set: 3"));
  EXPECT_TRUE(Logged(L" - Attributes set"));
  EXPECT_EQ(recording.closed, std::vector<bool>{true});
}

// A phase that throws still closes the indexes, passing false so the rollback can use them.
TEST_F(ComponentPhaseTest, AFailedPhaseClosesTheIndexesForTheRollback) {
  RecordingBackups recording{mm.files};
  machine.backups = &recording;
  fs().AddFile(L"C:\\Pkg\\a.txt", "a");
  Item(L"a.txt", L"<FOLDERNOTFOUND>\\a.txt");
  EXPECT_EQ(Caught([&] { Run(); }).number(), kErrTargetFolder);
  EXPECT_EQ(recording.closed, std::vector<bool>{false});
}

}  // namespace
}  // namespace tovak
