// The wizard driven as a user drives it, on the in-memory machine: its
// window is a recorder that shows nothing, answers the dialogs as the test
// says, and lets the test click while the install runs.
#include "engine/setup/wizard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>

#include "core/language_text.h"
#include "support/unattended_installation.h"

namespace tovak {
namespace {

// Stands in for the wizard's window. It records what the wizard asks of it instead of drawing,
// answers the browse and create-folder dialogs from fields the test sets, and can run a test
// action from inside the message pump.
struct RecordingWindow : WizardWindow {
  // Keeps only the last face shown, so Face() always reflects the wizard's current screen.
  void Show(const WizardFace& face) override {
    shown = face;
    ++shows;
  }
  // Pumps are counted from the window's creation, not from the start of the install. The click
  // fires once, on the pump whose count equals clickAtPump. Zero turns it off.
  void ProcessMessages() override {
    ++pumps;
    if (clickAtPump && pumps == clickAtPump) clickDuringInstall();
  }
  // Only the last value is kept; the first test expects {0, 0} once the install is over.
  void SetTaskbarProgress(int value, int maximum) override { taskbar = {value, maximum}; }
  // Returns an empty optional unless the test sets browseAnswer; the folder it started from is
  // kept for checks.
  std::optional<std::wstring> BrowseFolder(const std::wstring& start) override {
    browsedFrom = start;
    return browseAnswer;
  }
  bool AskCreateFolder() override {
    ++createQuestions;
    return createAnswer;
  }
  // Adds up the requested delays without sleeping, so waits cost the test no time.
  void Wait(int milliseconds) override { waited += milliseconds; }

  WizardFace shown;
  int shows = 0, pumps = 0, createQuestions = 0, waited = 0;
  std::pair<int, int> taskbar{0, 0};
  std::optional<std::wstring> browseAnswer;
  std::wstring browsedFrom;
  bool createAnswer = true;
  int clickAtPump = 0;  // the pump of the install at which the test clicks
  std::function<void()> clickDuringInstall;
};

// An interactive run of the package of the unattended tests, through its
// start-up up to the wizard's load.
struct WizardRun : Installation {
  // Settings and sections go to Definition; switches follow the quoted path of Setup.exe in the
  // package folder. Start-up loads and runs its initial load before the wizard is built, because
  // the wizard expects loaded state.
  void Start(const std::wstring& settings = L"", const std::wstring& sections = L"",
             const std::wstring& switches = L"") {
    Definition(settings, sections);
    m.system.SetCommandLine(L"\"" + std::wstring(kPackage) + L"\\Setup.exe\" " + switches);
    const SetupIdentity identity = PackageSetup();
    // The run log forwards to this log from here on, so log writes made by the services during
    // start-up and the wizard reach it.
    log = std::make_unique<InstallLog>(state, machine, files, os);
    runLog.target = log.get();
    startup = std::make_unique<SetupStartup>(state, machine, services, notices, *log, identity);
    startup->Load();
    startup->RunInitialLoad();
    // The callback counts each time the wizard asks for the settings to be read again, then
    // repeats start-up's initial load.
    wizard = std::make_unique<Wizard>(state, machine, services, notices, *log, window, WizardScreenSize{1280, 1024},
                                      [this] {
                                        ++initialLoads;
                                        startup->RunInitialLoad();
                                      });
    wizard->Load();
  }
  // The log member is destroyed before the forwarding run log it feeds, so the target is cleared
  // first to leave no dangling pointer.
  ~WizardRun() { runLog.target = nullptr; }
  bool Installed() { return files.FileExists(std::wstring(kProgram) + L"\\a.txt"); }
  // RecordedNotices stores each notice with a "notice: " prefix, and the match must be exact.
  bool Noticed(const std::wstring& text) const {
    return std::find(notices.shown.begin(), notices.shown.end(), L"notice: " + text) != notices.shown.end();
  }
  const WizardFace& Face() { return window.shown; }

  RecordingWindow window;
  std::unique_ptr<InstallLog> log;
  std::unique_ptr<SetupStartup> startup;
  std::unique_ptr<Wizard> wizard;
  int initialLoads = 0;
};

TEST(Wizard, NextInstallsIntoTheDefaultFolderAndOkEndsOnTheFinishScreen) {
  WizardRun run;
  run.Start();
  EXPECT_TRUE(run.Face().next.visible);
  EXPECT_TRUE(run.Face().cancel.visible);
  EXPECT_FALSE(run.Face().back.visible);
  EXPECT_EQ(run.Face().title.text, L"Welcome to the install wizard for Demo 1.0");
  EXPECT_EQ(run.Face().folder.text, kProgram);
  // Next runs the whole install inside this call, pumping messages through the window as it goes.
  run.wizard->Next();
  EXPECT_TRUE(run.Installed());
  EXPECT_FALSE(run.wizard->Ended());
  EXPECT_TRUE(run.Face().ok.visible);
  EXPECT_FALSE(run.Face().next.visible || run.Face().cancel.visible);
  EXPECT_EQ(run.Face().title.text, L"Demo 1.0 has been successfully installed on your computer!");
  EXPECT_GT(run.window.pumps, 0);
  // The taskbar progress is reset to 0 of 0 after the install.
  EXPECT_EQ(run.window.taskbar, std::make_pair(0, 0));  // cleared once the install is done
  run.wizard->Ok();
  EXPECT_TRUE(run.wizard->Ended());
  EXPECT_EQ(run.state.ExitCode, 0);
  EXPECT_TRUE(run.files.FileExists(run.KeptLog()));
}

// An information text must be agreed to before Next installs; Back leads to the folder screen.
TEST(Wizard, TheInformationScreenLocksNextUntilTheUserAgrees) {
  // Both wizard styles run the same steps; SCOPED_TRACE names the failing one.
  for (const wchar_t* style : {L"WIZARD1", L"WIZARD3"}) {
    SCOPED_TRACE(Utf8(style));
    WizardRun run;
    run.Start(L"", std::wstring(L"<GUI>\r\nGUITYPE: ") + style + L"\r\n</GUI>\r\n" +
                       L"<DISCLAIMER>\r\nThe terms of use.\r\n</DISCLAIMER>\r\n");
    run.wizard->Next();
    EXPECT_TRUE(run.Face().infoText.visible);
    EXPECT_NE(run.Face().infoText.text.find(L"The terms of use."), std::wstring::npos);
    EXPECT_TRUE(run.Face().back.visible);
    // Under WIZARD1, Next still reports enabled while the text is unagreed. WIZARD3 disables it.
    EXPECT_EQ(run.Face().next.enabled, std::wstring(style) == L"WIZARD1");  // WIZARD1 locks it without disabling
    // Next before agreeing must leave the wizard where it is and install nothing.
    run.wizard->Next();
    EXPECT_FALSE(run.Installed());
    run.wizard->Back();
    EXPECT_FALSE(run.Face().infoText.visible);
    EXPECT_TRUE(run.Face().folder.visible);
    run.wizard->Next();
    run.wizard->Agree();
    EXPECT_TRUE(run.Face().next.enabled);
    // Disagree takes back the earlier Agree, so the Next that follows is locked again.
    run.wizard->Disagree();
    run.wizard->Next();
    EXPECT_FALSE(run.Installed());
    run.wizard->Agree();
    run.wizard->Next();
    EXPECT_TRUE(run.Installed());
  }
}

TEST(Wizard, CancelBeforeTheInstallEndsWith22AndDuringItRollsBack) {
  {
    SCOPED_TRACE("on the folder screen");
    WizardRun run;
    run.Start();
    run.wizard->Cancel();
    EXPECT_TRUE(run.wizard->Ended());
    EXPECT_EQ(run.state.ExitCode, 22);
    EXPECT_FALSE(run.files.FolderExists(kProgram));
  }
  {
    SCOPED_TRACE("while the files are copied");
    WizardRun run;
    run.Start();
    // The cancel runs from inside ProcessMessages on the fourth pump, while the install is under
    // way.
    run.window.clickAtPump = 4;
    run.window.clickDuringInstall = [&] { run.wizard->Cancel(); };
    run.wizard->Next();
    EXPECT_TRUE(run.wizard->Ended());
    EXPECT_EQ(run.state.ExitCode, 22);
    EXPECT_FALSE(run.files.FolderExists(kProgram));
    // A rolled-back install shows language text 72 as a notice.
    EXPECT_TRUE(run.Noticed(LanguageText(kLanguageEnglish, 72)));
  }
  {
    SCOPED_TRACE("on the finish screen: the install stands");
    WizardRun run;
    run.Start();
    run.wizard->Next();
    // Once the install has finished, Cancel keeps the exit code at 0 and leaves the files in
    // place.
    run.wizard->Cancel();
    EXPECT_EQ(run.state.ExitCode, 0);
    EXPECT_TRUE(run.Installed());
  }
}

TEST(Wizard, ChangeChoosesAFolderAndAMissingOneIsMadeOnlyWhenTheUserAgrees) {
  const std::wstring elsewhere = L"C:\\Apps\\Demo";
  {
    SCOPED_TRACE("No: the folder stays");
    WizardRun run;
    run.Start();
    run.window.browseAnswer = elsewhere;
    run.window.createAnswer = false;
    // The chosen folder does not exist. Answering No to creating it keeps the old folder, and the
    // dialog opens at the default base folder.
    run.wizard->Change();
    EXPECT_EQ(run.window.browsedFrom, run.state.DefaultBaseFolder);
    EXPECT_EQ(run.Face().folder.text, kProgram);
  }
  {
    SCOPED_TRACE("Yes: installed there without a second question");
    WizardRun run;
    run.Start();
    run.window.browseAnswer = elsewhere;
    run.wizard->Change();
    EXPECT_EQ(run.Face().folder.text, elsewhere);
    run.wizard->Next();
    // The one question was asked at Change; Next does not ask again before installing.
    EXPECT_EQ(run.window.createQuestions, 1);
    EXPECT_TRUE(run.files.FileExists(elsewhere + L"\\a.txt"));
  }
  {
    SCOPED_TRACE("a per-user install whose base folder was replaced warns first");
    WizardRun run;
    run.Start();
    // The state is changed after Start so that only Change sees the per-user scope with a replaced
    // base folder.
    run.state.installScope = InstallScope::PerUser;
    run.state.INITIALBASEPATH = L"C:\\Program Files";
    run.state.DefaultBaseFolder = L"C:\\Users\\user\\AppData\\Local";
    run.wizard->Change();
    EXPECT_TRUE(run.Noticed(L"Because you are not an Administrator user, it is highly suggested that you install to "
                            L"the default folder.  If you choose a different folder, the installation may fail."));
  }
  {
    SCOPED_TRACE("a drive root is refused with a notice");
    WizardRun run;
    run.Start();
    run.window.browseAnswer = L"C:\\";
    run.wizard->Change();
    // A drive root is rejected on Next: the wizard stays on the folder screen and shows a notice.
    run.wizard->Next();
    EXPECT_FALSE(run.wizard->Ended());
    EXPECT_FALSE(run.notices.shown.empty());
    EXPECT_TRUE(run.Face().folder.visible);
    EXPECT_FALSE(run.files.FileExists(L"C:\\a.txt"));
  }
}

TEST(Wizard, ARefusedAttemptGoesBackToTheFolderScreen) {
  {
    SCOPED_TRACE("files to install exist in the folder: the settings read again");
    WizardRun run;
    // The file is added before Start so that it already sits in the target folder when the wizard
    // loads.
    run.m.files.AddFile(std::wstring(kProgram) + L"\\a.txt", "someone else's");
    run.Start();
    run.wizard->Next();
    EXPECT_FALSE(run.wizard->Ended());
    EXPECT_TRUE(run.Face().folder.visible);
    // The refusal reads the settings again exactly once, and the file keeps its earlier content.
    EXPECT_EQ(run.initialLoads, 1);
    EXPECT_EQ(run.m.files.Content(std::wstring(kProgram) + L"\\a.txt"), "someone else's");
  }
  {
    SCOPED_TRACE("already installed: ends at load with 12");
    WizardRun run;
    bool created = false;
    // An uninstall key for the package in the 32-bit registry view marks it as installed before
    // Start. The wizard then ends during Load with exit code 12.
    run.m.registry.CreateKey({platform::RegistryRoot::LocalMachine,
                              L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\Demo 1.0",
                              platform::RegistryView::Bits32},
                             created);
    run.Start();
    EXPECT_TRUE(run.wizard->Ended());
    EXPECT_EQ(run.state.ExitCode, 12);
  }
}

}  // namespace
}  // namespace tovak
