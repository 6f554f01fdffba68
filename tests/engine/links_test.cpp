/*
 * Tests the link phase of the installer against an in-memory machine. It checks how LINKS items
 * become shell links or internet shortcuts, where each location keyword resolves, how failures are
 * logged and reported to the user, and when an existing link is recorded for the uninstaller.
 * LinkRun prepares folders and installer state and points the shared run log at its own lines;
 * each test calls Read to fill state.LinkItems and then Run to call CreateLinks. Other tests cover
 * DesktopUserScope, the CheckLinkScope and SwitchLinkScope helpers, and whole installs through
 * Installation, including the uninstall file and rollback.
 */
#include "engine/install/link_phase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "core/definition_items.h"
#include "core/definition_settings.h"
#include "core/language_text.h"
#include "core/numbered_error.h"
#include "core/text_codec.h"
#include "core/text_helpers.h"
#include "core/uninstall_definition.h"
#include "engine/install/links.h"
#include "services/desktop_user_scope.h"
#include "support/fake_desktop_user.h"
#include "support/memory_startup.h"
#include "support/run_logs.h"
#include "support/test_helpers.h"
#include "support/unattended_installation.h"

namespace tovak {
namespace {

using Lines = std::vector<std::wstring>;

// Only the location matters to the scope checks, so every such item shares one target.
LinkItem LinkTo(const std::wstring& location) {
  LinkItem link;
  link.Target = L"a.exe";
  link.Location = location;
  return link;
}

// Passes when every expected line occurs in events in the same order, with any other lines between
// them. Each search starts where the last match was found, so events {A, X, B} with expected {A,
// B} passes but expected {B, A} fails.
bool InOrder(const Lines& events, const Lines& expected) {
  auto at = events.begin();
  for (const std::wstring& line : expected) {
    at = std::find(at, events.end(), line);
    if (at == events.end()) return false;
  }
  return true;
}

// Paths the link locations are expected to resolve to on the in-memory machine, plus the program
// folder the fixture installs into.
const wchar_t kApp[] = L"C:\\Program Files\\App";
const wchar_t kUserDesktop[] = L"C:\\Users\\user\\Desktop";
const wchar_t kPublicDesktop[] = L"C:\\Users\\Public\\Desktop";
const wchar_t kUserPrograms[] = L"C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
const wchar_t kAllPrograms[] = L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";

// The link phase of an install of "App 2.0" into C:\Program Files\App on
// the in-memory machine, with the links of a LINKS section as Setup reads them.
struct LinkRun : MemoryStartupMachine {
  // Each LinkRun starts a fresh machine and routes the shared runLog into its own lines. Silent
  // mode keeps notices from being shown unless a test changes uiMode, and Language 100 selects the
  // texts later compared through LanguageText(100, n).
  LinkRun() {
    runLog.target = &log;
    // The desktops exist from the start, but the Start Menu Programs folders do not, so PROGRAMS
    // links must create their folders. C:\Temp backs TEMP, where a silent patch writes its
    // return-error file.
    for (const wchar_t* folder : {kApp, kUserDesktop, kPublicDesktop, L"C:\\Windows", L"C:\\Temp"})
      m.files.AddFolder(folder);
    // These two files exist so that links to app.exe and to the uninstaller pass the target check.
    // Targets such as missing.exe fail it.
    m.files.AddFile(std::wstring(kApp) + L"\\app.exe", "MZ");
    m.files.AddFile(std::wstring(kApp) + L"\\Uninstall-App.exe", "MZ");
    m.system.SetEnvironment(L"TEMP", L"C:\\Temp");
    // NAME joined with the space-led VERSION gives the program group "App 2.0" that the PROGRAMS
    // locations use.
    state.InstallFolder = kApp;
    state.NAME = L"App";
    state.VERSION = L" 2.0";
    state.WindowsFolder = L"C:\\Windows";
    state.UninstallerName = L"Uninstall-App.exe";
    state.Language = 100;
    state.uiMode = UiMode::Silent;
  }
  // runLog outlives the fixture, so its target is cleared to stop later runs from writing into
  // this fixture's destroyed lines.
  ~LinkRun() { runLog.target = nullptr; }

  // Wraps the given LINKS lines in a minimal definition and reads it the way Setup does.
  // FindSections must run before ReadItems, which fills state.LinkItems.
  void Read(const std::wstring& links) {
    Lines definition = testing::Lines(L"<PROGRAMINFO>\nNAME: App\n</PROGRAMINFO>\n<INSTALL>\na.txt <TO> <PROGRAMFOLDER>\n"
                                      L"</INSTALL>\n<LINKS>\n" +
                                      links + L"\n</LINKS>\n");
    UpgradeSection upgrade;
    FindSections(state, definition);
    ReadItems(state, definition, upgrade);
  }
  // Calls CreateLinks with a folder-creating part. When failFolders is set, that part throws
  // numbered error 75 to stand for an unexpected failure; otherwise it creates the path and copies
  // the folders the file layer reports as created into createdFolders.
  LinkPhaseResult Run(DesktopUser* user = nullptr) {
    LinkPhaseParts parts;
    parts.createFolder = [this](const std::wstring& folder) {
      if (failFolders) throw NumberedError(75, L"CreateFolder", L"Path/File access error");
      files.CreateFolderPath(folder, false, 0, false);
      createdFolders.insert(createdFolders.end(), files.CreatedFolders().begin(), files.CreatedFolders().end());
    };
    parts.desktopUser = user;
    return CreateLinks(state, machine, services, notices, parts);
  }
  // When no readable shell link exists at the path, this fails the test, names the path, and
  // returns a default link.
  platform::ShellLink LinkAt(const std::wstring& path) {
    platform::ShellLink link;
    EXPECT_TRUE(m.shell.ReadShellLink(path, link)) << path;
    return link;
  }
  // Matches whole log lines only, so a line that merely contains the text does not count.
  bool Logged(const std::wstring& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

  InstallerState state;
  Lines lines;
  LinesRunLog log{lines};
  Lines createdFolders;
  // Set before Run to make every folder creation throw.
  bool failFolders = false;
};

// The phase logs this line once when any link failed. Tests use it to tell a counted error from a
// quiet skip.
const wchar_t kLinkErrors[] = L" - An error occurred trying to set one or more links so show message to user and then continue";

// Every part of the item reaches the link: the working folder is the program folder, the icon text
// splits at the comma into file and index, MAXIMIZED gives show command 3, and NAME becomes the
// description. The file is both created and recorded, and the log lines must match exactly and in
// order.
TEST(LinkPhase, WritesAShellLinkWithEverythingItsItemGives) {
  LinkRun run;
  run.Read(L"C:\\Program Files\\App\\app.exe <LOCATION> DESKTOPALL <NAME> App <ARGUMENTS> /fast \"a b\" "
           L"<ICON> C:\\Program Files\\App\\app.exe,2 <WINDOWSTATE> MAXIMIZED");
  const LinkPhaseResult result = run.Run();

  const std::wstring file = std::wstring(kPublicDesktop) + L"\\App.lnk";
  const platform::ShellLink link = run.LinkAt(file);
  EXPECT_EQ(link.target, L"C:\\Program Files\\App\\app.exe");
  EXPECT_EQ(link.arguments, L"/fast \"a b\"");
  EXPECT_EQ(link.workingFolder, kApp);
  EXPECT_EQ(link.iconFile, L"C:\\Program Files\\App\\app.exe");
  EXPECT_EQ(link.iconIndex, 2);
  EXPECT_EQ(link.showCommand, 3);
  EXPECT_EQ(link.description, L"App");
  EXPECT_EQ(result.RecordedFiles, Lines{file});
  EXPECT_EQ(result.CreatedFiles, Lines{file});
  EXPECT_EQ(run.lines, (Lines{L" - BEGIN Processing Links", L"",
                              L" - Processing link: App<TO>C:\\Program Files\\App\\app.exe",
                              L" - Preparing to create link", L" - Link arguments: /fast \"a b\"",
                              L" - Link is for DesktopALL", L" - Ready to create link", L" - Link created successfully",
                              L" - END Processing Links"}));
  EXPECT_TRUE(run.notices.shown.empty());
}

// The window states a link file knows: the normal window is SW_SHOWNORMAL.
TEST(LinkPhase, WindowStatesBecomeShowCommands) {
  // The short forms MAX and MIN work as well: MAX gives 3, MIN gives 7, and NORMAL or a missing
  // WINDOWSTATE gives 1. The empty case adds no WINDOWSTATE tag at all.
  const std::pair<const wchar_t*, int> cases[] = {{L"MAX", 3}, {L"MIN", 7}, {L"NORMAL", 1}, {L"", 1}};
  for (const auto& [state, show] : cases) {
    LinkRun run;
    run.Read(std::wstring(L"C:\\Program Files\\App\\app.exe <LOCATION> DESKTOPUSER <NAME> App") +
             (*state ? std::wstring(L" <WINDOWSTATE> ") + state : L""));
    run.Run();
    EXPECT_EQ(run.LinkAt(std::wstring(kUserDesktop) + L"\\App.lnk").showCommand, show) << state;
  }
}

// Each keyword's folder (the program group for the Programs folders), a
// folder path as given, and the fallbacks where the shell knows no folder.
TEST(LinkPhase, LocationsAndTheirFallbacks) {
  // unknownFolders lists the special folder codes that are blanked before the run, to force the
  // fallbacks.
  struct Case {
    std::wstring location;
    std::vector<int> unknownFolders;
    std::wstring file, logLine;
  };
  const std::wstring startMenu = L"C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu";
  // Keywords match in any case, and a trailing backslash after a subfolder is dropped. PROGRAMS
  // keywords insert the group "App 2.0", and STARTUP keywords land in Startup under the Programs
  // folders. The last four rows walk the fallbacks: blanking one code moves DESKTOPALL to the
  // user's desktop, and blanking two falls back to C:\Windows\Desktop. The log keeps the keyword's
  // own name in every case.
  const Case cases[] = {
      {L"DESKTOPUSER", {}, std::wstring(kUserDesktop) + L"\\A.lnk", L"DesktopUser"},
      {L"DesktopAll", {}, std::wstring(kPublicDesktop) + L"\\A.lnk", L"DesktopALL"},
      {L"STARTMENUUSER", {}, startMenu + L"\\A.lnk", L"StartMenuUser"},
      {L"STARTMENUALL\\Sub\\", {}, L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Sub\\A.lnk", L"StartMenuALL"},
      {L"PROGRAMSUSER", {}, std::wstring(kUserPrograms) + L"\\App 2.0\\A.lnk", L"ProgramsUser"},
      {L"PROGRAMSALL\\Tools", {}, std::wstring(kAllPrograms) + L"\\App 2.0\\Tools\\A.lnk", L"ProgramsALL"},
      {L"STARTUPUSER", {}, std::wstring(kUserPrograms) + L"\\Startup\\A.lnk", L"StartupUser"},
      {L"STARTUPALL", {}, std::wstring(kAllPrograms) + L"\\Startup\\A.lnk", L"StartupALL"},
      {L"C:\\Custom\\Links", {}, L"C:\\Custom\\Links\\A.lnk", L"non-predefined/<&Hx> location"},
      {L"DESKTOPALL", {0x19}, std::wstring(kUserDesktop) + L"\\A.lnk", L"DesktopALL"},
      {L"DESKTOPALL", {0x19, 0x00}, L"C:\\Windows\\Desktop\\A.lnk", L"DesktopALL"},
      {L"PROGRAMSALL", {0x17, 0x02}, L"C:\\Windows\\Start Menu\\Programs\\App 2.0\\A.lnk", L"ProgramsALL"},
      {L"STARTUPUSER", {0x07}, L"C:\\Windows\\Start Menu\\Programs\\Startup\\A.lnk", L"StartupUser"},
  };
  for (const Case& c : cases) {
    LinkRun run;
    // An empty path makes the shell report that special folder as unknown.
    for (int csidl : c.unknownFolders) run.m.system.SetSpecialFolder(csidl, L"");
    run.Read(L"C:\\Program Files\\App\\app.exe <LOCATION> " + c.location + L" <NAME> A");
    const LinkPhaseResult result = run.Run();
    EXPECT_TRUE(run.m.files.Exists(c.file)) << c.location;
    EXPECT_EQ(result.RecordedFiles, Lines{c.file}) << c.location;
    EXPECT_TRUE(run.Logged(L" - Link is for " + c.logLine)) << c.location;
  }
}

// Missing folders are made by the caller (and so recorded for the uninstaller), with their log line.
TEST(LinkPhase, MissingFoldersAreCreatedThroughTheInstall) {
  // Neither the group nor its Tools folder exists, so both go through createFolder and land in
  // createdFolders. The log line names only the full path.
  LinkRun run;
  run.Read(L"C:\\Program Files\\App\\app.exe <LOCATION> PROGRAMSALL\\Tools <NAME> A");
  run.Run();
  const std::wstring group = std::wstring(kAllPrograms) + L"\\App 2.0";
  EXPECT_TRUE(run.Logged(L" - Folder does not exist so creating it: " + group + L"\\Tools"));
  EXPECT_NE(std::find(run.createdFolders.begin(), run.createdFolders.end(), group), run.createdFolders.end());
  EXPECT_NE(std::find(run.createdFolders.begin(), run.createdFolders.end(), group + L"\\Tools"),
            run.createdFolders.end());
}

// An offered, cleared window option keeps links out of its locations, by
// keyword or by a folder path's words; an option not offered never does,
// and nothing keeps links out of the Startup folders.
TEST(LinkPhase, WindowOptionsSuppressTheirLocations) {
  // Member pointers let one table drive all three option pairs.
  struct Case {
    std::wstring location;
    bool InstallerState::*visible;
    bool InstallerState::*value;
    bool visibleSetting;
    bool created;
  };
  // The desktop option blocks the DESKTOP keywords and any path containing "DeskTop" in any case.
  // The Start Menu option blocks a path ending in "Start Menu" but not one ending in "Start
  // Menu\Programs", which the programs option blocks instead. No option blocks STARTUPALL.
  const Case cases[] = {
      {L"DESKTOPUSER", &InstallerState::DESKTOPCHECKVISIBLE, &InstallerState::DESKTOPCHECKVALUE, true, false},
      {L"DESKTOPUSER", &InstallerState::DESKTOPCHECKVISIBLE, &InstallerState::DESKTOPCHECKVALUE, false, true},
      {L"C:\\Users\\Me\\DeskTop", &InstallerState::DESKTOPCHECKVISIBLE, &InstallerState::DESKTOPCHECKVALUE, true, false},
      {L"STARTMENUALL", &InstallerState::STARTMENUCHECKVISIBLE, &InstallerState::STARTMENUCHECKVALUE, true, false},
      {L"C:\\X\\Start Menu", &InstallerState::STARTMENUCHECKVISIBLE, &InstallerState::STARTMENUCHECKVALUE, true, false},
      {L"C:\\X\\Start Menu\\Programs", &InstallerState::STARTMENUCHECKVISIBLE, &InstallerState::STARTMENUCHECKVALUE,
       true, true},
      {L"C:\\X\\Start Menu\\Programs", &InstallerState::PROGRAMSCHECKVISIBLE, &InstallerState::PROGRAMSCHECKVALUE, true,
       false},
      {L"PROGRAMSUSER", &InstallerState::PROGRAMSCHECKVISIBLE, &InstallerState::PROGRAMSCHECKVALUE, true, false},
      {L"STARTUPALL", &InstallerState::PROGRAMSCHECKVISIBLE, &InstallerState::PROGRAMSCHECKVALUE, true, true},
  };
  for (const Case& c : cases) {
    LinkRun run;
    // The value is cleared in every row, so only whether the option is offered decides the
    // outcome.
    run.state.*c.visible = c.visibleSetting;
    run.state.*c.value = false;
    run.Read(L"C:\\Program Files\\App\\app.exe <LOCATION> " + c.location + L" <NAME> A");
    const LinkPhaseResult result = run.Run();
    EXPECT_EQ(result.CreatedFiles.size(), c.created ? 1u : 0u) << c.location << " visible " << c.visibleSetting;
    EXPECT_EQ(result.RecordedFiles.size(), c.created ? 1u : 0u) << c.location;
    EXPECT_EQ(run.Logged(L" - Link not created because the user chose not to allow links to this location"),
              !c.created)
        << c.location;
    // A link the user chose to keep out is not counted as an error.
    EXPECT_FALSE(run.Logged(kLinkErrors)) << c.location;
  }
}

TEST(LinkPhase, WebAddressesBecomeInternetShortcuts) {
  LinkRun run;
  // With UTF-16LE as the default code page, the .url files begin with that byte order mark and are
  // encoded in it.
  run.files.SetDefaultCodePage(kCpUtf16Le);
  run.Read(L"www.example.com/app <LOCATION> DESKTOPUSER <NAME> Site\n"
           L"HTTPS://example.com/help <LOCATION> DESKTOPUSER <NAME> Help <ICON> C:\\Program Files\\App\\app.exe,3");
  const LinkPhaseResult result = run.Run();

  const std::wstring site = std::wstring(kUserDesktop) + L"\\Site.url";
  const std::wstring help = std::wstring(kUserDesktop) + L"\\Help.url";
  EXPECT_EQ(result.CreatedFiles, (Lines{site, help}));
  const std::string bom = ByteOrderMark(kCpUtf16Le);
  ASSERT_EQ(run.m.files.Content(site).substr(0, bom.size()), bom);
  EXPECT_EQ(DecodeUnicode(kCpUtf16Le, run.m.files.Content(site).substr(bom.size())),
            L"[InternetShortcut]\r\nURL=www.example.com/app\r\n");
  EXPECT_EQ(DecodeUnicode(kCpUtf16Le, run.m.files.Content(help).substr(bom.size())),
            L"[InternetShortcut]\r\nURL=HTTPS://example.com/help\r\nIconIndex=3\r\n"
            L"IconFile=C:\\Program Files\\App\\app.exe\r\n");
  // The run leaves ShellRefreshNeeded set.
  EXPECT_TRUE(run.state.ShellRefreshNeeded);
}

// Failures of single links are logged and counted; the phase goes on and
// tells the user once, at the end.
TEST(LinkPhase, FailedLinksAreCountedAndToldOnce) {
  LinkRun run;
  // Normal mode is needed here so that the closing notice is actually shown.
  run.state.uiMode = UiMode::Normal;
  // A plain file already holds the name Taken, so creating that link must fail without overwriting
  // the file.
  run.m.files.AddFile(std::wstring(kUserDesktop) + L"\\Taken.lnk", "user's own");
  // There are three failures (a missing target, an unresolved folder code, and a taken name),
  // followed by one good link. The phase keeps going, so Fine is still created.
  run.Read(L"C:\\Program Files\\App\\missing.exe <LOCATION> DESKTOPUSER <NAME> Missing\n"
           L"C:\\Program Files\\App\\app.exe <LOCATION> <FOLDERNOTFOUND>\\x <NAME> Nowhere\n"
           L"C:\\Program Files\\App\\app.exe <LOCATION> DESKTOPUSER <NAME> Taken\n"
           L"C:\\Program Files\\App\\app.exe <LOCATION> DESKTOPUSER <NAME> Fine");
  const LinkPhaseResult result = run.Run();

  for (const wchar_t* line :
       {L" - ERROR: Link path is not valid - link not created",
        L" - Link not created because the special folder code (i.e. <&Hx> ) location couldn't be located on this "
        L"computer",
        L" - Link cannot be created because a link with the same name already exists", kLinkErrors})
    EXPECT_TRUE(run.Logged(line)) << line;
  EXPECT_EQ(run.m.files.Content(std::wstring(kUserDesktop) + L"\\Taken.lnk"), "user's own");
  EXPECT_EQ(result.CreatedFiles, Lines{std::wstring(kUserDesktop) + L"\\Fine.lnk"});
  // The user sees text 38 once for all three failures, and the same text is kept in NoticeText.
  EXPECT_EQ(run.notices.shown, Lines{L"notice: " + LanguageText(100, 38)});
  EXPECT_EQ(run.state.NoticeText, LanguageText(100, 38));
}

// A link that was there before is recorded for the uninstaller only when it
// is this program's: it starts something in the program folder, or an
// earlier install into the folder recorded it.
TEST(LinkPhase, AnExistingLinkIsRecordedOnlyWhenItIsOurs) {
  // listedEarlier places an uninstall file that lists the link in the program folder before the
  // run.
  struct Case {
    const char* name;
    std::wstring existingTarget;  // empty: not a shell link at all
    bool listedEarlier;
    bool recorded;
  };
  // The Apple row shows that the program folder is compared as a whole path, not as a text prefix:
  // "C:\Program Files\Apple" does not count as "C:\Program Files\App".
  const Case cases[] = {
      {"another program's", L"C:\\Other\\other.exe", false, false},
      {"this program's", L"C:\\Program Files\\App\\app.exe", false, true},
      {"a folder that only starts like ours", L"C:\\Program Files\\Apple\\a.exe", false, false},
      {"listed by an earlier uninstall file", L"C:\\Other\\other.exe", true, true},
      {"not a link, listed earlier", L"", true, true},
  };
  for (const Case& c : cases) {
    LinkRun run;
    const std::wstring file = std::wstring(kUserDesktop) + L"\\A.lnk";
    if (c.existingTarget.empty()) {
      run.m.files.AddFile(file, "text");
    } else {
      platform::ShellLink existing;
      existing.target = c.existingTarget;
      ASSERT_TRUE(run.m.shell.CreateShellLink(file, existing));
    }
    if (c.listedEarlier) {
      // The earlier definition is written as UTF-8 text with CRLF line ends to Tovakun.dat, and
      // UninstallFileNumber is set to 1.
      UninstallDefinition earlier;
      earlier.FileEntries = {L"C:\\Program Files\\App\\app.exe", file};
      std::wstring text;
      for (const std::wstring& line : UninstallDefinitionLines(earlier)) text += line + L"\r\n";
      run.m.files.AddFile(std::wstring(kApp) + L"\\Tovakun.dat", EncodeUnicode(kCpUtf8, text));
      run.state.UninstallFileNumber = 1;
    }
    run.Read(L"C:\\Program Files\\App\\app.exe <LOCATION> DESKTOPUSER <NAME> A");
    const LinkPhaseResult result = run.Run();
    EXPECT_EQ(result.RecordedFiles, c.recorded ? Lines{file} : Lines{}) << c.name;
    // The existing file is never replaced, and every case counts as a link error, even the cases
    // where the link is recorded.
    EXPECT_TRUE(result.CreatedFiles.empty()) << c.name;
    EXPECT_TRUE(run.Logged(kLinkErrors)) << c.name;
  }
}

TEST(LinkPhase, ALinkTheShellDidNotWriteIsAnErrorAndStillRecorded) {
  LinkRun run;
  // The shell reports success but writes no link. The link is still recorded for uninstall, yet it
  // is not listed as created.
  run.m.shell.SetShellLinksFail(true);
  run.Read(L"C:\\Program Files\\App\\app.exe <LOCATION> DESKTOPUSER <NAME> A");
  const LinkPhaseResult result = run.Run();
  EXPECT_TRUE(run.Logged(L" - ERROR: The link was supposed to be created, but an error occurred and it was not."));
  EXPECT_EQ(result.RecordedFiles, Lines{std::wstring(kUserDesktop) + L"\\A.lnk"});
  EXPECT_TRUE(result.CreatedFiles.empty());
}

// No window may wait in a silent install: the notice an upgrade or a patch
// would have shown goes to the log and the return-error file instead.
TEST(LinkPhase, SilentInstallsShowNoNotice) {
  struct Case {
    UiMode mode;
    ProgramType type, original;
    bool shown, returnError;
  };
  // Normal and Passive modes show the notice, and Silent never does. A silent Patch writes
  // tovakreturnerror.dat and logs the notice text, whatever its original type; a silent
  // Application does neither.
  const Case cases[] = {
      {UiMode::Normal, ProgramType::Application, ProgramType::Application, true, false},
      {UiMode::Passive, ProgramType::Application, ProgramType::Application, true, false},
      {UiMode::Silent, ProgramType::Application, ProgramType::Application, false, false},
      {UiMode::Silent, ProgramType::Patch, ProgramType::ApplicationWithUpgradeSupport, false, true},
      {UiMode::Silent, ProgramType::Patch, ProgramType::Patch, false, true},
  };
  for (const Case& c : cases) {
    LinkRun run;
    run.state.uiMode = c.mode;
    run.state.TYPE = c.type;
    run.state.OriginalType = c.original;
    run.Read(L"C:\\Program Files\\App\\missing.exe <LOCATION> DESKTOPUSER <NAME> A");
    run.Run();
    const std::wstring text = LanguageText(100, 38);
    EXPECT_EQ(run.notices.shown.size(), c.shown ? 1u : 0u) << static_cast<int>(c.mode);
    // The file is expected in C:\Temp because the fixture sets TEMP to that folder.
    EXPECT_EQ(run.m.files.Exists(L"C:\\Temp\\tovakreturnerror.dat"), c.returnError) << static_cast<int>(c.type);
    EXPECT_EQ(run.Logged(L" - " + text), c.returnError);
  }
}

// An unexpected error stops the remaining links; the install goes on.
TEST(LinkPhase, AnUnexpectedErrorSuspendsTheRemainingLinks) {
  LinkRun run;
  run.state.uiMode = UiMode::Normal;
  // C:\New\Place does not exist, so the first link's folder creation throws. Link B is never
  // reached.
  run.failFolders = true;
  run.Read(L"C:\\Program Files\\App\\app.exe <LOCATION> C:\\New\\Place <NAME> A\n"
           L"C:\\Program Files\\App\\app.exe <LOCATION> DESKTOPUSER <NAME> B");
  const LinkPhaseResult result = run.Run();
  EXPECT_TRUE(result.RecordedFiles.empty());
  // Exactly the last six log lines are checked: the error block, the suspension line and the END
  // line.
  const Lines tail(run.lines.end() - 6, run.lines.end());
  EXPECT_EQ(tail, (Lines{L"**MAJOR LINK ERROR ENCOUNTERED!**", L"ERROR NUMBER: 75",
                         L"ERROR DESCRIPTION: Path/File access error", L"",
                         L" - Link processing suspended - Installation will now continue.",
                         L" - END Processing Links"}));
  // An unexpected error shows text 39 instead of the per-link failure text 38.
  EXPECT_EQ(run.notices.shown, Lines{L"notice: " + LanguageText(100, 39)});
  EXPECT_FALSE(run.m.files.Exists(std::wstring(kUserDesktop) + L"\\B.lnk"));
}

TEST(LinkPhase, TheUninstallLinkStartsTheUninstallerOnThisInstallsFile) {
  LinkRun run;
  // File number 2 makes the uninstaller's argument Tovakun2.dat in the program folder.
  run.state.UninstallFileNumber = 2;
  // <UNINSTALLPROGRAM> resolves to UninstallerName in the program folder. The uninstaller also
  // supplies the icon, at index 0.
  run.Read(L"<UNINSTALLPROGRAM> <LOCATION> PROGRAMSUSER <NAME> Uninstall App");
  run.Run();
  const platform::ShellLink link = run.LinkAt(std::wstring(kUserPrograms) + L"\\App 2.0\\Uninstall App.lnk");
  EXPECT_EQ(link.target, L"C:\\Program Files\\App\\Uninstall-App.exe");
  EXPECT_EQ(link.arguments, L"C:\\Program Files\\App\\Tovakun2.dat");
  EXPECT_EQ(link.iconFile, L"C:\\Program Files\\App\\Uninstall-App.exe");
  EXPECT_EQ(link.iconIndex, 0);
  EXPECT_TRUE(run.Logged(L" - Link item points to the Uninstall program"));
}

TEST(LinkPhase, WithoutUninstallSupportTheUninstallLinkIsSkippedWithoutError) {
  LinkRun run;
  run.state.uiMode = UiMode::Normal;
  // With UNINSTALLSUPPORT at 0, the link is skipped and logged but counted as no error, so even
  // Normal mode shows no notice.
  run.state.UNINSTALLSUPPORT = 0;
  run.Read(L"<UNINSTALLPROGRAM> <LOCATION> PROGRAMSUSER <NAME> Uninstall App");
  const LinkPhaseResult result = run.Run();
  EXPECT_TRUE(run.Logged(L" - Uninstall support is not enabled so we can't create this link"));
  EXPECT_TRUE(result.RecordedFiles.empty());
  EXPECT_FALSE(run.Logged(kLinkErrors));
  EXPECT_TRUE(run.notices.shown.empty());
}

// Until the task phase exists, a <NOUAC> link starts its target directly, and says so.
TEST(LinkPhase, ANoUacLinkPointsAtItsTargetForNow) {
  LinkRun run;
  // Exactly one log line mentions <NOUAC>, so the note is written once per link, not once per
  // step.
  run.Read(L"C:\\Program Files\\App\\app.exe <LOCATION> DESKTOPUSER <NAME> A <NOUAC>");
  run.Run();
  EXPECT_EQ(run.LinkAt(std::wstring(kUserDesktop) + L"\\A.lnk").target, L"C:\\Program Files\\App\\app.exe");
  EXPECT_EQ(std::count_if(run.lines.begin(), run.lines.end(),
                          [](const std::wstring& l) { return l.find(L"<NOUAC>") != std::wstring::npos; }),
            1);
}

// Keyword folders are looked up as the desktop user when Setup acts for one.
TEST(LinkPhase, KeywordFoldersAreLookedUpAsTheDesktopUser) {
  // begun and ended count the fake's Begin and End calls. Impersonation happens only when
  // ImpersonateUser is set, a user is passed, and the location is a keyword; a plain folder path
  // needs no lookup.
  struct Case {
    bool impersonate, withUser;
    std::wstring location;
    int begun;
  };
  const Case cases[] = {{true, true, L"DESKTOPUSER", 1},
                        {true, true, L"C:\\Custom", 0},
                        {false, true, L"DESKTOPUSER", 0},
                        {true, false, L"DESKTOPUSER", 0}};
  for (const Case& c : cases) {
    LinkRun run;
    FakeDesktopUser user;
    run.state.ImpersonateUser = c.impersonate;
    run.Read(L"C:\\Program Files\\App\\app.exe <LOCATION> " + c.location + L" <NAME> A");
    run.Run(c.withUser ? &user : nullptr);
    // Each Begin is matched by one End.
    EXPECT_EQ(user.begun, c.begun) << c.location;
    EXPECT_EQ(user.ended, c.begun) << c.location;
    EXPECT_EQ(run.Logged(L" - Starting Impersonation"), c.begun > 0);
    EXPECT_EQ(run.Logged(L" - Ending Impersonation"), c.begun > 0);
  }
}

TEST(DesktopUserScope, ActsOnlyForAUserItCouldImpersonate) {
  // refusing cannot be reached, so Begin fails. stuck returns error 1314 from End, so the scope
  // cannot stop acting.
  FakeDesktopUser willing, refusing, stuck;
  refusing.reachable = false;
  stuck.revertError = 1314;
  const struct {
    DesktopUser* user;
    bool acting;
    Lines lines;
  } cases[] = {{nullptr, false, {}},
               {&willing, true, {L" - Starting Impersonation", L"in", L" - Ending Impersonation"}},
               {&refusing, false, {L" - Starting Impersonation", L"in"}},
               {&stuck, true,
                {L" - Starting Impersonation", L"in",
                 L" - ERROR: Could not stop acting as the desktop user (error 1314); what follows still runs as "
                 L"that user"}}};
  for (const auto& c : cases) {
    Lines lines;
    LinesRunLog log(lines);
    {
      DesktopUserScope scope(c.user, log);
      EXPECT_EQ(scope.Acting(), c.acting);
      log.Line(L"in");
    }
    // With no user, only the line logged inside the scope appears.
    EXPECT_EQ(lines, c.user ? c.lines : Lines{L"in"});
  }
  EXPECT_EQ(willing.ended, 1);
  EXPECT_EQ(refusing.ended, 0);
}

// A user whose End ends the run by an exception: it comes through the scope,
// unless another exception is on its way already, which then arrives intact.
TEST(DesktopUserScope, AnEndThatThrowsComesThroughUnlessAnotherExceptionIsOnItsWay) {
  // This End counts its call and then throws, to test how the scope passes that exception on.
  struct EndingUser : FakeDesktopUser {
    bool End() override {
      ++ended;
      throw std::runtime_error("revert");
    }
  } user;
  NoRunLog log;
  // When the body throws, the scope's End still runs during unwinding. Its exception must not
  // escape then, since a second exception leaving a destructor would end the program, so only the
  // body's logic_error reaches the caller.
  auto scoped = [&](bool throwInside) {
    DesktopUserScope scope(&user, log);
    if (throwInside) throw std::logic_error("inside");
  };
  EXPECT_THROW(scoped(false), std::runtime_error);
  EXPECT_THROW(scoped(true), std::logic_error);
  // End ran in both cases, once for each scope.
  EXPECT_EQ(user.ended, 2);
}

// ---- the scope of the links ----

TEST(LinkScope, CheckedOnlyWhenThePackageOffersTheChoice) {
  // When the package offers the choice, only ALL keywords give "ALL", and a USER keyword alongside
  // a folder path gives "USER". Mixing ALL and USER is fatal with kMixedLinkScopes, and folder
  // paths with no keyword are fatal with kNoLinkScopeKeyword, both with exit code 2. When the
  // choice is not offered, mixed keywords still yield "USER" and a lone folder path yields "ALL".
  struct Case {
    std::wstring locations;
    bool option;
    std::wstring scope, fatal;
  };
  const Case cases[] = {
      {L"DESKTOPALL|PROGRAMSALL", true, L"ALL", L""},
      {L"DESKTOPUSER|C:\\Custom", true, L"USER", L""},
      {L"DESKTOPALL|STARTUPUSER", false, L"USER", L""},
      {L"C:\\Custom", false, L"ALL", L""},
      {L"DESKTOPALL|STARTUPUSER", true, L"", kMixedLinkScopes},
      {L"C:\\Custom|D:\\Links", true, L"", kNoLinkScopeKeyword},
  };
  for (const Case& c : cases) {
    InstallerState state;
    state.SHOWLINKCHANGEOPTION = c.option;
    for (const std::wstring& location : SplitText(c.locations, L'|')) state.LinkItems.push_back(LinkTo(location));
    // FatalOf runs CheckLinkScope and returns the fatal condition it raised, if there was one.
    std::optional<FatalCondition> fatal = FatalOf([&] { CheckLinkScope(state); });
    EXPECT_EQ(fatal.has_value(), !c.fatal.empty()) << c.locations;
    if (fatal) {
      EXPECT_EQ(fatal->text, c.fatal);
      EXPECT_EQ(fatal->exitCode, 2);
    } else {
      EXPECT_EQ(state.LinkScope, c.scope) << c.locations;
    }
  }
}

TEST(LinkScope, SwitchesKeywordsAndShellFoldersBothWays) {
  struct Case {
    LinkScopeDirection direction;
    std::wstring from, to;
  };
  // Keywords swap between ALL and USER, are trimmed and upper-cased, and keep their subfolder.
  // Paths under one scope's shell folder, matched in any case, move to the other scope's matching
  // folder. STARTUPUSER stays unchanged when switching to the current user, and paths outside the
  // known folders are kept as they are.
  const Case cases[] = {
      {LinkScopeDirection::ToCurrentUser, L"DESKTOPALL", L"DESKTOPUSER"},
      {LinkScopeDirection::ToCurrentUser, L" ProgramsAll\\Tools ", L"PROGRAMSUSER\\Tools"},
      {LinkScopeDirection::ToCurrentUser, L"c:\\users\\public\\documents\\Manuals", L"C:\\Users\\user\\Documents\\Manuals"},
      {LinkScopeDirection::ToCurrentUser, L"C:\\ProgramData\\App", L"C:\\Users\\user\\AppData\\Roaming\\App"},
      {LinkScopeDirection::ToCurrentUser, L"STARTUPUSER", L"STARTUPUSER"},
      {LinkScopeDirection::ToAllUsers, L"StartMenuUser\\Sub", L"STARTMENUALL\\Sub"},
      {LinkScopeDirection::ToAllUsers, L"C:\\Users\\user\\Desktop\\Tools", L"C:\\Users\\Public\\Desktop\\Tools"},
      {LinkScopeDirection::ToAllUsers, L"D:\\Elsewhere", L"D:\\Elsewhere"},
  };
  for (const Case& c : cases) {
    platform::MemoryMachine machine;
    InstallerState state;
    state.LinkItems.push_back(LinkTo(c.from));
    SwitchLinkScope(state, machine.system, c.direction);
    EXPECT_EQ(state.LinkItems[0].Location, c.to) << c.from;
  }
}

TEST(LinkScope, AFolderPairTheShellCannotGiveIsSkipped) {
  platform::MemoryMachine machine;
  machine.system.SetSpecialFolder(0x2E, L"");  // all users' documents unknown
  InstallerState state;
  // Because the all-users documents folder is unknown, the documents pair is skipped and the path
  // is left alone.
  state.LinkItems.push_back(LinkTo(L"C:\\Users\\user\\Documents\\M"));
  SwitchLinkScope(state, machine.system, LinkScopeDirection::ToAllUsers);
  EXPECT_EQ(state.LinkItems[0].Location, L"C:\\Users\\user\\Documents\\M");
}

// ---- in the install ----

const wchar_t kLinkSections[] =
    L"<LINKS>\r\n"
    L"<PROGRAMFOLDER>\\a.txt <LOCATION> DESKTOPALL <NAME> Alpha\r\n"
    L"<PROGRAMFOLDER>\\a.txt <LOCATION> PROGRAMSALL\\Docs <NAME> Alpha\r\n"
    L"</LINKS>\r\n"
    L"<UNINSTALLFILES>\r\n"
    L"<PROGRAMFOLDER>\\extra.txt\r\n"
    L"</UNINSTALLFILES>\r\n";

TEST(LinksInTheInstall, TheUninstallFileListsTheLinksAndTheirFolders) {
  // Runs a whole install on the in-memory machine, with the sections given as the definition's
  // extra text.
  Installation setup;
  setup.Definition(L"", kLinkSections);
  ASSERT_EQ(setup.Install(L"/SILENT"), 0);
  const std::wstring desktop = std::wstring(kPublicDesktop) + L"\\Alpha.lnk";
  const std::wstring group = std::wstring(kAllPrograms) + L"\\Demo 1.0";
  ASSERT_TRUE(setup.m.files.Exists(desktop));
  ASSERT_TRUE(setup.m.files.Exists(group + L"\\Docs\\Alpha.lnk"));

  const UninstallDefinitionRead read =
      ReadUninstallDefinition(setup.LogLines(std::wstring(kProgram) + L"\\Tovakun.dat"));
  const Lines& entries = read.definition.FileEntries;
  const auto at = [&](const std::wstring& path) { return std::find(entries.begin(), entries.end(), path); };
  ASSERT_NE(at(desktop), entries.end());
  // Entries from UNINSTALLFILES come before the links, and the two links follow one another in
  // item order.
  EXPECT_LT(at(std::wstring(kProgram) + L"\\extra.txt"), at(desktop));
  EXPECT_EQ(at(desktop) + 1, at(group + L"\\Docs\\Alpha.lnk"));
  const Lines& folders = read.definition.CreatedFolders;
  // The program group "Demo 1.0" and its Docs folder are both recorded as created, so the
  // uninstaller can remove them.
  EXPECT_NE(std::find(folders.begin(), folders.end(), group), folders.end());
  EXPECT_NE(std::find(folders.begin(), folders.end(), group + L"\\Docs"), folders.end());
  // The link phase finishes before the registry phase begins.
  EXPECT_TRUE(InOrder(setup.Events(setup.KeptLog()),
                      {L" - BEGIN Processing Links", L" - Link created successfully", L" - END Processing Links",
                       L" - BEGIN Processing Registry"}));
}

TEST(LinksInTheInstall, CurrentUserSwitchMovesEveryLink) {
  Installation setup;
  setup.Definition(L"", kLinkSections);
  // /CURRENTUSER switches every all-users link to the matching user location before the links are
  // made.
  ASSERT_EQ(setup.Install(L"/SILENT /CURRENTUSER"), 0);
  EXPECT_TRUE(setup.m.files.Exists(std::wstring(kUserDesktop) + L"\\Alpha.lnk"));
  EXPECT_TRUE(setup.m.files.Exists(std::wstring(kUserPrograms) + L"\\Demo 1.0\\Docs\\Alpha.lnk"));
  EXPECT_FALSE(setup.m.files.Exists(std::wstring(kPublicDesktop) + L"\\Alpha.lnk"));
}

// A failed install takes its links and their folders with it.
TEST(LinksInTheInstall, ARollbackRemovesTheLinksItMade) {
  Installation setup;
  setup.m.files.AddFolder(kPublicDesktop);
  setup.m.files.AddFile(std::wstring(kPublicDesktop) + L"\\Other.lnk", "user's");
  // Adding RUNPROGRAMS for a.txt makes the install end with code 28. The rollback removes
  // Alpha.lnk and the program group but keeps the user's Other.lnk, which the install did not
  // make.
  setup.Definition(L"", std::wstring(kLinkSections) + L"<RUNPROGRAMS>\r\n<PROGRAMFOLDER>\\a.txt\r\n</RUNPROGRAMS>\r\n");
  ASSERT_EQ(setup.Install(L"/SILENT"), 28);
  EXPECT_FALSE(setup.m.files.Exists(std::wstring(kPublicDesktop) + L"\\Alpha.lnk"));
  EXPECT_FALSE(setup.m.files.Exists(std::wstring(kAllPrograms) + L"\\Demo 1.0"));
  EXPECT_TRUE(setup.m.files.Exists(std::wstring(kPublicDesktop) + L"\\Other.lnk"));
}

}  // namespace
}  // namespace tovak
