// The classic install window driven as a user drives it, on the in-memory
// machine: its window is a recorder that shows nothing, answers the dialogs
// as the test says, and lets the test click while the install runs.
#include "engine/setup/classic_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/language_text.h"
#include "core/wizard_texts.h"
#include "engine/setup/setup_windows.h"
#include "support/unattended_installation.h"

namespace tovak {
namespace {

struct RecordingClassicWindow : ClassicWindow {
  void Show(const ClassicFace& face) override {
    shown = face;
    ++shows;
  }
  void ProcessMessages() override {
    ++pumps;
    if (clickAtPump && pumps == clickAtPump) clickDuringInstall();
  }
  bool AskCreateFolder() override {
    ++createQuestions;
    return createAnswer;
  }
  // The user selects disagree, then agree, as the answer needs, and answers.
  DisclaimerAnswer ShowDisclaimer(const DisclaimerFace& face) override {
    disclaimer = face;
    installEnabledAtFirst = face.install.enabled;
    SelectDisclaimerOption(disclaimer, disclaimerAnswer == DisclaimerAnswer::Install);
    ++disclaimers;
    return disclaimerAnswer;
  }
  SuccessAnswer ShowSuccess(const SuccessFace& face) override {
    success = face;
    ++successes;
    return successAnswer;
  }

  ClassicFace shown;
  int shows = 0, pumps = 0, createQuestions = 0, disclaimers = 0, successes = 0;
  bool createAnswer = true, installEnabledAtFirst = true;
  DisclaimerAnswer disclaimerAnswer = DisclaimerAnswer::Install;
  DisclaimerFace disclaimer;
  SuccessAnswer successAnswer;
  SuccessFace success;
  int clickAtPump = 0;  // the pump of the install at which the test clicks
  std::function<void()> clickDuringInstall;
};

// An interactive classic run of the package of the unattended tests,
// through its start-up up to the window's load.
struct ClassicRun : Installation {
  // `gui`: more lines of the GUI section; `beforeLoad` changes what start-up decided.
  void Start(const std::wstring& gui = L"", const std::wstring& sections = L"",
             const std::function<void(InstallerState&)>& beforeLoad = nullptr) {
    Definition(L"", L"<GUI>\r\nGUITYPE: CLASSIC\r\n" + gui + L"</GUI>\r\n" + sections);
    m.system.SetCommandLine(L"\"" + std::wstring(kPackage) + L"\\Setup.exe\"");
    const SetupIdentity identity = PackageSetup();
    log = std::make_unique<InstallLog>(state, machine, files, os);
    runLog.target = log.get();
    startup = std::make_unique<SetupStartup>(state, machine, services, notices, *log, identity);
    startup->Load();
    startup->RunInitialLoad();
    if (beforeLoad) beforeLoad(state);
    classic = std::make_unique<ClassicInstall>(state, machine, services, notices, *log, &window, [this] {
      ++initialLoads;
      startup->RunInitialLoad();
    });
    classic->Load();
  }
  ~ClassicRun() { runLog.target = nullptr; }
  bool InstalledIn(const std::wstring& folder) { return files.FileExists(folder + L"\\a.txt"); }
  int Noticed(const std::wstring& text) const {
    return static_cast<int>(std::count(notices.shown.begin(), notices.shown.end(), L"notice: " + text));
  }
  const ClassicFace& Face() { return window.shown; }

  RecordingClassicWindow window;
  std::unique_ptr<InstallLog> log;
  std::unique_ptr<SetupStartup> startup;
  std::unique_ptr<ClassicInstall> classic;
  int initialLoads = 0;
};

const std::wstring kElsewhere = L"C:\\Apps\\Demo";

TEST(ClassicInstall, InstallNowInstallsAndTheFinishWindowEndsSetup) {
  ClassicRun run;
  run.Start();
  const ClassicFace& face = run.Face();
  EXPECT_EQ(face.caption, L"Demo 1.0 Setup Program");
  EXPECT_EQ(face.title.text, L"Demo Setup");
  EXPECT_EQ(face.installNow.text, L"Install\r\nNow!");
  EXPECT_EQ(face.folderText.text, kProgram);
  EXPECT_EQ(face.folderList.text, L"C:\\Program Files");
  EXPECT_EQ(face.drive.text, L"C:");
  EXPECT_FALSE(face.restoreDefaults.visible);
  EXPECT_EQ(face.width, 8700);
  EXPECT_EQ(face.height, 5455);
  EXPECT_EQ(face.frame.place.top, 840);  // moved up once
  run.classic->InstallNow();
  EXPECT_TRUE(run.InstalledIn(kProgram));
  EXPECT_TRUE(run.classic->Ended());
  EXPECT_EQ(run.state.ExitCode, 0);
  EXPECT_GT(run.window.pumps, 0);
  EXPECT_EQ(run.notices.shown.front(), L"progress Installing Demo: Installing Demo.  Please wait...");
  // Neither a program nor a readme to offer: only the title and OK, 2580 high.
  ASSERT_EQ(run.window.successes, 1);
  const SuccessFace& success = run.window.success;
  EXPECT_EQ(success.caption, L"Install Successful");
  EXPECT_EQ(success.title.text, L"Demo 1.0 has been successfully installed on your computer!");
  EXPECT_FALSE(success.openProgram.visible || success.readme.visible || success.restartLater.visible);
  EXPECT_EQ(success.height, 2580);
  EXPECT_EQ(success.ok.place.top, 1200);
  EXPECT_TRUE(run.files.FileExists(run.KeptLog()));
}

// The finish window offers what the package names; its answers are the wishes
// the end of Setup acts on. Its close box with a restart due means "later".
TEST(ClassicInstall, TheFinishWindowsBoxesAndItsCloseBox) {
  {
    SCOPED_TRACE("program and readme offered");
    ClassicRun run;
    run.Start(L"", L"<MISCELLANEOUS>\r\nOPENPROGRAM: <PROGRAMFOLDER>\\a.txt\r\nOPENREADME: <PROGRAMFOLDER>\\docs\\b.txt"
                   L"<UNCHECKED>\r\n</MISCELLANEOUS>\r\n");
    run.window.successAnswer.openProgram = false;
    run.window.successAnswer.readme = true;
    run.classic->InstallNow();
    const SuccessFace& success = run.window.success;
    EXPECT_TRUE(success.openProgram.visible && success.openProgram.checked);
    EXPECT_EQ(success.openProgram.text, L"Open the Demo program when you click OK");
    EXPECT_TRUE(success.readme.visible);
    EXPECT_FALSE(success.readme.checked);
    EXPECT_EQ(success.height, 3240);
    EXPECT_FALSE(run.state.OpenProgramChecked);
    EXPECT_TRUE(run.state.OpenReadmeChecked);
  }
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "restart due, window closed" : "restart due, OK with restart later unticked");
    ClassicRun run;
    run.Start(L"", L"<MISCELLANEOUS>\r\nREBOOT: 1\r\nOPENPROGRAM: <PROGRAMFOLDER>\\a.txt\r\n</MISCELLANEOUS>\r\n");
    run.window.successAnswer.closed = closed;
    run.classic->InstallNow();
    const SuccessFace& success = run.window.success;
    EXPECT_TRUE(success.restartTitle.visible && success.restartLater.visible);
    EXPECT_FALSE(success.openProgram.visible);
    EXPECT_EQ(run.m.system.Restarts().size(), closed ? 0u : 1u);
    EXPECT_EQ(run.state.ExitCode, closed ? 3010 : 0);
  }
}

TEST(ClassicInstall, TheDisclaimerMustBeAgreedToBeforeTheInstall) {
  {
    SCOPED_TRACE("agreed");
    ClassicRun run;
    run.Start(L"", L"<DISCLAIMER>\r\nThe terms of use.\r\n</DISCLAIMER>\r\n");
    run.classic->InstallNow();
    EXPECT_EQ(run.window.disclaimers, 1);
    EXPECT_FALSE(run.window.installEnabledAtFirst);
    EXPECT_TRUE(run.window.disclaimer.install.enabled);
    EXPECT_EQ(run.window.disclaimer.caption, L"Demo 1.0 Information");
    EXPECT_EQ(run.window.disclaimer.title.text, run.window.disclaimer.caption);
    EXPECT_NE(run.window.disclaimer.label.text.find(L"The terms of use."), std::wstring::npos);
    EXPECT_TRUE(run.InstalledIn(kProgram));
  }
  for (DisclaimerAnswer answer : {DisclaimerAnswer::Cancel, DisclaimerAnswer::Closed}) {
    SCOPED_TRACE(answer == DisclaimerAnswer::Cancel ? "cancelled" : "closed");
    ClassicRun run;
    run.Start(L"", L"<DISCLAIMER>\r\nThe terms of use.\r\n</DISCLAIMER>\r\n");
    run.window.disclaimerAnswer = answer;
    run.classic->InstallNow();
    EXPECT_TRUE(run.classic->Ended());
    EXPECT_EQ(run.state.ExitCode, 22);
    EXPECT_FALSE(run.files.FolderExists(kProgram));
  }
  {
    SCOPED_TRACE("the language's file missing");
    ClassicRun run;
    run.Start(L"", L"<DISCLAIMER>\r\nDEFAULT<USE>licence.txt\r\n</DISCLAIMER>\r\n");
    run.classic->InstallNow();
    EXPECT_EQ(run.window.disclaimers, 0);
    EXPECT_EQ(run.state.ExitCode, 26);
    EXPECT_EQ(run.Noticed(L"The license/disclaimer file specified for this language cannot be found. You cannot "
                          L"install this program."),
              1);
  }
}

// A short text reads in the label, a long one scrolls; a file scrolls
// whatever its length unless the package asks for the label.
TEST(ClassicInstall, TheDisclaimerTextInTheLabelOrTheScrollingBox) {
  struct Case {
    std::size_t length;
    bool fromFile;
    long long type;
    bool scrolling;
  };
  const Case cases[] = {{525, false, -1, false}, {526, false, -1, true}, {526, false, 0, false},
                        {20, false, 1, true},    {20, true, -1, true},   {20, true, 0, false},
                        {526, true, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.fromFile ? " from a file, type " : " inline, type ") +
                 std::to_string(c.type));
    InstallerState state;
    state.Language = kLanguageEnglish;
    state.DisclaimerType = c.type;
    const std::wstring text(c.length, L'x');
    const DisclaimerFace face = DisclaimerFaceFor(state, text, c.fromFile);
    EXPECT_EQ(face.textBox.visible, c.scrolling);
    EXPECT_EQ(face.label.visible, !c.scrolling);
    EXPECT_EQ((c.scrolling ? face.textBox : face.label).text, text);
  }
}

TEST(ClassicInstall, TheLinkBoxesPlacesAndTheWindowsHeight) {
  struct Case {
    const char* name;
    std::wstring gui;
    int language;
    bool programs, startMenu, desktop;  // visible
    int programsLeft, startMenuLeft, desktopLeft, boxHeight, windowHeight;
  };
  const Case cases[] = {
      {"only the Desktop box", L"PROGRAMSCHECKVISIBLE: 0\r\n", 100, false, false, true, 0, 0, 120, 492, 5455},
      {"Programs and Desktop", L"", 100, true, false, true, 120, 0, 2632, 492, 5455},
      {"all three at their design places", L"STARTMENUCHECKVISIBLE: 1\r\n", 100, true, true, true, 120, 2640, 5760,
       492, 5455},
      {"short captions keep the design height", L"", 1000, true, false, true, 120, 0, 2632, 372, 5455},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClassicRun run;
    run.Start(c.gui, L"", [&](InstallerState& s) { s.Language = c.language; });
    const ClassicFace& face = run.Face();
    EXPECT_EQ(face.programs.visible, c.programs);
    EXPECT_EQ(face.startMenu.visible, c.startMenu);
    EXPECT_EQ(face.desktop.visible, c.desktop);
    if (c.programs) {
      EXPECT_EQ(face.programs.place.left, c.programsLeft);
    }
    if (c.startMenu) {
      EXPECT_EQ(face.startMenu.place.left, c.startMenuLeft);
    }
    if (c.desktop) {
      EXPECT_EQ(face.desktop.place.left, c.desktopLeft);
    }
    EXPECT_EQ(face.desktop.place.height, c.boxHeight);
    EXPECT_EQ(face.desktop.place.top, 4560);
    EXPECT_EQ(face.height, c.windowHeight);
    EXPECT_FALSE(face.allUsers.visible || face.currentUser.visible);
  }
  {
    SCOPED_TRACE("the all-users box grows the window once");
    ClassicRun run;
    run.Start(L"", L"", [](InstallerState& s) {
      s.SHOWLINKCHANGEOPTION = true;
      s.LinkScope = L"ALL";
    });
    EXPECT_TRUE(run.Face().allUsers.visible && run.Face().allUsers.checked);
    EXPECT_EQ(run.Face().allUsers.place.top, 5070);
    EXPECT_EQ(run.Face().height, 5855);
    run.classic->Tick(ClassicBox::AllUsers, false);
    EXPECT_TRUE(run.Face().restoreDefaults.visible);
    run.classic->RestoreDefaults();
    EXPECT_EQ(run.Face().height, 5855);
    EXPECT_EQ(run.Face().allUsers.place.top, 5070);
    EXPECT_TRUE(run.Face().allUsers.checked);
  }
}

TEST(ClassicInstall, TheLanguageFontSizes) {
  struct Case {
    int language;
    double instructions, labels, cancel, boxes;
  };
  const Case cases[] = {{100, 9.75, 9, 9.75, 9}, {800, 14, 12, 11, 10}, {1000, 16, 14, 11, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    ClassicRun run;
    run.Start(L"", L"", [&](InstallerState& s) { s.Language = c.language; });
    const ClassicFace& face = run.Face();
    EXPECT_EQ(face.languageFont, c.language != 100);
    EXPECT_EQ(face.title.points, 15.75);
    EXPECT_EQ(face.instructions.points, c.instructions);
    EXPECT_EQ(face.driveLabel.points, c.labels);
    EXPECT_EQ(face.cancel.points, c.cancel);
    EXPECT_EQ(face.restoreDefaults.points, c.language == 100 ? 9.75 : 11);
    EXPECT_EQ(face.programs.points, c.boxes);
    EXPECT_EQ(face.installNow.points, 12);
  }
}

// Modes 2 and 3 keep the folder; mode 3 puts the old version's folder in,
// and the install goes there.
TEST(ClassicInstall, UpgradeFolderModes) {
  const std::wstring old = L"C:\\Old Demo";
  for (long long mode : {1LL, 2LL, 3LL}) {
    SCOPED_TRACE(mode);
    ClassicRun run;
    run.m.files.AddFolder(old);
    run.Start(L"", L"", [&](InstallerState& s) {
      s.TYPE = ProgramType::Patch;
      s.OriginalType = ProgramType::ApplicationWithUpgradeSupport;
      s.UPGRADEFOLDERMODE = mode;
      s.OldName = L"Demo 0.9";
      s.OldVersionFolder = old;
    });
    const ClassicFace& face = run.Face();
    EXPECT_EQ(face.instructions.text, UpgradeInstructions(kLanguageEnglish, mode, L"Demo 0.9"));
    EXPECT_EQ(face.folderText.locked, mode > 1);
    EXPECT_EQ(face.drive.enabled && face.folderList.enabled, mode == 1);
    EXPECT_EQ(face.folderText.text, mode == 3 ? old : std::wstring(kProgram));
    run.classic->EditFolder(kElsewhere);
    EXPECT_EQ(run.Face().folderText.text, mode == 1 ? kElsewhere : mode == 3 ? old : std::wstring(kProgram));
    if (mode != 3) continue;
    EXPECT_FALSE(face.restoreDefaults.visible);
    run.classic->RestoreDefaults();
    EXPECT_EQ(run.Face().folderText.text, old);
    EXPECT_TRUE(run.Face().folderText.locked);
    EXPECT_FALSE(run.Face().restoreDefaults.visible);
  }
}

TEST(ClassicInstall, TheFolderNoticesComeOnceOnTheFirstEdit) {
  ClassicRun run;
  // A per-user install whose base folder stands in for the package's.
  run.Start(L"", L"", [](InstallerState& s) {
    s.MSGONFOLDERCHANGE = L"Choose with care.";
    s.installScope = InstallScope::PerUser;
  });
  run.classic->EditFolder(std::wstring(kProgram));  // the default itself: nothing
  EXPECT_EQ(run.Noticed(L"Choose with care."), 0);
  EXPECT_FALSE(run.Face().restoreDefaults.visible);
  for (const wchar_t* typed : {L"C:\\A", L"C:\\Ap", L"C:\\App"}) run.classic->EditFolder(typed);
  EXPECT_EQ(run.Noticed(L"Choose with care."), 1);
  EXPECT_EQ(run.Noticed(L"Because you are not an Administrator user, it is highly suggested that you install to the "
                        L"default folder.  If you choose a different folder, the installation may fail."),
            1);
  EXPECT_EQ(run.notices.shown.size(), 2u);
  EXPECT_TRUE(run.Face().restoreDefaults.visible);
  EXPECT_EQ(run.Face().folderText.text, L"C:\\App");
  run.classic->RestoreDefaults();
  EXPECT_EQ(run.Face().folderText.text, kProgram);
  EXPECT_FALSE(run.Face().restoreDefaults.visible);
  run.classic->ChooseFolder(L"C:\\Users");
  EXPECT_EQ(run.Face().folderText.text, L"C:\\Users");
  EXPECT_EQ(run.Noticed(L"Choose with care."), 1);
}

// Refusals leave the user in the window to choose again.
TEST(ClassicInstall, AChoiceThatIsRefusedStaysInTheWindow) {
  {
    SCOPED_TRACE("a drive that cannot be read, then nothing chosen");
    ClassicRun run;
    run.Start();
    run.classic->ChooseDrive(L"Q:");
    EXPECT_EQ(run.Noticed(L"There is no disk in the drive / device unavailable."), 1);
    EXPECT_FALSE(run.Face().folderList.visible);
    EXPECT_EQ(run.Face().folderText.text, L"");
    run.classic->InstallNow();
    EXPECT_EQ(run.Noticed(L"Error: You have not selected a folder to install to."), 1);
    EXPECT_FALSE(run.classic->Ended());
    EXPECT_FALSE(run.classic->Installing());
  }
  {
    SCOPED_TRACE("a missing folder made only on Yes");
    ClassicRun run;
    run.Start();
    run.classic->EditFolder(kElsewhere);
    run.window.createAnswer = false;
    run.classic->InstallNow();
    EXPECT_FALSE(run.classic->Ended());
    EXPECT_FALSE(run.files.FolderExists(kElsewhere));
    run.window.createAnswer = true;
    run.classic->InstallNow();
    EXPECT_EQ(run.window.createQuestions, 2);
    EXPECT_TRUE(run.InstalledIn(kElsewhere));
  }
  {
    SCOPED_TRACE("the program files folder itself gets the program's folder");
    ClassicRun run;
    run.Start();
    run.classic->EditFolder(L" c:\\program files\\ ");
    run.classic->InstallNow();
    EXPECT_EQ(run.window.createQuestions, 0);
    EXPECT_EQ(run.state.InstallFolder, L"c:\\program files\\Demo 1.0");
    EXPECT_TRUE(run.InstalledIn(kProgram));
  }
  {
    SCOPED_TRACE("files to install exist in the folder: the settings read again");
    ClassicRun run;
    run.m.files.AddFile(std::wstring(kProgram) + L"\\a.txt", "someone else's");
    run.Start();
    run.classic->EditFolder(std::wstring(kProgram) + L"\\");
    run.classic->InstallNow();
    EXPECT_FALSE(run.classic->Ended());
    EXPECT_FALSE(run.classic->Installing());
    EXPECT_EQ(run.initialLoads, 1);
    EXPECT_EQ(run.Face().folderText.text, kProgram);  // the window loaded again
    EXPECT_FALSE(run.Face().waitCursor);
    EXPECT_EQ(run.m.files.Content(std::wstring(kProgram) + L"\\a.txt"), "someone else's");
  }
}

TEST(ClassicInstall, CancelAndTheCloseBox) {
  for (bool close : {false, true}) {
    SCOPED_TRACE(close ? "close box before the install" : "Cancel before the install");
    ClassicRun run;
    run.Start();
    close ? run.classic->Close() : run.classic->Cancel();
    EXPECT_TRUE(run.classic->Ended());
    EXPECT_EQ(run.state.ExitCode, 22);
    EXPECT_FALSE(run.files.FolderExists(kProgram));
  }
  {
    SCOPED_TRACE("both ignored while the install runs");
    ClassicRun run;
    run.Start();
    run.window.clickAtPump = 4;
    run.window.clickDuringInstall = [&] {
      EXPECT_TRUE(run.classic->Installing());
      run.classic->Close();
      run.classic->Cancel();
      run.classic->RestoreDefaults();
      run.classic->InstallNow();
      EXPECT_FALSE(run.classic->Ended());
    };
    run.classic->InstallNow();
    EXPECT_GE(run.window.pumps, 4);
    EXPECT_EQ(run.state.ExitCode, 0);
    EXPECT_TRUE(run.InstalledIn(kProgram));
    EXPECT_TRUE(run.files.FileExists(run.KeptLog()));
  }
}

// The end of a Passive run: a restart due or the program to open, as the
// command line allows.
TEST(ClassicInstall, APassiveRunRecordsTheProgramToOpen) {
  struct Case {
    const wchar_t* switches;
    const wchar_t* miscellaneous;
    int exitCode;
    bool openProgram;
  };
  const Case cases[] = {{L"/PASSIVE", L"OPENPROGRAM: <PROGRAMFOLDER>\\a.txt\r\n", 0, true},
                        {L"/PASSIVE /NOAUTORUN", L"OPENPROGRAM: <PROGRAMFOLDER>\\a.txt\r\n", 0, false},
                        {L"/SILENT", L"", 0, false},
                        {L"/PASSIVE /IU", L"REBOOT: 1\r\nOPENPROGRAM: <PROGRAMFOLDER>\\a.txt\r\n", 3010, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.switches));
    Installation run;
    run.Definition(L"", std::wstring(L"<MISCELLANEOUS>\r\n") + c.miscellaneous + L"</MISCELLANEOUS>\r\n");
    EXPECT_EQ(run.Install(c.switches), c.exitCode) << run.ReturnError();
    EXPECT_EQ(run.state.OpenProgramChecked, c.openProgram);
    EXPECT_FALSE(run.state.OpenReadmeChecked);
    EXPECT_TRUE(run.m.system.Restarts().empty());
  }
}

// A Passive or Silent run takes the classic window's folder, upgrade mode 3
// included, and cannot choose again where a window would.
TEST(ClassicInstall, AnUnattendedRunEndsWhereTheWindowWouldStay) {
  {
    SCOPED_TRACE("a drive root refused");
    Installation run;
    run.Definition();
    EXPECT_EQ(run.Install(L"/SILENT /D=C:\\"), 28);
    EXPECT_EQ(run.ReturnError().rfind(L"Error: C: is the root of a drive", 0), 0u) << run.ReturnError();
    EXPECT_FALSE(run.files.FileExists(L"C:\\a.txt"));
  }
}

// The program gives the classic window; one that does not ends with 28.
TEST(ClassicInstall, StartUpRunsTheClassicWindowForClassicPackages) {
  struct Windows : SetupWindows {
    WizardScreenSize Screen() override { return {1280, 1024}; }
    WizardWindow& OpenWizardWindow() override { throw std::logic_error("no wizard for CLASSIC"); }
    void RunWizard(Wizard&) override {}
    ClassicWindow& OpenClassicWindow() override { return window; }
    void RunClassic(ClassicInstall& classic) override {
      classic.Load();
      classic.InstallNow();
      ended = classic.Ended();
    }
    RecordingClassicWindow window;
    bool ended = false;
  };
  struct WithoutClassic : SetupWindows {
    WizardScreenSize Screen() override { return {1280, 1024}; }
    WizardWindow& OpenWizardWindow() override { throw std::logic_error("no wizard for CLASSIC"); }
    void RunWizard(Wizard&) override {}
  };
  for (bool given : {true, false}) {
    SCOPED_TRACE(given ? "given" : "not given");
    Installation run;
    run.Definition(L"", L"<GUI>\r\nGUITYPE: CLASSIC\r\n</GUI>\r\n");
    run.m.system.SetCommandLine(L"\"" + std::wstring(kPackage) + L"\\Setup.exe\"");
    const SetupIdentity identity = PackageSetup();
    InstallLog log(run.state, run.machine, run.files, run.os);
    run.runLog.target = &log;
    SetupStartup startup(run.state, run.machine, run.services, run.notices, log, identity);
    Windows windows;
    WithoutClassic without;
    if (given) startup.UseWindows(&windows);
    else startup.UseWindows(&without);
    std::optional<FatalCondition> fatal = FatalOf([&] {
      startup.Load();
      startup.RunInitialLoad();
      startup.LaunchInstaller();
    });
    run.runLog.target = nullptr;
    EXPECT_EQ(!fatal, given);
    if (fatal) {
      EXPECT_EQ(fatal->exitCode, 28);
    }
    EXPECT_EQ(windows.ended, given);
    EXPECT_EQ(run.files.FileExists(std::wstring(kProgram) + L"\\a.txt"), given);
  }
}

}  // namespace
}  // namespace tovak
