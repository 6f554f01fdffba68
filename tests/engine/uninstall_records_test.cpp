#include "engine/install/uninstall_records.h"

#include <gtest/gtest.h>

#include "core/text_codec.h"
#include "support/memory_startup.h"

namespace tovak {
namespace {

constexpr wchar_t kProgram[] = L"C:\\Program Files\\Demo";

struct Writer : MemoryStartupMachine {
  Writer() {
    m.files.AddFolder(kProgram);
    m.files.AddFolder(L"C:\\Temp");
    state.NAME = L"Demo";
    state.VERSION = L" 1.0";
    state.InstallFolder = kProgram;
    state.TempFolder = L"C:\\Temp";
    state.UninstallerName = L"Uninstall-Demo.exe";
    state.Language = 100;
    state.uiMode = UiMode::Silent;
  }
  void Write(const InstallRecords& records) {
    LinesRunLog lines(log);
    runLog.target = &lines;
    UninstallInfo info(state, machine, services, notices);
    info.ChooseUninstallFileName();
    info.WriteUninstallDefinition(records);
    runLog.target = nullptr;
  }
  // The file as the uninstaller reads it: through the file layer, its encoding detected.
  std::vector<std::wstring> ReadBack(int& codePage) {
    const int slot = files.FreeFileSlot();
    bool bom = false;
    files.OpenForInput(UninstallFilePath(state), slot, codePage, kCpDefault, bom);
    std::vector<std::wstring> lines;
    std::wstring line;
    while (files.ReadLine(slot, line)) lines.push_back(line);
    files.CloseFile(slot);
    return lines;
  }
  InstallerState state;
  std::vector<std::wstring> log;
};

// Written in the default code page with its mark, or in UTF-8 with its mark
// where the default cannot hold the text; read back the same either way.
TEST(UninstallInfo, TheFileReadsBackInEveryEncoding) {
  struct Case {
    const char* name;
    int defaultCodePage;
    std::wstring programName;
    int written;
    std::string mark;
  };
  const Case cases[] = {
      {"ANSI", kCpAnsi, L"Démo", kCpAnsi, ""},
      {"ANSI that cannot hold the name", kCpAnsi, L"デモ Демо", kCpUtf8, "\xEF\xBB\xBF"},
      {"UTF-8", kCpUtf8, L"デモ", kCpUtf8, "\xEF\xBB\xBF"},
      {"UTF-16LE", 1200, L"デモ", 1200, "\xFF\xFE"},
      {"UTF-16BE", 1201, L"Demo", 1201, "\xFE\xFF"},
  };
  InstallRecords records;
  records.InstalledFileList = {std::wstring(kProgram) + L"\\a.txt", std::wstring(kProgram) + L"\\x.dll<64BIT><YESREG>"};
  records.CreatedFolderList = {std::wstring(kProgram) + L"\\sub"};
  records.OverwriteBackupNumber = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Writer w;
    w.files.SetDefaultCodePage(c.defaultCodePage);
    w.state.NAME = c.programName;
    w.state.KeepFileList = {std::wstring(kProgram) + L"\\A.TXT "};
    w.Write(records);
    const std::string bytes = w.m.files.Content(std::wstring(kProgram) + L"\\Tovakun.dat");
    EXPECT_EQ(bytes.substr(0, c.mark.size()), c.mark);
    int codePage = kCpDefault;
    std::vector<std::wstring> lines = w.ReadBack(codePage);
    EXPECT_EQ(codePage, c.written);
    UninstallDefinitionRead read = ReadUninstallDefinition(lines);
    ASSERT_EQ(read.result, UninstallDefinitionLoad::Loaded);
    NoRunLog noLog;
    EXPECT_TRUE(read.definition == BuildUninstallDefinition(w.state, records, false, noLog));
    EXPECT_EQ(read.definition.NAME, c.programName);
    // Installed files last first, the kept one left out, the DLL with its tags.
    EXPECT_EQ(read.definition.FileEntries,
              (std::vector<std::wstring>{std::wstring(kProgram) + L"\\x.dll<64BIT><YESREG>",
                                         std::wstring(kProgram) + L"\\Uninstall-Demo.exe",
                                         std::wstring(kProgram) + L"\\TovakLastInstallLog.txt"}));
    EXPECT_EQ(read.definition.OVFOLDERNUM, 2);
    EXPECT_EQ(read.definition.SFBFOLDERNUM, 0);
  }
}

TEST(UninstallInfo, KeptFilesAreLoggedAndTheNamesCountUp) {
  Writer w;
  w.state.KeepFileList = {std::wstring(kProgram) + L"\\a.txt"};
  InstallRecords records;
  records.InstalledFileList = {std::wstring(kProgram) + L"\\a.txt"};
  w.Write(records);
  EXPECT_NE(std::find(w.log.begin(), w.log.end(),
                      L" - WARNING: The following file was specified by the creator of this installer to NOT be "
                      L"uninstalled and will not be added to be uninstalled: " + std::wstring(kProgram) + L"\\a.txt"),
            w.log.end());
  // Every later install beside it takes the next free name; past 999 the last is reused.
  w.Write(records);
  EXPECT_EQ(w.state.UninstallFileNumber, 1);
  for (int n = 2; n <= 999; ++n) w.m.files.AddFile(std::wstring(kProgram) + L"\\Tovakun" + std::to_wstring(n) + L".dat", "x");
  w.Write(records);
  EXPECT_EQ(w.state.UninstallFileNumber, 999);
  EXPECT_NE(w.m.files.Content(std::wstring(kProgram) + L"\\Tovakun999.dat"), "x");
}

// Per machine, the file, this run's backup indexes and the copies they name
// may be changed only by Administrators and SYSTEM; a per-user install leaves
// them as they are.
TEST(UninstallInfo, PerMachineRecordsGetAProtectedAccessList) {
  for (InstallScope scope : {InstallScope::PerMachine, InstallScope::PerUser}) {
    Writer w;
    w.state.installScope = scope;
    const std::wstring index = std::wstring(kProgram) + L"\\OverwriteFileBackups\\1\\ovindex.dat";
    const std::wstring copy = std::wstring(kProgram) + L"\\OverwriteFileBackups\\1\\a";
    w.m.files.AddFile(index, "\xEF\xBB\xBF" "a<TO>C:\\Shared\\b\r\n");  // as the install writes it
    w.m.files.AddFile(copy, "the original b");
    InstallRecords records;
    records.BackupIndexFiles = {index};
    w.Write(records);
    const bool protect = scope == InstallScope::PerMachine;
    EXPECT_EQ(w.m.files.IsProtectedFile(UninstallFilePath(w.state)), protect);
    EXPECT_EQ(w.m.files.IsProtectedFile(index), protect);
    EXPECT_EQ(w.m.files.IsProtectedFile(copy), protect);
  }
}

// The file is written beside its name and moved over it: when that fails, an
// earlier file of the name is whole, nothing is left beside it, and the
// failure is told.
TEST(UninstallInfo, AFailedWriteLeavesTheEarlierFileWhole) {
  for (platform::FsOp op : {platform::FsOp::Write, platform::FsOp::Move}) {
    SCOPED_TRACE(static_cast<int>(op));
    Writer w;
    w.m.files.AddFile(std::wstring(kProgram) + L"\\Tovakun.dat", "x");
    for (int n = 1; n <= 999; ++n)
      w.m.files.AddFile(std::wstring(kProgram) + L"\\Tovakun" + std::to_wstring(n) + L".dat", "x");
    w.m.files.InjectError(op, L"Tovakun999.dat", 1117, 10);
    w.Write(InstallRecords());
    EXPECT_EQ(w.m.files.Content(std::wstring(kProgram) + L"\\Tovakun999.dat"), "x");
    EXPECT_FALSE(w.m.files.Exists(std::wstring(kProgram) + L"\\Tovakun999.dat.tmp"));
    EXPECT_NE(std::find(w.log.begin(), w.log.end(), L" - " + std::wstring(kUninstallFileError)), w.log.end());
  }
}

}  // namespace
}  // namespace tovak
