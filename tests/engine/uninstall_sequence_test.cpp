// A package installed silently and removed again by the uninstaller, as
// Setup.exe and the uninstaller's temporary copy run them: the machine is
// then as it was before the install.
#include "engine/uninstall/uninstall_sequence.h"

#include <gtest/gtest.h>

#include "core/registry_value.h"
#include "engine/uninstall/uninstaller_startup.h"
#include "platform/memory/memory_program_start.h"
#include "support/file_snapshot.h"
#include "support/memory_uninstaller.h"
#include "support/registry_snapshot.h"
#include "support/uninstaller_string_table.h"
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
  bool restartNow = false;
  void PrepareWindows() override {}
  std::wstring Text(int base, int n) override { return test::UninstallerTableText(base, n); }
  int UseLook(const UninstallerLook& look) override { return look.languageBase; }
  void ShowNotice(const std::wstring&, const std::wstring& text) override { shown.push_back(L"notice: " + text); }
  bool AskQuestion(const QuestionTexts&) override { return shown.push_back(L"question"), true; }
  void ShowHelp(const std::wstring&, const std::wstring&) override { shown.push_back(L"help"); }
  bool ConfirmWarning(const std::wstring&, const std::wstring&) override { return shown.push_back(L"warning"), false; }
  void ProcessMessages() override {}
  bool AskRestoreSystemFiles(int) override { return shown.push_back(L"system files"), true; }
  bool AskRemoveRemainingFiles(int, const std::wstring&, const std::vector<std::wstring>& entries) override {
    shown.push_back(L"remaining files: " + std::to_wstring(entries.size()));
    return removeRemaining;
  }
  bool ShowComplete(int, const std::wstring& program, int state) override {
    shown.push_back(L"complete " + program + L" " + std::to_wstring(state));
    return restartNow;
  }
  bool closeApplications = false;
  bool AskCloseApplications(int, const std::vector<std::wstring>& names) override {
    std::wstring list;
    for (const std::wstring& name : names) list += L" " + name;
    shown.push_back(L"close applications:" + list);
    return closeApplications;
  }
};

// The demo package with a file that overwrites one of the user's and a key
// its uninstall deletes, ready to install.
// A desktop user that can be reached or not, and what was started as that user.
struct ReachableDesktopUser : DesktopUser {
  bool reachable = false;
  std::vector<std::wstring> started;  // program, a blank and its arguments
  bool PrepareActingAs() override { return reachable; }
  platform::SysError StartProgram(const std::wstring& program, const std::wstring& arguments, const std::wstring&,
                                  bool) override {
    started.push_back(program + L" " + arguments);
    return platform::kOk;
  }
};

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
    // The elevated first instance makes the copy's folder for administrators only.
    if (protectedCopyFolder)
      m.files.SetProtection(std::wstring(kTemp) + L"\\TovakUninstall-1", platform::ProtectedAccess::AdminsSystemOnly);
    m.system.SetOwnModulePath(copy);
    m.system.SetCommandLine(L"\"" + copy + L"\" " + kProgram + L"\\Tovakun.dat " + switches + L" /PP");
    const int code = RunMemoryUninstaller(*this, windows, desktopUser);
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
  bool protectedCopyFolder = false;
  ReachableDesktopUser desktopUser;
  platform::MemoryProgramStart& start = m.programStart;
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

// A file association lands in the machine's classes, for an administrator,
// and the shell hears that associations changed; the uninstall takes it all
// away again. One association is refused for naming programs.
TEST_F(UninstallSequenceTest, AFileAssociationIsMadeAndTakenAwayAgain) {
  Definition(L"", L"<MISCELLANEOUS>\r\nFORCESHELLUPDATE: 0\r\n"
                  L"FILETYPEASSOCIATE: .tvk <WITH> <PROGRAMFOLDER>\\a.txt <ICON> <PROGRAMFOLDER>\\a.txt,0\r\n"
                  L"FILETYPEASSOCIATE: .com <WITH> <PROGRAMFOLDER>\\a.txt\r\n</MISCELLANEOUS>\r\n");
  auto classes = [&] {
    RegistrySnapshot snapshot;
    CollectRegistry(m.registry, RegistryRoot::LocalMachine, L"SOFTWARE\\Classes", snapshot);
    CollectRegistry(m.registry, RegistryRoot::CurrentUser, L"Software\\Classes", snapshot);
    return snapshot;
  };
  auto data = [&](const std::wstring& path) {
    RegistryValue value;
    std::wstring text;
    if (m.registry.QueryValue({RegistryRoot::ClassesRoot, path, RegistryView::Default}, L"", value) != platform::kOk ||
        !ReadRegistryText(value, text))
      return std::wstring(L"<none>");
    return text;
  };
  const RegistrySnapshot before = classes();
  ASSERT_EQ(Install(), 0) << ReturnError();
  const std::wstring program = kProgram;
  EXPECT_EQ(data(L".tvk"), L"filetvk");
  EXPECT_EQ(data(L"filetvk\\shell\\open\\command"), program + L"\\a.txt \"%1\"");
  EXPECT_EQ(data(L"filetvk\\DefaultIcon"), program + L"\\a.txt,0");
  EXPECT_EQ(data(L".com"), L"<none>");
  EXPECT_NE(classes(), before);
  EXPECT_EQ(m.shell.AssociationNotices(), 1) << "told for the classes even without FORCESHELLUPDATE";
  m.files.MarkRunning(program + L"\\" + state.UninstallerName);

  EXPECT_EQ(Uninstall(L"/AUTO"), 0);

  EXPECT_EQ(classes(), before);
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

// The mirror of "C:\\Program Files\\Demo 1.0" is its own place in the user's
// VirtualStore: what the program wrote there is offered with its folder;
// another program's "Demo 1.0" below "Program Files (x86)" there is not
// looked at, let alone removed.
TEST_F(UninstallSequenceTest, OnlyTheProgramFoldersOwnVirtualStoreMirrorIsCleaned) {
  const std::wstring store = L"C:\\Users\\user\\AppData\\Local\\VirtualStore";
  const std::wstring own = store + L"\\Program Files\\Demo 1.0\\settings.ini";
  const std::wstring others = store + L"\\Program Files (x86)\\Demo 1.0\\data.db";
  for (const std::wstring& file : {own, others}) {
    SCOPED_TRACE(file);
    RoundTrip run;
    run.m.system.SetVersion(NtVersion(10, 0, 19045));
    ASSERT_EQ(run.Install(), 0) << run.ReturnError();
    run.m.files.AddFile(file, "written by a program");
    run.windows.removeRemaining = true;

    EXPECT_EQ(run.Uninstall(L""), 0);

    const bool offered = file == own;
    EXPECT_EQ(run.m.files.Exists(file), !offered);
    EXPECT_EQ(run.windows.shown.size(), offered ? 3u : 2u);
  }
}

const std::wstring kCopy = std::wstring(kProgram) + L"\\OverwriteFileBackups\\1\\common.txt";
const std::wstring kDefinition = std::wstring(kProgram) + L"\\Tovakun.dat";

// The copy of an overwritten file that cannot be put back stays, with its
// index and the definition file that names its folder: the user is told
// where (the log says it in auto mode), and the remaining-files window never
// offers them.
TEST_F(UninstallSequenceTest, ACopyThatCannotBePutBackStaysAndIsNeverOffered) {
  for (bool automatic : {false, true}) {
    SCOPED_TRACE(automatic);
    RoundTrip run;
    ASSERT_EQ(run.Install(), 0) << run.ReturnError();
    run.m.files.AddFile(std::wstring(kProgram) + L"\\notes.txt", "mine");
    run.windows.removeRemaining = true;
    for (platform::FsOp op : {platform::FsOp::Copy, platform::FsOp::Write})
      run.m.files.InjectError(op, L"common.txt", platform::kErrorDiskFull, 10);

    EXPECT_EQ(run.Uninstall(automatic ? L"/AUTO" : L""), 0);

    const std::wstring notice = L"notice: " + std::wstring(kBackupsKeptText) + L"\r\n" + kProgram +
                                L"\\OverwriteFileBackups\\1";
    const std::wstring note = std::wstring(kProgram) + L"\\" + kBackupsKeptFileName;
    if (automatic) {
      EXPECT_TRUE(run.windows.shown.empty()) << run.windows.shown.front();
      // Nobody reads a notice: the text stays beside the copies.
      int codePage = kCpDefault;
      bool bom = false;
      ASSERT_TRUE(run.m.files.Exists(note));
      EXPECT_EQ(run.files.GetContents(note, codePage, kCpDefault, bom), notice.substr(8) + L"\r\n");
    } else {
      EXPECT_FALSE(run.m.files.Exists(note));
      EXPECT_EQ(run.windows.shown, (std::vector<std::wstring>{L"question", notice, L"remaining files: 1",
                                                              L"complete Demo 1.0 0"}));
    }
    EXPECT_FALSE(run.m.files.Exists(kShared)) << "the package's file goes with the others";
    EXPECT_EQ(run.m.files.Content(kCopy), "the user's own");
    EXPECT_TRUE(run.m.files.Exists(std::wstring(kProgram) + L"\\OverwriteFileBackups\\1\\ovindex.dat"));
    EXPECT_TRUE(run.m.files.Exists(kDefinition));
    EXPECT_EQ(run.m.files.Exists(std::wstring(kProgram) + L"\\notes.txt"), automatic);
    EXPECT_FALSE(run.m.files.Exists(std::wstring(kProgram) + L"\\a.txt"));
    EXPECT_FALSE(run.HasKey(kEntry));
  }
}

// Run elevated, the uninstaller puts back only copies nobody but
// Administrators and SYSTEM can have changed: those the per-machine install
// protected come back; one that others could have changed stays.
TEST_F(UninstallSequenceTest, AnElevatedUninstallPutsBackOnlyProtectedCopies) {
  for (bool tampered : {false, true}) {
    SCOPED_TRACE(tampered);
    RoundTrip run;
    ASSERT_EQ(run.Install(), 0) << run.ReturnError();
    ASSERT_TRUE(run.m.files.IsProtectedFile(kCopy));
    if (tampered) run.m.files.SetProtection(kCopy, std::nullopt);
    run.protectedCopyFolder = true;

    EXPECT_EQ(run.Uninstall(L"/AUTO"), 0);

    EXPECT_EQ(run.m.files.Content(kShared), tampered ? "" : "the user's own");
    EXPECT_EQ(run.m.files.Exists(kCopy), tampered);
    EXPECT_EQ(run.m.files.Exists(kDefinition), tampered);
    EXPECT_EQ(run.m.files.Exists(kProgram), tampered);
  }
}

// The record of installed patches is written beside itself and moved over
// it, keeping its attributes and protection: a failing move leaves it whole
// and nothing beside it (nor in the folder above).
TEST_F(UninstallSequenceTest, PatchRecordsAreRewrittenBesideAndSwappedIn) {
  const std::wstring record = std::wstring(kProgram) + L"\\tovakpatch.dat";
  for (bool moveFails : {false, true}) {
    SCOPED_TRACE(moveFails);
    RoundTrip run;
    ASSERT_EQ(run.Install(), 0) << run.ReturnError();
    std::string definition = run.m.files.Content(kDefinition);
    const std::size_t misc = definition.find("<MISCELLANEOUS>\r\n");
    ASSERT_NE(misc, std::string::npos);
    definition.insert(misc + 17, "PATCHESINCLUDED: P1\r\n");
    run.m.files.AddFile(kDefinition, definition);
    const uint32_t hiddenReadOnly = platform::kAttrHidden | platform::kAttrReadOnly;
    run.m.files.AddFile(record, "P1 /*\\ 1.0\r\nP2 /*\\ 2.0\r\n", hiddenReadOnly);
    run.m.files.SetProtection(record, platform::ProtectedAccess::AdminsSystemFullUsersRead);
    if (moveFails) run.m.files.InjectError(platform::FsOp::Move, L"tovakpatch.dat", 1117, 10);

    EXPECT_EQ(run.Uninstall(L"/AUTO"), 0);

    const std::string content = run.m.files.Content(record);
    if (moveFails) {
      EXPECT_EQ(content, "P1 /*\\ 1.0\r\nP2 /*\\ 2.0\r\n");
    } else {
      EXPECT_EQ(content.find("P1"), std::string::npos) << content;
      EXPECT_NE(content.find("P2 /*\\ 2.0\r\n"), std::string::npos) << content;
    }
    EXPECT_EQ(run.m.files.Attributes(record) & hiddenReadOnly, hiddenReadOnly);
    EXPECT_TRUE(run.m.files.IsProtectedFile(record));
    for (const std::wstring& folder : {std::wstring(L"C:\\Program Files"), std::wstring(kProgram)})
      for (const std::wstring& name : run.m.files.Children(folder))
        EXPECT_TRUE(name.find(L"tmp") == std::wstring::npos && name.find(L"temp") == std::wstring::npos) << name;
  }
}

// The web page the package names for the end opens through the shell's
// "open", from the temp folder, once OK has ended the completion; a restart
// chosen there opens nothing, and what is not a web address never runs.
TEST_F(UninstallSequenceTest, TheCompletionOpensOnlyAWebPageAndOnlyAfterOk) {
  const struct {
    const wchar_t* address;
    bool restart, opened;
  } cases[] = {
      {L"https://example.test/goodbye", false, true},
      {L"HTTP://example.test/survey?id=1", false, true},
      {L"https://example.test/goodbye", true, false},
      {L"C:\\Windows\\system32\\cmd.exe", false, false},
      {L"file:///C:/Windows/system32/cmd.exe", false, false},
      {L"https://example.test/\" & calc.exe", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    RoundTrip run;
    run.m.system.SetAdministrator(true, 0);  // not elevated: the shell of its own user
    run.Definition(L"", std::wstring(L"<MISCELLANEOUS>\r\nOPENURLUNINSTALL: ") + c.address + L"\r\n</MISCELLANEOUS>\r\n");
    run.windows.restartNow = c.restart;
    ASSERT_EQ(run.Install(), 0) << run.ReturnError();

    EXPECT_EQ(run.Uninstall(L""), 0);

    const std::vector<platform::RecordedStart>& starts = run.start.Starts();
    ASSERT_EQ(starts.size(), c.opened ? 1u : 0u);
    if (c.opened) {
      EXPECT_EQ(starts[0].way.rfind(L"ShellOpen", 0), 0u) << starts[0].way;
      EXPECT_EQ(starts[0].file, c.address);
      EXPECT_EQ(starts[0].folder, kTemp);
    }
    EXPECT_EQ(run.m.system.Restarts().size(), c.restart ? 1u : 0u);
  }
}

// An elevated uninstaller never opens the page itself: only with the
// desktop user's token, and not at all when that cannot be had.
TEST_F(UninstallSequenceTest, AnElevatedUninstallOpensThePageOnlyAsTheDesktopUser) {
  Definition(L"", L"<MISCELLANEOUS>\r\nOPENURLUNINSTALL: https://example.test/goodbye\r\n</MISCELLANEOUS>\r\n");
  ASSERT_EQ(Install(), 0) << ReturnError();
  EXPECT_EQ(Uninstall(L""), 0);
  EXPECT_TRUE(start.Starts().empty());
  EXPECT_TRUE(desktopUser.started.empty());

  desktopUser.reachable = true;
  ASSERT_EQ(Install(), 0) << ReturnError();
  EXPECT_EQ(Uninstall(L""), 0);
  EXPECT_TRUE(start.Starts().empty());
  EXPECT_EQ(desktopUser.started,
            std::vector<std::wstring>{L"C:\\Windows\\explorer.exe \"https://example.test/goodbye\""});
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


// ---- closing the programs that hold the files to remove ----

const std::wstring kApp = std::wstring(kProgram) + L"\\app.exe";
const std::wstring kNotes = std::wstring(kProgram) + L"\\notes.txt";

// A hand-written uninstall definition with the program and a file of it, on
// Windows 7, with the program running (process 70) beside another (4).
struct ClosingRoundTrip : RoundTrip {
  explicit ClosingRoundTrip(long long mode) {
    m.system.SetVersion(NtVersion(6, 1, 7601));
    definition.NAME = L"Demo";
    definition.VERSION = L"1.0";
    definition.INSTALLEDPATH = kProgram;
    definition.PROCESSCLOSEMODE = mode;
    definition.FileEntries = {kApp, kNotes};
    m.files.AddFile(kApp, "MZ app");
    m.files.AddFile(kNotes, "notes");
    state.UninstallerName = L"Uninstall-Demo.exe";
    m.processes.Start(L"C:\\Windows\\explorer.exe", 4);
    m.processes.Start(kApp, 70);
  }
  int Run(const std::wstring& switches) {
    std::wstring text;
    for (const std::wstring& line : UninstallDefinitionLines(definition)) text += line + L"\r\n";
    m.files.AddFile(std::wstring(kProgram) + L"\\Tovakun.dat", Utf8(text));
    return Uninstall(switches);
  }
  void NameInRestartManager(uint32_t processId, const std::wstring& name) {
    platform::AffectedApplication app;
    app.processId = processId;
    app.appName = name;
    m.processes.ScriptAffected({0, {app}, 0});
  }
  UninstallDefinition definition;
};

// The installed uninstaller, which waits for this run in auto mode, is left running.
TEST(UninstallProcessClosingTest, TheRunningProgramIsEndedAndItsFolderGoes) {
  ClosingRoundTrip run(1);
  const std::wstring installedUninstaller = std::wstring(kProgram) + L"\\Uninstall-Demo.exe";
  run.definition.UninstallerFullPath = installedUninstaller;
  run.definition.FileEntries.push_back(installedUninstaller);
  run.m.files.AddFile(installedUninstaller, "MZ uninstaller");
  run.m.processes.Start(installedUninstaller, 30);
  const uint64_t before = run.m.system.TickCount();

  EXPECT_EQ(run.Run(L"/AUTO"), 0);

  EXPECT_FALSE(run.m.processes.IsRunning(70));
  EXPECT_TRUE(run.m.processes.IsRunning(4));
  EXPECT_TRUE(run.m.processes.IsRunning(30));
  EXPECT_FALSE(run.m.files.Exists(kApp));
  EXPECT_FALSE(run.m.files.Exists(kProgram));
  EXPECT_EQ(run.m.processes.RegisteredFiles(), (std::vector<std::wstring>{kApp, kNotes}));
  EXPECT_EQ(run.m.processes.SessionsOpen(), 0);
  EXPECT_GE(run.m.system.TickCount() - before, 6000u);
}

// Mode 0 neither asks the Restart Manager nor ends anything: the program's
// file waits for the restart. Mode 2 registers no program but still ends it.
TEST(UninstallProcessClosingTest, ModeZeroClosesNothingAndModeTwoRegistersNoProgram) {
  ClosingRoundTrip off(0);
  EXPECT_EQ(off.Run(L"/AUTO"), 0);
  EXPECT_TRUE(off.m.processes.IsRunning(70));
  EXPECT_EQ(off.m.processes.SessionsStarted(), 0);
  EXPECT_TRUE(off.m.processes.TerminateCalls().empty());
  EXPECT_TRUE(off.m.files.Exists(kApp));

  ClosingRoundTrip noPrograms(2);
  EXPECT_EQ(noPrograms.Run(L"/AUTO"), 0);
  EXPECT_EQ(noPrograms.m.processes.RegisteredFiles(), std::vector<std::wstring>{kNotes});
  EXPECT_FALSE(noPrograms.m.processes.IsRunning(70));
  EXPECT_FALSE(noPrograms.m.files.Exists(kApp));
}

// A shared component that another program still counts on stays, so its
// users are not closed for it; the last user's copy is registered and goes.
TEST(UninstallProcessClosingTest, OnlyFilesTheUninstallRemovesAreRegistered) {
  ClosingRoundTrip run(1);
  const std::wstring stillShared = L"C:\\Common\\shared.dll", lastUse = L"C:\\Common\\last.dll";
  run.definition.FileEntries.insert(run.definition.FileEntries.end(), {stillShared, lastUse});
  const RegistryKey counters{RegistryRoot::LocalMachine, kSharedDllsKey, RegistryView::Default};
  bool created = false;
  run.m.registry.CreateKey(counters, created);
  for (const auto& [path, count] : {std::pair{stillShared, 3u}, std::pair{lastUse, 1u}}) {
    run.m.files.AddFile(path, "MZ dll");
    run.m.registry.SetValue(counters, path, DwordValue(count));
  }

  EXPECT_EQ(run.Run(L"/AUTO"), 0);

  EXPECT_EQ(run.m.processes.RegisteredFiles(), (std::vector<std::wstring>{kApp, kNotes, lastUse}));
  EXPECT_TRUE(run.m.files.Exists(stillShared));
  EXPECT_FALSE(run.m.files.Exists(lastUse));
}

// A program the Restart Manager names that is not one of the uninstall's own
// is closed in interactive mode only when the user agrees, and never with
// force; in auto mode it is closed with force.
TEST(UninstallProcessClosingTest, OtherProgramsAreClosedOnlyWhenTheUserAgrees) {
  for (bool agree : {false, true}) {
    SCOPED_TRACE(agree);
    ClosingRoundTrip run(1);
    run.m.processes.Start({L"C:\\Tools\\viewer.exe", 80, 1, true, {kNotes}});
    run.NameInRestartManager(80, L"Viewer");
    run.windows.closeApplications = agree;
    EXPECT_EQ(run.Run(L""), 0);
    EXPECT_EQ(run.windows.shown[1], L"close applications: Viewer");
    EXPECT_EQ(run.m.processes.Shutdowns(), agree ? std::vector<bool>{false} : std::vector<bool>{});
    EXPECT_EQ(run.m.processes.IsRunning(80), !agree);
    EXPECT_FALSE(run.m.processes.IsRunning(70)) << "its own program is ended either way";
  }
  ClosingRoundTrip automatic(1);
  automatic.m.processes.Start({L"C:\\Tools\\viewer.exe", 80, 1, true, {kNotes}});
  automatic.NameInRestartManager(80, L"Viewer");
  EXPECT_EQ(automatic.Run(L"/AUTO"), 0);
  EXPECT_EQ(automatic.m.processes.Shutdowns(), std::vector<bool>{true});
  EXPECT_TRUE(automatic.windows.shown.empty());
}

// The same process holding two files is ended once; a process whose image
// cannot be read is never matched.
TEST(UninstallProcessClosingTest, EachProcessIsEndedOnceAndUnreadableOnesNever) {
  ClosingRoundTrip run(1);
  run.definition.FileEntries.push_back(kApp);
  platform::MemoryProcess hidden;
  hidden.image = kNotes;
  hidden.id = 90;
  hidden.imageReadable = false;
  run.m.processes.Start(hidden);
  EXPECT_EQ(run.Run(L"/AUTO"), 0);
  EXPECT_EQ(run.m.processes.TerminateCalls(), std::vector<uint32_t>{70});
  EXPECT_TRUE(run.m.processes.IsRunning(90));
}

// "/LOG" (or PROCLOG in UNINSTDIAG) writes the snapshot and the conflicts.
TEST(UninstallProcessClosingTest, TheProcessLogListsTheSnapshotAndTheConflicts) {
  ClosingRoundTrip run(1);
  run.definition.UNINSTDIAG = L"procLog";
  EXPECT_EQ(run.Run(L"/AUTO"), 0);
  const std::string bytes = run.m.files.Content(std::wstring(kTemp) + L"\\tovakuninproclog.dat");
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(DecodeUnicode(kCpUtf16Le, bytes.substr(2)),
            L"C:\\Windows\\explorer.exe    ProcID:4\r\n" + kApp + L"    ProcID:70\r\n\r\nCONFLICTING PROCESS:" + kApp +
                L"\r\nRestartManagerCheckConflicting return val: 0\r\n");
}

// On 64-bit Windows a 32-bit install's system file (and one tagged 32-bit)
// runs from the 32-bit system folder; a 64-bit one stays where it is named.
TEST(UninstallProcessClosingTest, SystemFilesAreLookedForInTheSystemFolderOfTheirWidth) {
  ClosingRoundTrip run(1);
  run.m.system.SetBitness(platform::MachineBitness::Windows64Process32);
  run.definition.FileEntries = {L"C:\\Windows\\system32\\tool32.exe", L"C:\\Windows\\system32\\tagged.exe<32BIT>",
                                L"C:\\Windows\\system32\\native.exe<64BIT>"};
  run.m.processes.Start(L"C:\\Windows\\SysWOW64\\tool32.exe", 91);
  run.m.processes.Start(L"C:\\Windows\\SysWOW64\\tagged.exe", 92);
  run.m.processes.Start(L"C:\\Windows\\SysWOW64\\native.exe", 93);
  run.m.processes.Start(L"C:\\Windows\\system32\\native.exe", 94);
  EXPECT_EQ(run.Run(L"/AUTO"), 0);
  EXPECT_EQ(run.m.processes.TerminateCalls(), (std::vector<uint32_t>{91, 92, 94}));
}

}  // namespace
}  // namespace tovak
