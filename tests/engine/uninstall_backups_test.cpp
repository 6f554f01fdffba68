// Putting back, at uninstall, the files the install replaced.
#include "engine/uninstall_backups.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/uninstall_machine.h"

namespace tovak {
namespace {

const std::wstring kProgram = L"C:\\Program Files\\App";
const std::wstring kOverwrite = kProgram + L"\\OverwriteFileBackups\\2";
const std::wstring kSystemBackups = kProgram + L"\\SystemFileBackups\\1";

class UninstallBackupsTest : public ::testing::Test {
 protected:
  // An index in the program's default code page, as the install writes it.
  void Index(const std::wstring& folder, const std::string& lines) {
    f.mm.m.files.AddFile(folder + L"\\ovindex.dat", lines, platform::kAttrReadOnly);
  }
  bool InRestartList(const std::wstring& path) const {
    return std::find(f.state.RestartList.begin(), f.state.RestartList.end(), path) != f.state.RestartList.end();
  }
  std::vector<platform::PendingRename> Pending() const { return f.mm.m.files.PendingRenames(); }
  UninstallMachineFixture f;
};

TEST_F(UninstallBackupsTest, OverwrittenFilesComeBackAndTheirCopiesAndFoldersGo) {
  f.mm.m.files.AddFile(L"C:\\Shared\\app.cfg", "new");
  f.mm.m.files.AddFile(kOverwrite + L"\\app.cfg", "old settings");
  f.mm.m.files.AddFile(kOverwrite + L"\\app.cfg1", "older twin");
  f.mm.m.files.AddFile(L"C:\\Users\\user\\Documents\\twin\\app.cfg", "new");
  Index(kOverwrite,
        "app.cfg<TO>C:\\Shared\\app.cfg\r\n"
        "a line without the marker\r\n"
        "app.cfg1<TO>C:\\Users\\user\\Documents\\twin\\app.cfg\r\n");
  f.mm.m.files.AddFile(kProgram + L"\\OverwriteFileBackups\\1\\ovindex.dat", "other<TO>C:\\Shared\\other.cfg\r\n");

  RestoreOverwriteBackups(f.state, f.machine, 2);

  EXPECT_EQ(f.mm.m.files.Content(L"C:\\Shared\\app.cfg"), "old settings");
  EXPECT_EQ(f.mm.m.files.Content(L"C:\\Users\\user\\Documents\\twin\\app.cfg"), "older twin");
  EXPECT_FALSE(f.Exists(kOverwrite));
  EXPECT_TRUE(f.Exists(kProgram + L"\\OverwriteFileBackups\\1\\ovindex.dat"));  // another install's folder stays
  EXPECT_TRUE(InRestartList(kOverwrite + L"\\ovindex.dat"));  // never offered as a remaining file
  EXPECT_EQ(f.state.RestartState, 0);
}

TEST_F(UninstallBackupsTest, ALockedTargetIsReplacedAtTheRestart) {
  f.mm.m.files.AddFile(L"C:\\Shared\\app.cfg", "new");
  f.mm.m.files.AddFile(kOverwrite + L"\\app.cfg", "old");
  Index(kOverwrite, "app.cfg<TO>C:\\Shared\\app.cfg\r\n");
  f.mm.m.files.HoldOpen(L"C:\\Shared\\app.cfg");

  RestoreOverwriteBackups(f.state, f.machine, 2);

  EXPECT_EQ(f.state.RestartState, 1);
  EXPECT_TRUE(InRestartList(L"C:\\Shared\\app.cfg") || InRestartList(kOverwrite + L"\\app.cfg"));
  f.mm.m.files.Restart();
  EXPECT_EQ(f.mm.m.files.Content(L"C:\\Shared\\app.cfg"), "old");
}

// A copy that cannot be put back for any other reason than a file in use is
// kept, with its index, and the log says where it is.
TEST_F(UninstallBackupsTest, ACopyThatCannotBePutBackStays) {
  f.mm.m.files.AddFile(kOverwrite + L"\\app.cfg", "old settings");
  Index(kOverwrite, "app.cfg<TO>C:\\Shared\\app.cfg\r\n");
  f.mm.m.files.InjectError(platform::FsOp::Copy, L"app.cfg", platform::kErrorDiskFull, 10);

  RestoreOverwriteBackups(f.state, f.machine, 2);

  EXPECT_EQ(f.mm.m.files.Content(kOverwrite + L"\\app.cfg"), "old settings");
  EXPECT_TRUE(f.Exists(kOverwrite + L"\\ovindex.dat"));
  ASSERT_FALSE(f.log.empty());
  EXPECT_NE(f.log.back().find(kOverwrite + L"\\app.cfg"), std::wstring::npos) << f.log.back();
  EXPECT_TRUE(Pending().empty());
}

TEST_F(UninstallBackupsTest, SystemFilesAreRestoredOnlyWhenChosen) {
  for (bool restore : {false, true}) {
    SCOPED_TRACE(restore);
    UninstallMachineFixture g;
    g.mm.m.files.AddFile(L"C:\\Windows\\system32\\comp.dll", "newer");
    g.mm.m.files.AddFile(kSystemBackups + L"\\comp.dll", "older");
    g.mm.m.files.AddFile(kSystemBackups + L"\\ovindex.dat", "comp.dll<TO>C:\\Windows\\system32\\comp.dll\r\n");
    g.mm.m.system.SetSelfRegistering(L"C:\\Windows\\system32\\comp.dll");
    int asked = 0;
    SystemBackupOptions options;
    options.folderNumber = 1;
    options.chooseRestore = [&] { return ++asked, restore; };

    EXPECT_TRUE(ProcessSystemFileBackups(g.state, g.machine, options).empty());

    EXPECT_EQ(asked, 1);
    EXPECT_EQ(g.mm.m.files.Content(L"C:\\Windows\\system32\\comp.dll"), restore ? "older" : "newer");
    EXPECT_FALSE(g.Exists(kProgram + L"\\SystemFileBackups"));
    const auto& calls = g.mm.m.system.ComponentCalls();
    ASSERT_EQ(calls.size(), restore ? 2u : 0u);
    if (restore) {
      EXPECT_EQ(calls[0].entry, "DllUnregisterServer");
      EXPECT_EQ(calls[1].entry, "DllRegisterServer");
    }
  }
}

TEST_F(UninstallBackupsTest, ASystemFileInUseWaitsForTheRestartAndIsRegisteredAfterIt) {
  // Set up before the machine turns 64-bit, so that the file is the native system folder's.
  f.mm.m.files.AddFile(L"C:\\Windows\\system32\\comp.dll", "newer");
  f.mm.m.files.AddFile(kSystemBackups + L"\\comp.dll", "older");
  f.mm.m.files.AddFile(kSystemBackups + L"\\ovindex.dat", "comp.dll<TO>C:\\Windows\\system32\\comp.dll<64BIT>\r\n");
  f.mm.m.files.HoldOpen(L"C:\\Windows\\system32\\comp.dll");
  f.Use64BitWindows();
  SystemBackupOptions options;
  options.folderNumber = 1;
  options.chooseRestore = [] { return true; };

  const std::vector<RestartRegistration> atRestart = ProcessSystemFileBackups(f.state, f.machine, options);

  ASSERT_EQ(atRestart.size(), 1u);
  EXPECT_EQ(atRestart[0].path, L"C:\\Windows\\system32\\comp.dll");
  EXPECT_TRUE(atRestart[0].is64Bit);
  EXPECT_EQ(f.state.RestartState, 2);
  EXPECT_FALSE(f.redirection.IsDisabled());  // put back after the line
  f.mm.m.files.Restart();
  EXPECT_EQ(f.mm.m.files.Content(L"C:\\Windows\\system32\\comp.dll"), "older");
}

TEST_F(UninstallBackupsTest, TheDiagnosticWordAsksEvenWithoutCopies) {
  for (bool countAsOne : {false, true}) {
    int asked = 0;
    SystemBackupOptions options;
    options.countAsOneFile = countAsOne;
    options.chooseRestore = [&] { return ++asked, false; };
    ProcessSystemFileBackups(f.state, f.machine, options);
    EXPECT_EQ(asked, countAsOne ? 1 : 0);
  }
}

}  // namespace
}  // namespace tovak
