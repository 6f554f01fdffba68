/*
 * Exercises SetupStartup on an in-memory machine that holds a folder package in the user's
 * Downloads folder. Load reads the switches and the definition and returns the splash plan,
 * RunInitialLoad follows, and LaunchInstaller comes last; the tests keep that order on one
 * SetupStartup. Each test rewrites the definition file and command line, builds a fresh
 * SetupStartup over the shared fixture state, and inspects state, notices, files, registry and
 * started programs. Ends arrive as a thrown FatalCondition or SetupEnded.
 */
#include "engine/setup/setup_startup.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/text_codec.h"
#include "platform/memory/memory_machine.h"
#include "resource_ids.h"
#include "support/memory_startup.h"
#include "support/recorded_notices.h"

namespace tovak {
namespace {

using platform::FsOp;
using platform::MemoryMachine;
using platform::RegistryKey;
using platform::RegistryRoot;

constexpr wchar_t kPackage[] = L"C:\\Users\\user\\Downloads\\Pkg";
// The user's temp folder, below which the upgrade store is looked for.
constexpr wchar_t kTemp[] = L"C:\\Users\\user\\AppData\\Local\\Temp";

std::string Utf8(const std::wstring& text) { return EncodeUnicode(kCpUtf8, text); }

// A folder package in the user's Downloads folder, started from there.
class SetupStartupTest : public ::testing::Test, protected MemoryStartupMachine {
 protected:
  SetupStartupTest() {
    // os.Detect reads the Windows version from the in-memory system, so tests that change the
    // version call it again.
    AddFolderPackage(*this, kPackage, kTemp);
    os.Detect();
  }

  // Writes the definition as UTF-8 with NAME Demo, VERSION 1.0 and one item, a.txt, copied into
  // the program folder.
  void Definition(const std::wstring& programInfo, const std::wstring& gui = L"",
                  const std::wstring& prerequisites = L"") {
    m.files.AddFile(std::wstring(kPackage) + L"\\Tovakset.dat",
                    Utf8(L"<PROGRAMINFO>\r\nNAME: Demo\r\nVERSION: 1.0\r\n" + programInfo + L"</PROGRAMINFO>\r\n" +
                         L"<PREREQUISITES>\r\n" + prerequisites + L"</PREREQUISITES>\r\n<GUI>\r\n" + gui +
                         L"</GUI>\r\n<INSTALL>\r\na.txt <TO> <PROGRAMFOLDER>\\a.txt\r\n</INSTALL>\r\n"));
  }
  void Switches(const std::wstring& switches) {
    m.system.SetCommandLine(L"\"" + std::wstring(kPackage) + L"\\Setup.exe\" " + switches);
  }
  SetupStartup Startup() {
    SetupIdentity identity;
    identity.folder = kPackage;
    identity.baseName = L"Setup";
    identity.major = 1;
    identity.minor = 0;
    return SetupStartup(state, machine, services, notices, installLog, identity);
  }
  // The load and the initial load; the fatal condition that ended them, if one did.
  std::optional<FatalCondition> Run() {
    return FatalOf([&] {
      SetupStartup startup = Startup();
      startup.Load();
      startup.RunInitialLoad();
    });
  }

  // state is declared before installLog, which is constructed from it.
  InstallerState state;
  InstallLog installLog{state, machine, files, os};
};

// The splash is visible only in normal mode with SHOWWELCOME, and WELCOMEVERSION adds the version.
// The name's font shrinks with its length: 4 letters get 24 points, 24 letters get 20 and 40
// letters get 16, though with USELANGUAGE JAPANESE a 24-letter name keeps 24.
TEST_F(SetupStartupTest, TheSplashShowsTheNameOnlyInNormalModeWithWelcome) {
  struct Case {
    const wchar_t* switches;
    const wchar_t* gui;
    const wchar_t* name;
    bool visible;
    const wchar_t* shown;
    int points;
  } cases[] = {
      {L"", L"SHOWWELCOME: 1\r\n", L"Demo", true, L"Demo", 24},
      {L"", L"SHOWWELCOME: 1\r\nWELCOMEVERSION: 1\r\n", L"Demo", true, L"Demo 1.0", 24},
      {L"", L"SHOWWELCOME: 1\r\n", L"A Program Name Of 24 Chr", true, L"A Program Name Of 24 Chr", 20},
      {L"", L"SHOWWELCOME: 1\r\nUSELANGUAGE: JAPANESE\r\n", L"A Program Name Of 24 Chr", true,
       L"A Program Name Of 24 Chr", 24},
      {L"", L"SHOWWELCOME: 1\r\n", L"A Much Longer Program Name Of 40 Letters", true,
       L"A Much Longer Program Name Of 40 Letters", 16},
      {L"", L"", L"Demo", false, L"Demo", 24},
      {L"/PASSIVE", L"SHOWWELCOME: 1\r\n", L"Demo", false, L"Demo", 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from fresh state and overwrites the definition file.
    state = InstallerState();
    m.files.AddFile(std::wstring(kPackage) + L"\\Tovakset.dat",
                    Utf8(std::wstring(L"<PROGRAMINFO>\r\nNAME: ") + c.name + L"\r\nVERSION: 1.0\r\n</PROGRAMINFO>\r\n<GUI>\r\n" +
                         c.gui + L"</GUI>\r\n<INSTALL>\r\n</INSTALL>\r\n"));
    Switches(c.switches);
    SplashPlan plan = Startup().Load();
    EXPECT_EQ(plan.visible, c.visible);
    const bool japanese = std::wstring(c.gui).find(L"JAPANESE") != std::wstring::npos;
    EXPECT_EQ(plan.welcome, japanese ? L"\x3088\x3046\x3053\x305D" : L"Welcome to");
    EXPECT_EQ(plan.name, c.shown);
    EXPECT_EQ(plan.namePoints, c.points);
  }
}

// /help shows the command-line help and ends with SetupEnded. Windows NT 4 ends with a
// FatalCondition that has exit code 0 and is shown as a message box.
TEST_F(SetupStartupTest, HelpAndOldWindowsEndAtOnceWithZero) {
  Definition(L"");
  Switches(L"/help");
  EXPECT_THROW(Startup().Load(), SetupEnded);
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].rfind(L"info Installer Command-Line Help: ", 0), 0u);

  WindowsVersion nt4;
  nt4.major = 4;
  nt4.platformId = kPlatformNt;
  m.system.SetVersion(nt4);
  // Detected again so Load sees the new version.
  os.Detect();
  Switches(L"");
  try {
    Startup().Load();
    FAIL() << "Windows NT 4 was accepted";
  } catch (const FatalCondition& fatal) {
    EXPECT_EQ(fatal.exitCode, 0);
    EXPECT_TRUE(fatal.messageBox);
    EXPECT_NE(fatal.text.find(L"This installer is not able to run on "), std::wstring::npos);
  }
}

// With the flag file gone and the builder's key present, Setup counts the builder as present,
// still reads the definition, and empties LastInstallLogPath. The value is read back through an
// upper-case key name.
TEST_F(SetupStartupTest, TheBuildersKeyClearsTheLastLogPathAndPicksTheFile) {
  Definition(L"");
  m.files.Delete(std::wstring(kPackage) + L"\\bp-tovaksetflag.dat");
  bool created = false;
  m.registry.CreateKey(RegistryKey{RegistryRoot::LocalMachine, L"SOFTWARE\\Tovak Setup"}, created);
  m.registry.SetValue(RegistryKey{RegistryRoot::LocalMachine, L"SOFTWARE\\Tovak Setup"}, L"LastInstallLogPath",
                      TextValue(L"C:\\old.txt"));
  Switches(L"/SILENT");
  Startup().Load();
  EXPECT_TRUE(state.BuilderPresent);
  EXPECT_EQ(state.NAME, L"Demo");
  RegistryValue value;
  ASSERT_EQ(m.registry.QueryValue(RegistryKey{RegistryRoot::LocalMachine, L"SOFTWARE\\TOVAK SETUP"},
                                  L"LastInstallLogPath", value),
            0u);
  EXPECT_EQ(value, TextValue(L""));
}

// The animation helper beside Setup runs from a folder package, never beside
// a single Setup.exe that carries its own definition.
TEST_F(SetupStartupTest, TheAnimationHelperBesideSetupRunsOnlyFromAFolderPackage) {
  const std::wstring helper = std::wstring(kPackage) + L"\\TovakAnimSupport.exe";
  m.files.AddFile(helper, "MZ");
  const std::wstring gui = L"GUITYPE: CLASSIC\r\nSHOWANIMATION: 1\r\n";
  Definition(L"", gui);
  Switches(L"/SILENT");
  Startup().Load();
  // Exactly one program was started, the helper, and the animation is still turned off.
  ASSERT_EQ(m.programStart.Starts().size(), 1u);
  EXPECT_EQ(m.programStart.Starts()[0].file, helper);
  EXPECT_TRUE(state.AnimationOff);  // no animation control on this machine

  // The package's definition and flag file are removed so the definition comes from the resource
  // instead.
  m.files.Delete(std::wstring(kPackage) + L"\\Tovakset.dat");
  m.files.Delete(std::wstring(kPackage) + L"\\bp-tovaksetflag.dat");
  m.system.SetResource(kRcDataResourceType, kDefinitionResourceId,
                       Utf8(L"<PROGRAMINFO>\r\nNAME: Demo\r\n</PROGRAMINFO>\r\n<GUI>\r\n" + gui +
                            L"</GUI>\r\n<INSTALL>\r\n</INSTALL>\r\n"));
  state = InstallerState();
  Startup().Load();
  EXPECT_TRUE(state.DefinitionFromResource);
  EXPECT_EQ(m.programStart.Starts().size(), 1u) << "the helper beside a single Setup.exe was started";
  EXPECT_TRUE(state.AnimationOff);
}

// In silent mode the message is not shown, and state is reset before the normal-mode load.
TEST_F(SetupStartupTest, MessageOnStartupIsShownOnlyInNormalMode) {
  Definition(L"", L"MSGONSTARTUP: Read me first\r\n/ENDMSGONSTARTUP\r\n");
  Switches(L"/SILENT");
  Startup().Load();
  EXPECT_TRUE(notices.shown.empty());
  Switches(L"");
  state = InstallerState();
  Startup().Load();
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_NE(notices.shown[0].find(L"Read me first"), std::wstring::npos);
}

// An upgrade store whose list names another program is left alone. One that names this program,
// even with surrounding spaces, is honoured only when both the folder and the list are protected
// for administrators and the system. It then ends Setup with 28 and leaves the data in place.
TEST_F(SetupStartupTest, AFailedUpgradeOfThisProgramIsReportedAndAnotherLeftAlone) {
  Definition(L"");
  const std::wstring folder = std::wstring(kTemp) + L"\\TovakUpgradeTemp";
  m.files.AddFile(folder + L"\\upgfilelist.dat", "Other 2.0\r\n1|C:\\x.dat\r\n");
  Switches(L"/SILENT");
  EXPECT_NO_THROW(Startup().Load());
  m.files.AddFile(folder + L"\\upgfilelist.dat", " Demo 1.0 \r\n1|C:\\x.dat\r\n");
  // An elevated Setup takes only a store that no one else could have written,
  // and says so in the log.
  state.StartupNotes.clear();
  EXPECT_NO_THROW(Startup().Load());
  ASSERT_EQ(state.StartupNotes.size(), 1u);
  EXPECT_EQ(state.StartupNotes[0], L"Note: Ignored the upgrade data left at " + folder +
                                       L" because users who are not administrators can change it.");
  m.files.SetProtection(folder, platform::ProtectedAccess::AdminsSystemOnly);
  EXPECT_NO_THROW(Startup().Load());  // its list still a user's
  m.files.SetProtection(folder + L"\\upgfilelist.dat", platform::ProtectedAccess::AdminsSystemOnly);
  // Until the data is back no install of the program may end as a success.
  try {
    Startup().Load();
    FAIL() << "the upgrade data was not reported";
  } catch (const FatalCondition& fatal) {
    EXPECT_EQ(fatal.shortText.rfind(L"Important: A previous upgrade installation failed", 0), 0u);
    EXPECT_NE(fatal.shortText.find(folder + L". Inside that folder are numbered files"), std::wstring::npos);
    EXPECT_EQ(fatal.exitCode, 28);
  }
  EXPECT_TRUE(m.files.Exists(folder + L"\\upgfilelist.dat"));
  // Without elevation Setup acts with its user's rights: the user's store is reported.
  m.files.SetProtection(folder, std::nullopt);
  // With the second argument at 0 Setup is not elevated, so the unprotected store is reported.
  m.system.SetAdministrator(true, 0);
  EXPECT_THROW(Startup().Load(), FatalCondition);
}

// A Windows newer than known ends with 29 unless NOLIMITOS or /BYPASSCHECKS is given, and a 64-bit
// install needs WOW64. NOINSTALLOS ends Setup only when it names this Windows. A non-administrator
// ends with 30 except under /DIAG, and BYPASSADMINCHECK together with ALLOWNONADMIN is a
// definition error with 2.
TEST_F(SetupStartupTest, TheInitialLoadEndsOnEachFatalCondition) {
  WindowsVersion win11;
  win11.major = 10;
  win11.minor = 10;
  win11.build = 22000;
  win11.platformId = kPlatformNt;
  win11.productType = kProductWorkstation;
  struct Case {
    const char* what;
    std::wstring programInfo, prerequisites, switches;
    bool newWindows, administrator, wow64;
    int exitCode;  // 0: no fatal condition
    std::wstring shortText;
  } cases[] = {
      {"a Windows newer than known", L"", L"", L"/SILENT", true, true, false, 29,
       L"Your version of Windows is not supported."},
      {"NOLIMITOS lets it pass", L"", L"NOLIMITOS: 1\r\n", L"/SILENT", true, true, false, 0, L""},
      {"and so does /BYPASSCHECKS", L"", L"", L"/SILENT /BYPASSCHECKS", true, true, false, 0, L""},
      {"64-bit install on 32-bit Windows", L"INSTALLAS64BIT: 1\r\n", L"", L"/SILENT", false, true, false, 29,
       L"Your version of Windows is not supported."},
      {"64-bit install on 64-bit Windows", L"INSTALLAS64BIT: 1\r\n", L"", L"/SILENT", false, true, true, 0, L""},
      {"NOINSTALLOS names this Windows", L"", L"NOINSTALLOS: 7\r\n", L"/SILENT", false, true, false, 29,
       L"Your version of Windows is not supported."},
      {"NOINSTALLOS names another", L"", L"NOINSTALLOS: XP\r\n", L"/SILENT", false, true, false, 0, L""},
      {"no administrator", L"", L"", L"/SILENT", false, false, false, 30,
       L"Administrator account required to install this."},
      {"no administrator, diagnostic run", L"", L"", L"/DIAG", false, false, false, 0, L""},
      {"BYPASSADMINCHECK with ALLOWNONADMIN", L"", L"ALLOWNONADMIN: 1\r\n", L"/SILENT /BYPASSADMINCHECK", false,
       true, false, 2, L"TOVAKSET.DAT ERROR: You cannot use the BYPASSADMINCHECK:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state = InstallerState();
    notices.shown.clear();
    WindowsVersion win7 = win11;
    // Windows 7 keeps the platform and product type copied from win11 and changes only the version
    // numbers.
    win7.major = 6, win7.minor = 1, win7.build = 7601;
    m.system.SetVersion(c.newWindows ? win11 : win7);
    m.system.SetWow64(c.wow64);
    m.system.SetAdministrator(c.administrator, 1);
    // Detected after the version and WOW64 settings so that each case sees its own.
    os.Detect();
    Definition(c.programInfo, L"", c.prerequisites);
    Switches(c.switches);
    std::optional<FatalCondition> fatal = Run();
    if (c.exitCode == 0) {
      EXPECT_FALSE(fatal.has_value()) << (fatal ? std::string(fatal->text.begin(), fatal->text.end()) : "");
      continue;
    }
    ASSERT_TRUE(fatal.has_value());
    EXPECT_EQ(fatal->exitCode, c.exitCode);
    // Compared by prefix, against the full text when no short text was set.
    std::wstring shortText = fatal->shortText.empty() ? fatal->text : fatal->shortText;
    EXPECT_EQ(shortText.rfind(c.shortText, 0), 0u) << std::string(shortText.begin(), shortText.end());
  }
}

// The default folder is Program Files plus name and version, and INITIALFOLDER replaces the part
// below Program Files. INITIALBASEPATH is used only when it exists, without doubling its trailing
// backslash, and /D= replaces everything. A standard user who is allowed in but cannot write to
// Program Files gets a per-user folder under Local app data.
TEST_F(SetupStartupTest, TheDefaultInstallFolder) {
  struct Case {
    const char* what;
    std::wstring programInfo, prerequisites, switches;
    bool administrator;
    bool programFilesWritable;
    std::wstring folder;
    InstallScope scope;
  } cases[] = {
      {"name and version below Program Files", L"", L"", L"/SILENT", true, true, L"C:\\Program Files\\Demo 1.0",
       InstallScope::PerMachine},
      {"INITIALFOLDER", L"INITIALFOLDER: \\Vendor\\Demo\r\n", L"", L"/SILENT", true, true,
       L"C:\\Program Files\\Vendor\\Demo", InstallScope::PerMachine},
      {"an existing INITIALBASEPATH", L"INITIALBASEPATH: C:\\Apps\\\r\n", L"", L"/SILENT", true, true,
       L"C:\\Apps\\Demo 1.0", InstallScope::PerMachine},
      {"a missing INITIALBASEPATH", L"INITIALBASEPATH: C:\\Nowhere\r\n", L"", L"/SILENT", true, true,
       L"C:\\Program Files\\Demo 1.0", InstallScope::PerMachine},
      {"/D= replaces it", L"", L"", L"/SILENT /D=D:\\Elsewhere", true, true, L"D:\\Elsewhere",
       InstallScope::PerMachine},
      {"a standard user where Program Files is closed", L"", L"ALLOWNONADMIN: 1\r\n", L"/SILENT", false, false,
       L"C:\\Users\\user\\AppData\\Local\\Demo 1.0", InstallScope::PerUser},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state = InstallerState();
    // C:\Apps exists in every case, so only the Nowhere path is missing.
    m.files.AddFolder(L"C:\\Apps");
    m.system.SetAdministrator(c.administrator, 0);
    // An injected failure to create folders under Program Files makes that folder one the user
    // cannot write.
    if (!c.programFilesWritable) m.files.InjectError(FsOp::CreateFolder, L"C:\\Program Files\\", 5, 100);
    Definition(c.programInfo, L"", c.prerequisites);
    Switches(c.switches);
    std::optional<FatalCondition> fatal = Run();
    ASSERT_FALSE(fatal.has_value()) << std::string(fatal->text.begin(), fatal->text.end());
    EXPECT_EQ(state.DefaultInstallFolder, c.folder);
    EXPECT_EQ(state.installScope, c.scope);
  }
}

// When no folder can be created under Program Files and no per-user fallback is allowed, Setup
// ends with 30.
TEST_F(SetupStartupTest, ABaseFolderThatCannotBeWrittenNeedsAnAdministrator) {
  Definition(L"");
  m.files.InjectError(FsOp::CreateFolder, L"C:\\Program Files\\", 5, 100);
  Switches(L"/SILENT");
  std::optional<FatalCondition> fatal = Run();
  ASSERT_TRUE(fatal.has_value());
  EXPECT_EQ(fatal->exitCode, 30);
  EXPECT_EQ(fatal->shortText,
            L"Insufficient user rights. This program can only be installed through an Administrator account.");
}

// With EnableLUA at 1, an administrator who is not elevated gets ElevationState 3, and
// TREATADMINASNONADMIN makes Setup run as a standard user, per user, with mode 102. Once elevated
// it gets 4, stays administrator with mode 100, and the setting reads false.
TEST_F(SetupStartupTest, ElevationStateAndAnAdministratorTreatedAsStandardUser) {
  bool created = false;
  const RegistryKey policies{RegistryRoot::LocalMachine, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System"};
  m.registry.CreateKey(policies, created);
  m.registry.SetValue(policies, L"EnableLUA", DwordValue(1));
  m.system.SetAdministrator(true, 0);
  Definition(L"", L"", L"ALLOWNONADMIN: 1\r\nTREATADMINASNONADMIN: 1\r\n");
  Switches(L"/SILENT");
  ASSERT_FALSE(Run().has_value());
  EXPECT_EQ(state.ElevationState, 3);  // UAC on, not elevated
  EXPECT_TRUE(state.AdminTreatedAsNonAdmin);
  EXPECT_FALSE(state.IsAdmin);
  EXPECT_EQ(state.UsedInstallMode, 102);
  EXPECT_EQ(state.installScope, InstallScope::PerUser);

  state = InstallerState();
  m.system.SetAdministrator(true, 1);
  ASSERT_FALSE(Run().has_value());
  EXPECT_EQ(state.ElevationState, 4);
  EXPECT_TRUE(state.IsAdmin);
  EXPECT_FALSE(state.TREATADMINASNONADMIN);
  EXPECT_EQ(state.UsedInstallMode, 100);
}

TEST_F(SetupStartupTest, TheInitialLoadReadsTheItems) {
  m.system.SetAdministrator(true, 1);
  Definition(L"");
  Switches(L"/SILENT");
  ASSERT_FALSE(Run().has_value());
  ASSERT_EQ(state.InstallFileItems.size(), 2u);  // the uninstaller's entry and a.txt
  EXPECT_EQ(state.UninstallerItemIndex, 1);
  // Item sources are resolved against the package folder.
  EXPECT_EQ(state.InstallFileItems[1].SourcePath, std::wstring(kPackage) + L"\\a.txt");
}

// Load and the initial load pass; only LaunchInstaller finds no older version and ends with 20.
TEST_F(SetupStartupTest, AnUpgradeOnlyPackageWithoutAnOlderVersionEndsWith20) {
  Definition(L"TYPE: UPGRADEONLY\r\n");
  Switches(L"/SILENT");
  SetupStartup startup = Startup();
  startup.Load();
  startup.RunInitialLoad();
  try {
    startup.LaunchInstaller();
    FAIL() << "nothing to upgrade was not reported";
  } catch (const FatalCondition& fatal) {
    EXPECT_EQ(fatal.exitCode, 20);
    EXPECT_EQ(fatal.shortText.rfind(L"No previous installation could be found to upgrade.", 0), 0u);
  }
}

// A diagnostic run writes the log, shows it in Notepad from the system folder
// in a normal window without waiting, and ends.
TEST_F(SetupStartupTest, ADiagnosticRunShowsItsLogInNotepad) {
  Definition(L"");
  Switches(L"/DIAG");
  const std::wstring notepad = L"C:\\Windows\\system32\\notepad.exe";
  m.files.AddFile(notepad, "MZ");
  SetupStartup startup = Startup();
  startup.Load();
  startup.RunInitialLoad();
  EXPECT_THROW(startup.LaunchInstaller(), SetupEnded);
  ASSERT_FALSE(state.LogPath.empty());
  ASSERT_EQ(m.programStart.Starts().size(), 1u);
  const platform::RecordedStart& start = m.programStart.Starts()[0];
  EXPECT_EQ(start.way, L"Process");
  EXPECT_EQ(start.file, notepad);
  // The argument line starts with Notepad's own quoted path, followed by the quoted log path.
  EXPECT_EQ(start.arguments, L"\"" + notepad + L"\" \"" + state.LogPath + L"\"");
  EXPECT_EQ(start.show, 1);
  // No handle to the started program is left open.
  EXPECT_EQ(m.programStart.OpenHandles(), 0);
}

// The version comes from major.minor when major is nonzero, and otherwise from the comments, here
// "3.1" from "...v3.1 by us". A description is used as the title unless it is the builder's own
// name, which gives empty text, or is longer than 39 characters, which gives Setup.
TEST(SetupVersionText, FromTheVersionResourceOrItsComments) {
  SetupIdentity identity;
  identity.major = 2;
  identity.minor = 5;
  EXPECT_EQ(SetupVersionText(identity), L"2.5");
  identity.major = 0;
  identity.comments = L"nothing here";
  identity.comments2 = L"Built with Tovak Setup v3.1 by us";
  EXPECT_EQ(SetupVersionText(identity), L"3.1");
  EXPECT_EQ(ApplicationTitle(L"My Program Installer"), L"My Program Installer");
  EXPECT_EQ(ApplicationTitle(L"Tovak Setup"), L"");
  EXPECT_EQ(ApplicationTitle(L"A description that is longer than thirty-nine characters"), L"Setup");
}

}  // namespace
}  // namespace tovak
