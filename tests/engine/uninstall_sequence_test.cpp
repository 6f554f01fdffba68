// A package installed silently and removed again by the uninstaller, as
// Setup.exe and the uninstaller's temporary copy run them: the machine is
// then as it was before the install.
#include "engine/uninstall_sequence.h"

#include <gtest/gtest.h>

#include "core/registry_value.h"
#include "engine/uninstaller_startup.h"
#include "support/file_snapshot.h"
#include "support/unattended_installation.h"

namespace tovak {
namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;

const std::wstring kShared = L"C:\\Shared\\common.txt";
const std::wstring kUserKey = L"Software\\Demo";
const RegistryKey kEntry{RegistryRoot::LocalMachine, L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\Demo 1.0",
                         RegistryView::Default};

// The windows of an unattended uninstall: none may be shown.
struct NoWindows : UninstallerWindows {
  std::vector<std::wstring> shown;
  bool removeRemaining = false;
  void PrepareWindows() override {}
  void ShowNotice(const std::wstring&, const std::wstring& text) override { shown.push_back(L"notice: " + text); }
  bool AskQuestion(const QuestionTexts&) override { return shown.push_back(L"question"), true; }
  void ShowHelp(const std::wstring&, const std::wstring&) override { shown.push_back(L"help"); }
  bool ConfirmWarning(const std::wstring&, const std::wstring&) override { return shown.push_back(L"warning"), false; }
  void ProcessMessages() override {}
  bool AskRestoreSystemFiles(int) override { return shown.push_back(L"system files"), true; }
  bool AskRemoveRemainingFiles(int, const std::vector<std::wstring>& entries) override {
    shown.push_back(L"remaining files: " + std::to_wstring(entries.size()));
    return removeRemaining;
  }
  void ShowComplete(int, const std::wstring& program, int state) override {
    shown.push_back(L"complete " + program + L" " + std::to_wstring(state));
  }
};

// The demo package with a file that overwrites one of the user's and a key
// its uninstall deletes, ready to install.
struct RoundTrip : Installation {
  RoundTrip() {
    m.files.AddFile(std::wstring(kPackage) + L"\\common.txt", "the package's");
    m.files.AddFile(kShared, "the user's own");
    bool created = false;
    m.registry.CreateKey({RegistryRoot::CurrentUser, kUserKey, RegistryView::Default}, created);
    Definition(L"", L"<UNINSTALLREGISTRY>\r\nDELETEKEY:HKEY_CURRENT_USER\\" + kUserKey + L"\r\n</UNINSTALLREGISTRY>\r\n",
               L"common.txt <TO> " + kShared + L" <FLAGS> overwrite\r\n");
  }
  // The uninstaller's temporary copy, as the first instance starts it.
  int Uninstall(const std::wstring& switches) {
    const std::wstring copy = std::wstring(kTemp) + L"\\TovakUninstall-1\\" + state.UninstallerName;
    m.files.AddFile(copy, "MZ uninstaller");
    m.system.SetOwnModulePath(copy);
    m.system.SetCommandLine(L"\"" + copy + L"\" " + kProgram + L"\\Tovakun.dat " + switches + L" /PP");
    UninstallerMachine machine{files, m.files, m.system, m.registry, os, windows, nullptr, desktopUser, nullptr};
    UninstallSequence sequence(machine);
    machine.session = &sequence;
    const int code = RunUninstaller(machine, {1, 0, 0});
    // The copy and its folder go at the restart.
    m.files.Delete(copy);
    m.files.RemoveFolder(std::wstring(kTemp) + L"\\TovakUninstall-1");
    return code;
  }
  // What differs from `before`, apart from the logs and notes in the temp folder.
  std::wstring Changes(const Snapshot& before) {
    Snapshot after = Take(m.files);
    for (auto it = after.begin(); it != after.end();) {
      const bool temp = it->first.rfind(ToUpper(std::wstring(kTemp)) + L"\\", 0) == 0;
      it = temp && !before.count(it->first) ? after.erase(it) : std::next(it);
    }
    return Differences(before, after);
  }
  bool HasKey(const RegistryKey& key) { return m.registry.OpenKey(key) == platform::kOk; }

  NoWindows windows;
  DesktopUser desktopUser;
};

class UninstallSequenceTest : public ::testing::Test, protected RoundTrip {};

TEST_F(UninstallSequenceTest, AnAutoUninstallLeavesTheMachineAsItWasBeforeTheInstall) {
  const Snapshot before = Take(m.files);
  ASSERT_EQ(Install(), 0) << ReturnError();
  ASSERT_EQ(m.files.Content(kShared), "the package's");
  ASSERT_TRUE(HasKey(kEntry));
  // The installed uninstaller runs: it waits for its copy, which does the work.
  m.files.MarkRunning(std::wstring(kProgram) + L"\\" + state.UninstallerName);

  EXPECT_EQ(Uninstall(L"/AUTO"), 0);

  EXPECT_EQ(Changes(before), L"");
  EXPECT_EQ(m.files.Content(kShared), "the user's own");
  EXPECT_FALSE(HasKey(kEntry));
  EXPECT_FALSE(HasKey({RegistryRoot::CurrentUser, kUserKey, RegistryView::Default}));
  EXPECT_TRUE(windows.shown.empty()) << windows.shown.front();
}

// Interactive: the question was answered Yes; a file the user added to the
// program folder is offered, and stays with its folder unless the user says
// it may go. The completion window ends the run.
TEST_F(UninstallSequenceTest, AFileTheUserAddedIsOfferedAndKeptUnlessRemoved) {
  for (bool remove : {false, true}) {
    SCOPED_TRACE(remove);
    RoundTrip run;
    ASSERT_EQ(run.Install(), 0) << run.ReturnError();
    run.m.files.AddFile(std::wstring(kProgram) + L"\\notes.txt", "mine");
    run.m.files.AddFile(std::wstring(kProgram) + L"\\Thumbs.db", "the shell's");
    run.windows.removeRemaining = remove;

    EXPECT_EQ(run.Uninstall(L""), 0);

    EXPECT_EQ(run.windows.shown,
              (std::vector<std::wstring>{L"question", L"remaining files: 1", L"complete Demo 1.0 0"}));
    EXPECT_EQ(run.m.files.Exists(std::wstring(kProgram) + L"\\notes.txt"), !remove);
    EXPECT_EQ(run.m.files.Exists(kProgram), !remove);
    EXPECT_FALSE(run.m.files.Exists(std::wstring(kProgram) + L"\\Thumbs.db")) << "removed without asking";
    EXPECT_FALSE(run.m.files.Exists(std::wstring(kProgram) + L"\\a.txt"));
    EXPECT_FALSE(run.HasKey(kEntry));
  }
}

// A file in use is removed at the restart, and "/RB1" restarts for it.
TEST_F(UninstallSequenceTest, AFileInUseGoesAtTheRestartWhichRb1Makes) {
  ASSERT_EQ(Install(), 0) << ReturnError();
  const std::wstring held = std::wstring(kProgram) + L"\\docs\\b.txt";
  m.files.HoldOpen(held);

  EXPECT_EQ(Uninstall(L"/AUTO /RB1"), 0);

  bool pending = false;
  for (const platform::PendingRename& r : m.files.PendingRenames())
    if (r.target.empty() && EndsWithNoCase(r.source, L"\\docs\\b.txt")) pending = true;  // by its short name
  EXPECT_TRUE(pending);
  EXPECT_EQ(m.system.Restarts().size(), 1u);
  EXPECT_FALSE(m.files.Exists(std::wstring(kProgram) + L"\\a.txt"));
  EXPECT_TRUE(windows.shown.empty());
}

// A system file the install replaced comes back at the restart, which /RB2
// then makes, and the helper registers it at the next logon.
TEST_F(UninstallSequenceTest, ASystemFileInUseComesBackAtTheRestartAndIsRegisteredAfterIt) {
  const std::wstring program = kProgram, backups = program + L"\\SystemFileBackups\\1";
  const std::wstring dll = L"C:\\Windows\\system32\\comp.dll";
  UninstallDefinition d;
  d.NAME = L"Demo";
  d.VERSION = L"1.0";
  d.INSTALLEDPATH = program;
  d.SFBFOLDERNUM = 1;
  d.FileEntries = {program + L"\\a.txt"};
  std::wstring text;
  for (const std::wstring& line : UninstallDefinitionLines(d)) text += line + L"\r\n";
  m.files.AddFile(program + L"\\Tovakun.dat", Utf8(text));
  m.files.AddFile(program + L"\\a.txt", "alpha");
  m.files.AddFile(backups + L"\\comp.dll", "older");
  m.files.AddFile(backups + L"\\ovindex.dat", Utf8(L"comp.dll<TO>" + dll + L"\r\n"));
  m.files.AddFile(dll, "newer");
  m.files.HoldOpen(dll);
  state.UninstallerName = L"Uninstall-Demo.exe";

  EXPECT_EQ(Uninstall(L"/AUTO /RB2"), 0);

  EXPECT_EQ(m.system.Restarts().size(), 1u);
  m.files.HoldOpen(dll, false);
  m.files.Restart();
  EXPECT_EQ(m.files.Content(dll), "older");
  const std::wstring folder = L"C:\\ProgramData\\Tovak Setup Installer Platform\\InUseProcessing\\1";
  EXPECT_NE(Text(folder + L"\\TOVAKregisf.dat").find(dll + L"<YESREG>"), std::wstring::npos)
      << Text(folder + L"\\TOVAKregisf.dat");
  EXPECT_TRUE(m.files.Exists(folder + L"\\TovakExtraProc.exe"));
  EXPECT_FALSE(m.files.Exists(program + L"\\a.txt"));
}

}  // namespace
}  // namespace tovak
