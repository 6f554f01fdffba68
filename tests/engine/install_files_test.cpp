#include "engine/install_files.h"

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
  for (const VersionCase& c : cases) {
    VersionComparison r = CompareVersions(c.source, c.target);
    EXPECT_EQ(r.order, c.order) << c.source << L" against " << c.target;
    EXPECT_EQ(r.sourceNumber, c.sourceNumber) << c.source;
    EXPECT_EQ(r.targetNumber, c.targetNumber) << c.target;
  }
}

TEST(FileInstallRules, ExistingFilesAndRegistration) {
  EXPECT_EQ(DecidePlainFile(false, 0, false), PlainFileAction::Copy);
  EXPECT_EQ(DecidePlainFile(true, 0, false), PlainFileAction::Keep);
  EXPECT_EQ(DecidePlainFile(true, 1, false), PlainFileAction::Overwrite);
  EXPECT_EQ(DecidePlainFile(true, 0, true), PlainFileAction::Overwrite);
  const bool inProgram[5] = {false, false, true, true, true}, elsewhere[5] = {true, false, true, true, true};
  for (int mode = 0; mode <= 4; ++mode) {
    EXPECT_EQ(WantsRegistration(true, mode), inProgram[mode]) << mode;
    EXPECT_EQ(WantsRegistration(false, mode), elsewhere[mode]) << mode;
  }
  EXPECT_TRUE(IsInFolder(L"c:\\program files\\app\\x.txt", L"C:\\Program Files\\App"));
  EXPECT_FALSE(IsInFolder(L"C:\\Program Files\\App2\\x.txt", L"C:\\Program Files\\App"));
  EXPECT_TRUE(IsComponentPath(L"C:\\a\\B.Ocx"));
}

TEST(FileMoveMode, FollowsAllowInstallFileMovesOnlyFromATemporaryCopy) {
  InstallerState state;
  state.ALLOWINSTALLFILEMOVES = 1;
  EXPECT_EQ(DecideFileMoveMode(state).threshold, 0);  // not running from temp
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
constexpr wchar_t kProgram[] = L"C:\\Program Files\\App";
constexpr wchar_t kShared[] = L"C:\\Shared";
constexpr wchar_t kSystem32[] = L"C:\\Windows\\System32";
constexpr wchar_t kSysWow64[] = L"C:\\Windows\\SysWOW64";

// Backups as the backup module will keep them: a copy below the program folder.
struct FolderBackups : FileBackups {
  explicit FolderBackups(UnicodeFile& files) : files(files) {}
  std::wstring BackupOverwrittenFile(const std::wstring& path) override { return Keep(path); }
  std::wstring BackupSystemFile(const std::wstring& path, bool) override { return Keep(path); }
  std::wstring Keep(const std::wstring& path) {
    std::wstring folder = std::wstring(kProgram) + L"\\OverwriteFileBackups\\1";
    files.CreateFolderPath(folder, false, 0, false);
    std::wstring backup = folder + L"\\" + SplitFolderAndName(path).name + std::to_wstring(++made);
    if (!files.CopyFileLong(path, backup, false)) throw MakeError(kErrPathFileAccess, L"backup");
    return backup;
  }
  UnicodeFile& files;
  int made = 0;
};

class FilePhaseTest : public ::testing::Test {
 protected:
  FilePhaseTest() {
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
  void Bitness(MachineBitness bitness) {
    mm.m.system.SetBitness(bitness);
    mm.os.Detect();
  }
  InstallFileItem& Item(const std::wstring& source, const std::wstring& target) {
    InstallFileItem item;
    item.SourcePath = std::wstring(kPackage) + L"\\" + source;
    item.TargetPath = target;
    state.InstallFileItems.push_back(item);
    return state.InstallFileItems.back();
  }
  FilePhase& Run() {
    phase.InstallFiles();
    return phase;
  }
  bool Logged(const std::wstring& line) const { return std::count(log.begin(), log.end(), line) > 0; }
  const std::vector<std::wstring>& Installed() const { return phase.Result().InstalledFileList; }

  MemoryStartupMachine mm;
  Win64Redirection redirection{mm.m.system};
  FolderBackups backups{mm.files};
  std::vector<std::wstring> log;
  FilePhaseMachine machine{mm.files, mm.os, redirection, mm.notices,
                           [this](const std::wstring& line) { log.push_back(line); }, &backups};
  InstallerState state;
  FilePhase phase{state, machine};
};

TEST_F(FilePhaseTest, CopiesFilesCreatingAndRecordingTheirFolders) {
  fs().AddFile(L"C:\\Pkg\\app.exe", "program");
  fs().AddFile(L"C:\\Pkg\\readme.txt", "read me");
  Item(L"app.exe", L"C:\\Program Files\\App\\app.exe");
  Item(L"readme.txt", L"C:\\Program Files\\App\\doc\\en\\readme.txt").Attributes = 1 + 2;
  Run();
  EXPECT_EQ(fs().Content(L"C:\\Program Files\\App\\app.exe"), "program");
  EXPECT_EQ(fs().Content(L"C:\\Program Files\\App\\doc\\en\\readme.txt"), "read me");
  EXPECT_EQ(fs().Attributes(L"C:\\Program Files\\App\\doc\\en\\readme.txt") & 3u, 3u);
  EXPECT_EQ(Installed(), (std::vector<std::wstring>{L"C:\\Program Files\\App\\app.exe",
                                                    L"C:\\Program Files\\App\\doc\\en\\readme.txt"}));
  EXPECT_EQ(phase.Result().CreatedFolderList,
            (std::vector<std::wstring>{kProgram, L"C:\\Program Files\\App\\doc", L"C:\\Program Files\\App\\doc\\en"}));
  EXPECT_TRUE(Logged(L" - Processing file (ERROR MODE 1): C:\\Program Files\\App\\app.exe"));
  EXPECT_TRUE(Logged(L" - Creating target folder: C:\\Program Files\\App\\doc\\en"));
  EXPECT_TRUE(Logged(L" - File copied successfully"));
  EXPECT_FALSE(phase.Result().ChooseOtherFolder);
}

TEST_F(FilePhaseTest, WildcardItemsCopyTheMatchingFilesOfOneFolderOrTheWholeTree) {
  fs().AddFile(L"C:\\Pkg\\docs\\a.txt", "a");
  fs().AddFile(L"C:\\Pkg\\docs\\b.log", "b");
  fs().AddFile(L"C:\\Pkg\\tree\\top.dat", "t");
  fs().AddFile(L"C:\\Pkg\\tree\\sub\\deep.dat", "d");
  fs().AddFolder(L"C:\\Pkg\\tree\\empty\\inner");
  Item(L"docs\\*.txt", L"C:\\Program Files\\App\\docs\\*.txt");
  Item(L"tree\\*.*<RECURSIVE>", L"C:\\Program Files\\App\\data\\*.*");
  Run();
  EXPECT_EQ(fs().Content(L"C:\\Program Files\\App\\docs\\a.txt"), "a");
  EXPECT_FALSE(fs().Exists(L"C:\\Program Files\\App\\docs\\b.log"));
  EXPECT_EQ(fs().Content(L"C:\\Program Files\\App\\data\\top.dat"), "t");
  EXPECT_EQ(fs().Content(L"C:\\Program Files\\App\\data\\sub\\deep.dat"), "d");
  EXPECT_TRUE(fs().IsFolder(L"C:\\Program Files\\App\\data\\empty\\inner"));
  const auto& created = phase.Result().CreatedFolderList;
  for (const wchar_t* folder : {L"C:\\Program Files\\App\\data\\empty", L"C:\\Program Files\\App\\data\\empty\\inner"})
    EXPECT_EQ(std::count(created.begin(), created.end(), folder), 1) << folder;
  EXPECT_EQ(Installed().size(), 3u);
  EXPECT_TRUE(Logged(L" - Multiple files detected to be copied (non-recursive)"));
  EXPECT_TRUE(Logged(L" - Multiple files detected to be copied RECURSIVELY"));
  EXPECT_EQ(state.InstallFileItems[0].TargetPath, L"C:\\Program Files\\App\\docs\\*.txt");
}

TEST_F(FilePhaseTest, FilesAlreadyInTheProgramFolderStopBeforeAnythingIsCopied) {
  for (bool wildcard : {false, true}) {
    for (UiMode mode : {UiMode::Normal, UiMode::Silent}) {
      SCOPED_TRACE(std::to_wstring(wildcard) + L" " + std::to_wstring(int(mode)));
      MemoryStartupMachine fresh;
      InstallerState s = state;
      s.uiMode = mode;
      s.InstallFileItems.clear();
      FolderBackups b{fresh.files};
      Win64Redirection r{fresh.m.system};
      FilePhaseMachine m{fresh.files, fresh.os, r, fresh.notices, nullptr, &b};
      fresh.m.files.AddFolder(L"C:\\Temp");
      fresh.m.files.AddFile(L"C:\\Pkg\\new.txt", "new");
      fresh.m.files.AddFile(L"C:\\Pkg\\lib\\old.txt", "package copy");
      fresh.m.files.AddFile(L"C:\\Program Files\\App\\lib\\old.txt", "user's copy");
      InstallFileItem first, second;
      first.SourcePath = L"C:\\Pkg\\new.txt";
      first.TargetPath = L"C:\\Program Files\\App\\new.txt";
      second.SourcePath = wildcard ? L"C:\\Pkg\\lib\\*.*" : L"C:\\Pkg\\lib\\old.txt";
      second.TargetPath = wildcard ? L"C:\\Program Files\\App\\lib\\*.*" : L"C:\\Program Files\\App\\lib\\old.txt";
      s.InstallFileItems = {first, second};
      FilePhase p{s, m};
      p.InstallFiles();
      EXPECT_TRUE(p.Result().ChooseOtherFolder);
      EXPECT_EQ(s.ExitCode, 35);
      EXPECT_FALSE(fresh.m.files.Exists(L"C:\\Program Files\\App\\new.txt"));
      EXPECT_EQ(fresh.m.files.Content(L"C:\\Program Files\\App\\lib\\old.txt"), "user's copy");
      if (mode == UiMode::Silent) {
        EXPECT_TRUE(fresh.notices.shown.empty());
        int cp = 0;
        bool bom = false;
        std::wstring written = fresh.files.GetContents(L"C:\\Temp\\tovakreturnerror.dat", cp, -1, bom);
        EXPECT_EQ(written.find(kFilesExistReturnError), 0u) << written;
      } else {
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
  struct Fault {
    const char* name;
    std::function<void(platform::MemoryFileSystem&)> inject;
    bool inUse;
  };
  const Fault faults[] = {
      {"access denied on delete", [](auto& f) { f.InjectError(FsOp::Delete, L"Shared\\over", 5, 5); }, false},
      {"disk full while copying",
       [](auto& f) {
         f.InjectError(FsOp::Copy, L"Pkg\\over", 112, 5);
         f.InjectError(FsOp::Open, L"Pkg\\over", 112, 5);
       },
       false},
      {"short backup copy", [](auto& f) { f.ShortenNextCopy(3); }, false},
      {"held by another process", [](auto& f) { f.HoldOpen(L"C:\\Shared\\over.txt"); }, true},
      {"no backup possible", [](auto& f) { f.InjectError(FsOp::Copy, L"Shared\\over", 5, 5); }, false},
  };
  for (const Fault& fault : faults) {
    for (int errorMode : {1, 0}) {
      SCOPED_TRACE(std::string(fault.name) + " error mode " + std::to_string(errorMode));
      MemoryStartupMachine fresh;
      InstallerState s = state;
      s.InstallFileItems.clear();
      FolderBackups b{fresh.files};
      Win64Redirection r{fresh.m.system};
      std::vector<std::wstring> lines;
      FilePhaseMachine m{fresh.files, fresh.os, r, fresh.notices, [&](const std::wstring& l) { lines.push_back(l); }, &b};
      fresh.m.files.AddFile(L"C:\\Pkg\\over.txt", "new version");
      fresh.m.files.AddFile(L"C:\\Pkg\\next.txt", "next");
      fresh.m.files.AddFile(L"C:\\Shared\\over.txt", "user's file", platform::kAttrReadOnly);
      InstallFileItem over, next;
      over.SourcePath = L"C:\\Pkg\\over.txt";
      over.TargetPath = L"C:\\Shared\\over.txt";
      over.OverwriteMode = 1;
      over.ErrorMode = errorMode;
      next.SourcePath = L"C:\\Pkg\\next.txt";
      next.TargetPath = L"C:\\Program Files\\App\\next.txt";
      s.InstallFileItems = {over, next};
      fault.inject(fresh.m.files);
      FilePhase p{s, m};
      NumberedError e = Caught([&] { p.InstallFiles(); });
      fresh.m.files.HoldOpen(L"C:\\Shared\\over.txt", false);
      EXPECT_EQ(fresh.m.files.Content(L"C:\\Shared\\over.txt"), "user's file");
      EXPECT_EQ(fresh.m.files.Attributes(L"C:\\Shared\\over.txt") & platform::kAttrReadOnly, platform::kAttrReadOnly);
      EXPECT_EQ(std::count(p.Result().InstalledFileList.begin(), p.Result().InstalledFileList.end(),
                           L"C:\\Shared\\over.txt"),
                0);
      if (errorMode == 1) {
        EXPECT_NE(e.number(), 0);
        EXPECT_FALSE(fresh.m.files.Exists(L"C:\\Program Files\\App\\next.txt"));
      } else {
        EXPECT_EQ(e.number(), 0) << e.description();
        EXPECT_EQ(fresh.m.files.Content(L"C:\\Program Files\\App\\next.txt"), "next");
      }
      EXPECT_EQ(std::count(lines.begin(), lines.end(), L" - Call InUseProcess (32-bit)"),
                fault.inUse && errorMode == 1 ? 1 : 0);
    }
  }
}

TEST_F(FilePhaseTest, WithoutABackupModuleNoExistingFileIsReplaced) {
  machine.backups = nullptr;
  fs().AddFile(L"C:\\Pkg\\over.txt", "new");
  fs().AddFile(L"C:\\Shared\\over.txt", "old");
  Item(L"over.txt", L"C:\\Shared\\over.txt").OverwriteMode = 1;
  EXPECT_EQ(Caught([&] { Run(); }).number(), kErrOperation);
  EXPECT_EQ(fs().Content(L"C:\\Shared\\over.txt"), "old");
}

TEST_F(FilePhaseTest, NewFilesThatFailToCopyLeaveNoPartOfThemselves) {
  fs().AddFile(L"C:\\Pkg\\big.bin", "0123456789");
  Item(L"big.bin", L"C:\\Program Files\\App\\big.bin");
  fs().SetFreeSpace(4);
  fs().InjectError(FsOp::Copy, L"big.bin", 112);
  EXPECT_NE(Caught([&] { Run(); }).number(), 0);
  EXPECT_FALSE(fs().Exists(L"C:\\Program Files\\App\\big.bin"));
  EXPECT_TRUE(Installed().empty());
}

TEST_F(FilePhaseTest, ItemsSkippedOrFailedBeforeAnyCopy) {
  fs().AddFile(L"C:\\Pkg\\a.txt", "a");
  Item(L"a.txt", L"C:\\Program Files\\App\\a.txt").NoUpgradeState = 2;
  Item(L"a.txt", L"<FOLDERNOTFOUND>\\a.txt").ErrorMode = 0;
  Item(L"a.txt", L"<FOLDERNOTFOUND>\\b.txt");
  EXPECT_EQ(Caught([&] { Run(); }).number(), kErrTargetFolder);
  EXPECT_FALSE(fs().Exists(L"C:\\Program Files\\App\\a.txt"));
  EXPECT_TRUE(Logged(L" - ERROR: The folder could not be located - NOT copied."));
}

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

TEST_F(FilePhaseTest, SystemFoldersOn64BitWindowsSwitchTheRedirectionPerItem) {
  Bitness(MachineBitness::Windows64Process32);
  fs().AddFolder(kSysWow64);
  fs().AddFile(L"C:\\Pkg\\x64.txt", "64");
  fs().AddFile(L"C:\\Pkg\\x32.txt", "32");
  fs().AddFile(L"C:\\Pkg\\plain.txt", "p");
  for (bool install64 : {false, true}) {
    SCOPED_TRACE(install64);
    state.INSTALLAS64BIT = install64;
    state.InstallFileItems.clear();
    Item(L"x64.txt", L"<SYSTEMFOLDER64BIT>\\x64.txt").OverwriteMode = 1;
    Item(L"x32.txt", L"<SYSTEMFOLDER32BIT>\\x32.txt");
    Item(L"plain.txt", L"C:\\Windows\\System32\\plain" + std::to_wstring(install64) + L".txt");
    FilePhase p{state, machine};
    p.InstallFiles();
    EXPECT_FALSE(mm.m.system.RedirectionDisabled()) << "the redirection is on again after the phase";
    // The 32-bit process's own view: System32 of a 32-bit install is SysWOW64.
    const std::wstring plain = L"plain" + std::to_wstring(install64) + L".txt";
    auto children = fs().Children(install64 ? kSystem32 : kSysWow64);
    EXPECT_EQ(std::count(children.begin(), children.end(), plain), 1);
  }
  EXPECT_EQ(fs().Children(kSystem32), (std::vector<std::wstring>{L"plain1.txt", L"x64.txt"}));
  EXPECT_EQ(fs().Children(kSysWow64), (std::vector<std::wstring>{L"plain0.txt", L"x32.txt"}));
  EXPECT_TRUE(Logged(L" - Turning off 64-bit filesystem redirection"));
  EXPECT_TRUE(Logged(L" - Turning on 64-bit filesystem redirection"));
  EXPECT_TRUE(Logged(L" - Previously a file turned off 64-bit filesystem redirection so it must be re-enabled"));
  EXPECT_TRUE(Logged(L" - Previously a file turned on 64-bit filesystem redirection so it must be turned back off"));
}

TEST_F(FilePhaseTest, ComponentsInTheProgramFolderAreReplacedOnlyByANewerVersion) {
  auto version = [](uint16_t major, uint16_t minor) {
    platform::FixedVersionInfo v;
    v.fileVersionMS = (uint32_t(major) << 16) | minor;
    return v;
  };
  for (const auto& [sourceMinor, replaced] : {std::pair{5, true}, std::pair{3, false}, std::pair{4, false}}) {
    SCOPED_TRACE(sourceMinor);
    MemoryStartupMachine fresh;
    FolderBackups b{fresh.files};
    Win64Redirection r{fresh.m.system};
    FilePhaseMachine m{fresh.files, fresh.os, r, fresh.notices, nullptr, &b};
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
    FilePhase p{s, m};
    p.InstallFiles();
    EXPECT_EQ(fresh.m.files.Content(L"C:\\Program Files\\App\\x.dll"), replaced ? "new dll" : "old dll");
    EXPECT_EQ(p.Result().InstalledFileList,
              std::vector<std::wstring>{L"C:\\Program Files\\App\\fresh.dll<32BIT><NOREG>"});
  }
}

TEST_F(FilePhaseTest, ComponentsThatNeedRegistrationOrCountingAreRefusedForNow) {
  fs().AddFile(L"C:\\Pkg\\x.dll", "dll");
  Item(L"x.dll", L"C:\\Shared\\x.dll");
  EXPECT_EQ(Caught([&] { Run(); }).number(), kErrOperation);
  EXPECT_FALSE(fs().Exists(L"C:\\Shared\\x.dll"));
}

}  // namespace
}  // namespace tovak
