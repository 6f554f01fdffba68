// Putting back, at uninstall, the files the install replaced.
#include "engine/uninstall/uninstall_backups.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/uninstall_machine.h"

namespace tovak {
namespace {

// RestoreOverwriteBackups and ProcessSystemFileBackups receive only a folder number, so the backup
// paths below are where they look only if the fixture's program folder is this one.
const std::wstring kProgram = L"C:\\Program Files\\App";
// The trailing 2 matches the number passed to RestoreOverwriteBackups; folder 1 in the first test
// belongs to another install and must be left alone.
const std::wstring kOverwrite = kProgram + L"\\OverwriteFileBackups\\2";
// The trailing 1 matches options.folderNumber in every system-file test.
const std::wstring kSystemBackups = kProgram + L"\\SystemFileBackups\\1";

// Each test gets a fresh UninstallMachineFixture; tests that loop over cases build their own
// fixture per case so files and logs never carry over.
class UninstallBackupsTest : public ::testing::Test {
 protected:
  // An index in the program's default code page, as the install writes it.
  void Index(const std::wstring& folder, const std::string& lines) {
    // The index is stored as raw bytes and marked read-only, so a restore that deletes its folder
    // has to cope with a read-only file.
    f.mm.m.files.AddFile(folder + L"\\ovindex.dat", lines, platform::kAttrReadOnly);
  }
  // Exact, case-sensitive match against the paths the restore added to RestartList.
  bool InRestartList(const std::wstring& path) const {
    return std::find(f.state.RestartList.begin(), f.state.RestartList.end(), path) != f.state.RestartList.end();
  }
  // Renames the file layer queued for the next restart; an empty result means nothing was
  // deferred.
  std::vector<platform::PendingRename> Pending() const { return f.mm.m.files.PendingRenames(); }
  UninstallMachineFixture f;
};

// An index maps copy names in its folder to targets anywhere on the disk; each restored copy is
// consumed and the emptied numbered folder removed.
TEST_F(UninstallBackupsTest, OverwrittenFilesComeBackAndTheirCopiesAndFoldersGo) {
  f.mm.m.files.AddFile(L"C:\\Shared\\app.cfg", "new");
  f.mm.m.files.AddFile(kOverwrite + L"\\app.cfg", "old settings");
  // The copy's name need not match the target's; only the index line links "app.cfg1" to the
  // second target.
  f.mm.m.files.AddFile(kOverwrite + L"\\app.cfg1", "older twin");
  f.mm.m.files.AddFile(L"C:\\Users\\user\\Documents\\twin\\app.cfg", "new");
  // A middle line without the marker must be skipped without stopping the loop, since the third
  // line still has to be restored.
  Index(kOverwrite,
        "app.cfg<TO>C:\\Shared\\app.cfg\r\n"
        "a line without the marker\r\n"
        "app.cfg1<TO>C:\\Users\\user\\Documents\\twin\\app.cfg\r\n");
  // A second numbered folder whose index must not be read, because only folder 2 is asked for.
  f.mm.m.files.AddFile(kProgram + L"\\OverwriteFileBackups\\1\\ovindex.dat", "other<TO>C:\\Shared\\other.cfg\r\n");

  // BackupTrust::Any skips every protection check on the index and the copies.
  RestoreOverwriteBackups(f.state, f.machine, f.services, f.components, 2, BackupTrust::Any);

  EXPECT_EQ(f.mm.m.files.Content(L"C:\\Shared\\app.cfg"), "old settings");
  EXPECT_EQ(f.mm.m.files.Content(L"C:\\Users\\user\\Documents\\twin\\app.cfg"), "older twin");
  EXPECT_FALSE(f.Exists(kOverwrite));
  EXPECT_TRUE(f.Exists(kProgram + L"\\OverwriteFileBackups\\1\\ovindex.dat"));  // another install's folder stays
  // The index is listed even though its folder is gone and RestartState stays 0, so a RestartList
  // entry alone does not mean a restart is needed.
  EXPECT_TRUE(InRestartList(kOverwrite + L"\\ovindex.dat"));  // never offered as a remaining file
  EXPECT_EQ(f.state.RestartState, 0);
}

TEST_F(UninstallBackupsTest, ALockedTargetIsReplacedAtTheRestart) {
  f.mm.m.files.AddFile(L"C:\\Shared\\app.cfg", "new");
  f.mm.m.files.AddFile(kOverwrite + L"\\app.cfg", "old");
  Index(kOverwrite, "app.cfg<TO>C:\\Shared\\app.cfg\r\n");
  // HoldOpen puts the target in use, so replacing it now fails and the move must be queued
  // instead.
  f.mm.m.files.HoldOpen(L"C:\\Shared\\app.cfg");

  RestoreOverwriteBackups(f.state, f.machine, f.services, f.components, 2, BackupTrust::Any);

  EXPECT_EQ(f.state.RestartState, 1);
  // Either path is accepted, since the test does not fix which side of the queued move gets
  // recorded.
  EXPECT_TRUE(InRestartList(L"C:\\Shared\\app.cfg") || InRestartList(kOverwrite + L"\\app.cfg"));
  // Restart applies the queued renames; the content check proves the queued move carried the old
  // copy over the target.
  f.mm.m.files.Restart();
  EXPECT_EQ(f.mm.m.files.Content(L"C:\\Shared\\app.cfg"), "old");
}

// A copy that cannot be put back for any other reason than a file in use is
// kept, with its index, and the log says where it is.
TEST_F(UninstallBackupsTest, ACopyThatCannotBePutBackStays) {
  f.mm.m.files.AddFile(L"C:\\Shared\\app.cfg", "new");
  f.mm.m.files.AddFile(kOverwrite + L"\\app.cfg", "old settings");
  Index(kOverwrite, "app.cfg<TO>C:\\Shared\\app.cfg\r\n");
  // Both Copy and Write fail, so the copy cannot be made either by a file copy or by reading and
  // writing.
  f.mm.m.files.InjectError(platform::FsOp::Copy, L"app.cfg", platform::kErrorDiskFull, 10);
  f.mm.m.files.InjectError(platform::FsOp::Write, L"app.cfg", platform::kErrorDiskFull, 10);

  // The return value is the folder kept on disk; it is empty when everything came back (see the
  // elevated test).
  EXPECT_EQ(RestoreOverwriteBackups(f.state, f.machine, f.services, f.components, 2, BackupTrust::Any), kOverwrite);

  EXPECT_EQ(f.mm.m.files.Content(L"C:\\Shared\\app.cfg"), "new") << "the file in place is never lost to a failed copy";
  // No temporary file is left beside the target, which shows the copy is staged there first and
  // cleaned up when staging fails.
  EXPECT_FALSE(f.Exists(L"C:\\Shared\\app.cfg.tmp"));
  EXPECT_EQ(f.mm.m.files.Content(kOverwrite + L"\\app.cfg"), "old settings");
  EXPECT_TRUE(f.Exists(kOverwrite + L"\\ovindex.dat"));
  ASSERT_FALSE(f.log.empty());
  EXPECT_NE(f.log.back().find(kOverwrite + L"\\app.cfg"), std::wstring::npos) << f.log.back();
  // A failure other than "in use" is not turned into a restart rename.
  EXPECT_TRUE(Pending().empty());
}

// An elevated run copies only what nobody but Administrators and SYSTEM can
// have changed: an index or a copy that others may write stays where it is,
// with its folder, and the log says why. A run with the user's own rights
// takes them all.
TEST_F(UninstallBackupsTest, AnElevatedRunPutsBackOnlyProtectedIndexesAndCopies) {
  struct Case {
    const char* name;
    BackupTrust trust;
    bool indexProtected, firstProtected;
    const char* first;  // the content of C:\Shared\a.cfg afterwards
    const char* second;
  };
  // In the third case b.cfg is protected, yet the unprotected index refuses the whole folder, so
  // both targets stay new.
  const Case cases[] = {
      {"elevated, all protected", BackupTrust::ProtectedOnly, true, true, "old a", "old b"},
      {"elevated, a copy others may write", BackupTrust::ProtectedOnly, true, false, "new a", "old b"},
      {"elevated, an index others may write", BackupTrust::ProtectedOnly, false, true, "new a", "new b"},
      {"not elevated", BackupTrust::Any, false, false, "old a", "old b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UninstallMachineFixture g;
    // Passing true grants Administrators and SYSTEM full access with users read-only; false clears
    // the protection so anyone may write.
    auto protect = [&](const std::wstring& path, bool on) {
      g.mm.m.files.SetProtection(path, on ? std::optional(platform::ProtectedAccess::AdminsSystemFullUsersRead)
                                          : std::nullopt);
    };
    g.mm.m.files.AddFile(L"C:\\Shared\\a.cfg", "new a");
    g.mm.m.files.AddFile(L"C:\\Shared\\b.cfg", "new b");
    g.mm.m.files.AddFile(kOverwrite + L"\\a.cfg", "old a");
    g.mm.m.files.AddFile(kOverwrite + L"\\b.cfg", "old b");
    g.mm.m.files.AddFile(kOverwrite + L"\\ovindex.dat", "a.cfg<TO>C:\\Shared\\a.cfg\r\nb.cfg<TO>C:\\Shared\\b.cfg\r\n");
    protect(kOverwrite + L"\\ovindex.dat", c.indexProtected);
    protect(kOverwrite + L"\\a.cfg", c.firstProtected);
    // b.cfg is always protected, so its outcome depends only on the index's protection.
    protect(kOverwrite + L"\\b.cfg", true);

    const std::wstring kept = RestoreOverwriteBackups(g.state, g.machine, g.services, g.components, 2, c.trust);

    EXPECT_EQ(g.mm.m.files.Content(L"C:\\Shared\\a.cfg"), c.first);
    EXPECT_EQ(g.mm.m.files.Content(L"C:\\Shared\\b.cfg"), c.second);
    // For example, in the second case first is "new a", so allBack is false: the folder is
    // returned, its index stays and a.cfg's copy stays.
    const bool allBack = std::string(c.first) == "old a" && std::string(c.second) == "old b";
    EXPECT_EQ(kept, allBack ? L"" : kOverwrite);
    EXPECT_EQ(g.Exists(kOverwrite + L"\\ovindex.dat"), !allBack);
    // A copy survives only when it was not put back; a restored copy is consumed.
    EXPECT_EQ(g.Exists(kOverwrite + L"\\a.cfg"), std::string(c.first) == "new a");
    if (!allBack) {
      ASSERT_FALSE(g.log.empty());
      EXPECT_NE(g.log.back().find(L"can be changed by users who are not administrators"), std::wstring::npos)
          << g.log.back();
    }
  }
}

// Whatever the rights, an index names copies inside its own folder only.
TEST_F(UninstallBackupsTest, IndexNamesOutsideTheBackupFolderAreRefused) {
  f.mm.m.files.AddFile(L"C:\\Windows\\system32\\evil.dll", "planted");
  f.mm.m.files.AddFile(L"C:\\evil.dll", "planted");
  // Six forms that leave the folder: parent climbing, absolute drive path, drive-relative, UNC
  // share, root-relative, and forward slashes mixed with "..".
  for (const char* name : {"..\\..\\..\\..\\Windows\\system32\\evil.dll", "C:\\evil.dll", "C:evil.dll",
                           "\\\\server\\share\\evil.dll", "\\evil.dll", "sub/../../evil.dll"}) {
    SCOPED_TRACE(name);
    // The same refusal is required from overwrite restores and from system-file restores.
    for (bool system : {false, true}) {
      UninstallMachineFixture g;
      g.mm.m.files.AddFile(L"C:\\Windows\\system32\\evil.dll", "planted");
      g.mm.m.files.AddFile(L"C:\\evil.dll", "planted");
      g.mm.m.files.AddFile(L"C:\\Shared\\x.dll", "mine");
      const std::wstring folder = system ? kSystemBackups : kOverwrite;
      // The target is an ordinary path; only the source name is hostile.
      g.mm.m.files.AddFile(folder + L"\\ovindex.dat", std::string(name) + "<TO>C:\\Shared\\x.dll\r\n");
      SystemBackupOptions options;
      options.folderNumber = 1;
      options.chooseRestore = [] { return true; };

      const std::wstring kept =
          system ? ProcessSystemFileBackups(g.state, g.machine, g.services, g.components, options).keptFolder
                 : RestoreOverwriteBackups(g.state, g.machine, g.services, g.components, 2, BackupTrust::Any);

      EXPECT_EQ(g.mm.m.files.Content(L"C:\\Shared\\x.dll"), "mine");
      EXPECT_EQ(g.mm.m.files.Content(L"C:\\Windows\\system32\\evil.dll"), "planted");
      EXPECT_EQ(g.mm.m.files.Content(L"C:\\evil.dll"), "planted");
      // A refused index keeps its whole folder and reports it as kept.
      EXPECT_EQ(kept, folder);
      EXPECT_TRUE(g.Exists(folder + L"\\ovindex.dat"));
      ASSERT_FALSE(g.log.empty());
      EXPECT_NE(g.log.back().find(L"names a copy outside its folder"), std::wstring::npos) << g.log.back();
    }
  }
}

// The newer system file is replaced by its copy in one move, never deleted
// first: when the copy cannot be made, or cannot be moved into place, the
// newer file stays, registered again, and the copy stays in its folder.
TEST_F(UninstallBackupsTest, ASystemFileIsNeverDeletedBeforeItsCopyIsInPlace) {
  const std::wstring dll = L"C:\\Windows\\system32\\comp.dll";
  // The true case blocks making the staged copy; the false case lets it be made but blocks the
  // move over the system file.
  for (bool copyFails : {true, false}) {
    SCOPED_TRACE(copyFails ? "the copy fails" : "the move fails");
    UninstallMachineFixture g;
    g.mm.m.files.AddFile(dll, "newer");
    g.mm.m.files.AddFile(kSystemBackups + L"\\comp.dll", "older");
    g.mm.m.files.AddFile(kSystemBackups + L"\\ovindex.dat", "comp.dll<TO>C:\\Windows\\system32\\comp.dll\r\n");
    // Self-registering makes every unregister and register call on the DLL appear in
    // ComponentCalls.
    g.mm.m.system.SetSelfRegistering(dll);
    for (platform::FsOp op : copyFails ? std::vector<platform::FsOp>{platform::FsOp::Copy, platform::FsOp::Write}
                                       : std::vector<platform::FsOp>{platform::FsOp::Move})
      g.mm.m.files.InjectError(op, L"comp.dll", platform::kErrorDiskFull, 10);
    SystemBackupOptions options;
    options.folderNumber = 1;
    options.chooseRestore = [] { return true; };

    const SystemBackupResult result = ProcessSystemFileBackups(g.state, g.machine, g.services, g.components, options);

    EXPECT_EQ(g.mm.m.files.Content(dll), "newer");
    EXPECT_FALSE(g.Exists(dll + L".tmp"));
    EXPECT_EQ(g.mm.m.files.Content(kSystemBackups + L"\\comp.dll"), "older");
    EXPECT_EQ(result.keptFolder, kSystemBackups);
    EXPECT_TRUE(result.atRestart.empty());
    const auto& calls = g.mm.m.system.ComponentCalls();
    // Exactly two calls: the DLL is unregistered before the attempt and registered again once the
    // attempt fails.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].entry, "DllUnregisterServer");
    EXPECT_EQ(calls[1].entry, "DllRegisterServer");
    // Every recorded file call is scanned, so no Delete of the target may happen at any point.
    for (const platform::FsCall& call : g.mm.m.files.Calls())
      EXPECT_FALSE(call.op == platform::FsOp::Delete && call.path == dll) << "deleted before its copy was in place";
  }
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
    // The comma operator counts the question, then returns this case's answer.
    options.chooseRestore = [&] { return ++asked, restore; };

    EXPECT_TRUE(ProcessSystemFileBackups(g.state, g.machine, g.services, g.components, options).atRestart.empty());

    EXPECT_EQ(asked, 1);
    EXPECT_EQ(g.mm.m.files.Content(L"C:\\Windows\\system32\\comp.dll"), restore ? "older" : "newer");
    // The SystemFileBackups parent goes whether or not the user restores, so declining discards
    // the older copies.
    EXPECT_FALSE(g.Exists(kProgram + L"\\SystemFileBackups"));
    const auto& calls = g.mm.m.system.ComponentCalls();
    // Declining touches no registration at all.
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
  // The <64BIT> tag on the target makes the restore address the native system folder.
  f.mm.m.files.AddFile(kSystemBackups + L"\\ovindex.dat", "comp.dll<TO>C:\\Windows\\system32\\comp.dll<64BIT>\r\n");
  f.mm.m.files.HoldOpen(L"C:\\Windows\\system32\\comp.dll");
  // From here on, the 64-bit path is reached only while file-system redirection is switched off.
  f.Use64BitWindows();
  SystemBackupOptions options;
  options.folderNumber = 1;
  options.chooseRestore = [] { return true; };

  // atRestart lists the registrations the caller must run after the restart, because the file is
  // replaced only then.
  const std::vector<RestartRegistration> atRestart =
      ProcessSystemFileBackups(f.state, f.machine, f.services, f.components, options).atRestart;

  ASSERT_EQ(atRestart.size(), 1u);
  EXPECT_EQ(atRestart[0].path, L"C:\\Windows\\system32\\comp.dll");
  // is64Bit is carried over from the index tag.
  EXPECT_TRUE(atRestart[0].is64Bit);
  // RestartState is 2 here, where a plain in-use overwrite restore sets 1.
  EXPECT_EQ(f.state.RestartState, 2);
  EXPECT_FALSE(f.redirection.IsDisabled());  // put back after the line
  f.mm.m.files.Restart();
  EXPECT_EQ(f.mm.m.files.Content(L"C:\\Windows\\system32\\comp.dll"), "older");
}

// With no folder number and no copies, chooseRestore is still called, but only when countAsOneFile
// is set.
TEST_F(UninstallBackupsTest, TheDiagnosticWordAsksEvenWithoutCopies) {
  // Both iterations share fixture f; that is harmless here because no backups exist to be changed.
  for (bool countAsOne : {false, true}) {
    int asked = 0;
    SystemBackupOptions options;
    options.countAsOneFile = countAsOne;
    options.chooseRestore = [&] { return ++asked, false; };
    ProcessSystemFileBackups(f.state, f.machine, f.services, f.components, options);
    EXPECT_EQ(asked, countAsOne ? 1 : 0);
  }
}

}  // namespace
}  // namespace tovak
