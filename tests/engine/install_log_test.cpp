/*
 * Tests the install log: which folder it is created in, what happens when no folder accepts it,
 * removal of stale copies, and the registry record of the last log path. It also checks the header
 * and the failure and diagnostic logs, line formats, immediate writes, and what closing, finishing
 * and the choice of encoding do. The fixture prepares an in-memory machine and fills one
 * InstallerState. Each test builds an InstallLog over that state and the fixture's machine, files
 * and os, calls CreateLog (or a self-contained writer) and then CloseLog, FinishLog or DeleteLog.
 * Written files are read back through LogLines, which checks the byte-order mark and splits on CR
 * LF.
 */
#include "engine/install/install_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "core/text_codec.h"
#include "platform/memory/memory_machine.h"
#include "support/memory_startup.h"
#include "support/recorded_notices.h"
#include "support/test_helpers.h"

namespace tovak {
namespace {

using platform::FsOp;
using platform::MemoryMachine;
using platform::RegistryKey;
using platform::RegistryRoot;

// The four folders the fixture creates; the log file name is appended to each by At.
constexpr wchar_t kPackage[] = L"C:\\Users\\user\\Downloads\\Pkg";
constexpr wchar_t kTemp[] = L"C:\\Users\\user\\AppData\\Local\\Temp";
constexpr wchar_t kProgram[] = L"C:\\Program Files\\Demo App 2.1";
constexpr wchar_t kLogName[] = L"\\Install Log-DemoApp.txt";

// The name must begin with a backslash, so At(kTemp) gives the log's full path inside the temp
// folder.
std::wstring At(const std::wstring& folder, const std::wstring& name = kLogName) { return folder + name; }

// The lines of a log (CR LF ends) decoded from `codePage`, checking the byte-order mark it must start with.
std::vector<std::wstring> LogLines(const std::string& bytes, int codePage) {
  // An ANSI log carries no mark, so the comparison below is of two empty strings; any other code
  // page must begin with exactly the bytes ByteOrderMark returns.
  std::string mark = codePage == kCpAnsi ? std::string() : ByteOrderMark(codePage);
  EXPECT_EQ(bytes.substr(0, mark.size()), mark) << "byte-order mark";
  std::string body = bytes.substr(mark.size());
  std::wstring text = codePage == kCpAnsi ? DecodeCp1252(body) : DecodeUnicode(codePage, body);
  std::vector<std::wstring> lines;
  // start = end + 2 steps over the two-character terminator; for "a\r\nb\r\n" this yields {"a",
  // "b"}, and an empty body yields no lines. A trailing fragment without CR LF fails the
  // expectation but is still kept, with end set to the text's size, so start passes the size and
  // the loop ends.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(L"\r\n", start);
    EXPECT_NE(end, std::wstring::npos) << "a line without its CR LF";
    if (end == std::wstring::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A typical install of a folder package from the user's Downloads folder by
// an administrator on 32-bit Windows 7, with the usual folders resolved.
class InstallLogTest : public ::testing::Test, protected MemoryStartupMachine {
 protected:
  InstallLogTest() {
    // Every folder a log may be placed in must exist in the memory file system before an
    // InstallLog tries it.
    for (const wchar_t* folder : {kPackage, kTemp, kProgram, L"C:\\Windows\\system32"}) m.files.AddFolder(folder);
    os.Detect();
    // Two processor keys, each reporting 2400 under "~MHz"; the typical header expects a count of
    // 2 and a combined speed of 2 × 2400 = 4800.
    for (int n = 0; n < 2; ++n) {
      RegistryKey cpu{RegistryRoot::LocalMachine, L"Hardware\\Description\\System\\CentralProcessor\\" + std::to_wstring(n)};
      bool created = false;
      m.registry.CreateKey(cpu, created);
      m.registry.SetValue(cpu, L"~MHz", DwordValue(2400));
    }
    // VERSION begins with a space, which supplies the gap between name and version in the header's
    // title line.
    state.NAME = L"Demo App";
    state.VERSION = L" 2.1";
    state.ProgramId = L"DemoApp";
    state.UninstallerName = L"Uninstall-DemoApp.exe";
    state.SetupVersion = L"1.0";
    // GUITYPE and WizardLook differ, and the typical header prints WizardLook's value on its "GUI
    // Type" line.
    state.GUITYPE = L"WIZARD3";
    state.WizardLook = L"WIZARD4";
    state.SourceFolder = kPackage;
    state.InstallFolder = kProgram;
    state.TempFolder = kTemp;
    state.WindowsFolder = L"C:\\Windows";
    state.SystemFolder = L"C:\\Windows\\system32";
    state.ProgramFilesFolder = L"C:\\Program Files";
    state.ProcessUser = state.LoggedOnUser = L"PC\\user";
    state.LoggedOnUserKind = 1;
    state.IsAdmin = true;
    state.UsedInstallMode = 100;
    state.DepPolicyValue = 2;
  }

  // Creating the key and setting BuilderPresent marks this machine as the builder's; the tests
  // show LastInstallLogPath is written only after this.
  void Builder() {
    bool created = false;
    m.registry.CreateKey(RegistryKey{RegistryRoot::LocalMachine, L"SOFTWARE\\Tovak Setup"}, created);
    state.BuilderPresent = true;
  }
  // "LastInstallLogPath", or "(none)" when it was never written.
  std::wstring LastLogPath() {
    RegistryValue value;
    std::wstring text = L"(none)";
    // The key is queried in a different letter case from the one Builder creates. A failed query
    // leaves "(none)", which keeps a value that was never written apart from the empty value
    // DeleteLog leaves behind.
    if (m.registry.QueryValue(RegistryKey{RegistryRoot::LocalMachine, L"SOFTWARE\\TOVAK SETUP"}, L"LastInstallLogPath",
                              value) == 0)
      ReadRegistryText(value, text);
    return text;
  }
  std::vector<std::wstring> Lines(const std::wstring& path, int codePage = kCpAnsi) {
    return LogLines(m.files.Content(path), codePage);
  }
  // FatalOf runs CreateLog and returns the fatal condition it raised, or nothing; tests assert the
  // result is empty to require success.
  std::optional<FatalCondition> Create(InstallLog& log) {
    return FatalOf([&] { log.CreateLog(); });
  }

  // Shared by the fixture and every InstallLog a test builds; the log writes the chosen path back
  // into LogPath.
  InstallerState state;
};

TEST_F(InstallLogTest, TheLogGoesToTheFirstFolderThatTakesIt) {
  // A package folder inside the temp folder; in that case the log goes to the temp folder itself,
  // not beside the package.
  const std::wstring inTemp = std::wstring(kTemp) + L"\\Pkg";
  struct Case {
    const char* name;
    std::wstring source;
    std::vector<std::wstring> refusing;  // folders whose files cannot be created
    std::wstring expected;
  } cases[] = {
      {"beside the package", kPackage, {}, kPackage},
      {"a package run from the temp folder", inTemp, {}, kTemp},
      {"a read-only package folder", kPackage, {kPackage}, kProgram},
      {"nor the program folder", kPackage, {kPackage, kProgram}, kTemp},
      {"nor the temp folder", kPackage, {kPackage, kProgram, kTemp}, L"C:\\Windows"},
      {"from temp, temp refusing", inTemp, {kTemp}, kProgram},
  };
  // The cases read as a fallback order: beside the package, then the program folder, then temp,
  // then the Windows folder; a package run from temp tries temp first, then the program folder.
  m.files.AddFolder(inTemp);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::wstring& folder : c.refusing) m.files.InjectError(FsOp::Open, At(folder), 5);
    state.SourceFolder = c.source;
    // A fresh InstallLog for each case; LogPath in the shared state is overwritten each time.
    InstallLog log(state, machine, files, os);
    ASSERT_FALSE(Create(log));
    EXPECT_EQ(state.LogPath, At(c.expected));
    log.WriteLogLine(L"one line");
    log.CloseLog();
    EXPECT_EQ(Lines(state.LogPath), std::vector<std::wstring>{L"one line"});
  }
}

// A folder that lets the log be made but not its byte-order mark written is
// passed over like one that refuses the file, and keeps nothing open.
TEST_F(InstallLogTest, AFolderThatCannotTakeTheMarkKeepsNoFileOpen) {
  // With UTF-8 as the default, creating the log includes writing its mark. The write error on the
  // package folder's log makes that folder fail, so the program folder takes the log.
  files.SetDefaultCodePage(kCpUtf8);
  m.files.InjectError(FsOp::Write, At(kPackage), platform::kErrorDiskFull);
  {
    InstallLog log(state, machine, files, os);
    ASSERT_FALSE(Create(log));
    EXPECT_EQ(state.LogPath, At(kProgram));
    // One handle means only the program folder's log is open; the count of zero after the scope
    // shows destroying the InstallLog closes it.
    EXPECT_EQ(m.files.OpenHandleCount(), 1);
  }
  EXPECT_EQ(m.files.OpenHandleCount(), 0);
}

TEST_F(InstallLogTest, NoFolderTakingTheLogEndsSetupWithExitCode6) {
  // A program folder that does not exist cannot take the log, and the other three refuse to open
  // it, so no candidate remains.
  state.InstallFolder = L"C:\\Program Files\\Not Yet Made";
  for (const wchar_t* folder : {kPackage, kTemp, L"C:\\Windows"}) m.files.InjectError(FsOp::Open, At(folder), 5, 3);
  // Builder is called so the final check shows a failed creation records no path in the registry.
  Builder();
  InstallLog log(state, machine, files, os);
  std::optional<FatalCondition> fatal = Create(log);
  ASSERT_TRUE(fatal);
  EXPECT_EQ(fatal->exitCode, 6);
  EXPECT_EQ(fatal->text, L"Setup Error: The Installation Log file cannot be created.  The program cannot be installed.");
  EXPECT_EQ(fatal->shortText, L"The Installation Log file cannot be created.");
  // On failure the path stays empty and nothing is open, so the later WriteLogLine must be
  // harmless.
  EXPECT_TRUE(state.LogPath.empty());
  EXPECT_FALSE(log.IsOpen());
  EXPECT_EQ(LastLogPath(), L"(none)");
  log.WriteLogLine(L"nowhere");  // no log: nothing happens
}

// Read-only and hidden copies from earlier runs are removed from every other folder; the copy
// beside the package is replaced by a new log that stays empty, since nothing is written.
TEST_F(InstallLogTest, StaleCopiesOfEarlierRunsAreRemoved) {
  m.files.AddFile(At(kTemp), "old", platform::kAttrReadOnly);
  m.files.AddFile(At(kPackage), "old", platform::kAttrReadOnly);
  m.files.AddFile(At(kProgram), "old", platform::kAttrReadOnly | platform::kAttrHidden);
  m.files.AddFile(At(L"C:\\Windows"), "old");
  InstallLog log(state, machine, files, os);
  log.CreateLog();
  log.CloseLog();
  EXPECT_EQ(state.LogPath, At(kPackage));
  EXPECT_TRUE(m.files.Content(At(kPackage)).empty());
  for (const wchar_t* folder : {kTemp, kProgram, L"C:\\Windows"}) EXPECT_FALSE(m.files.Exists(At(folder))) << folder;
}

// Without Builder nothing is recorded. With it, CreateLog records the path, and DeleteLog removes
// the file, clears LogPath and leaves the registry value as an empty string rather than removing
// it.
TEST_F(InstallLogTest, TheLastLogPathIsKeptOnlyOnTheBuildersMachine) {
  InstallLog log(state, machine, files, os);
  log.CreateLog();
  log.DeleteLog();
  EXPECT_EQ(LastLogPath(), L"(none)");

  Builder();
  log.CreateLog();
  EXPECT_EQ(LastLogPath(), At(kPackage));
  log.DeleteLog();
  EXPECT_EQ(LastLogPath(), L"");
  EXPECT_FALSE(m.files.Exists(At(kPackage)));
  EXPECT_TRUE(state.LogPath.empty());
}

// The header of a typical install, line by line.
const wchar_t kTypicalInstallHeader[] = LR"(INSTALLATION LOG FILE FOR Demo App 2.1
(Created by Tovak Setup v1.0)

Date and time log file started: 3/14/2024 9:26:53 AM
@RUNTIME@

**PRELIMINARY INFO**

Uninstall Support: ENABLED
Installation Type: Application
GUI Type: WIZARD4
Installation Source: C:\Users\user\Downloads\Pkg
Installation Destination: C:\Program Files\Demo App 2.1

**WINDOWS INFO**

OS Version: Windows 7 Service Pack 1 Build 7601 (6.1.7601 Service Pack 1)
Running Under 64-Bit Windows: No
DEP Policy: OS Components Only (opt-in)
Windows folder detected: C:\Windows
System folder detected: C:\Windows\system32
Program Files folder detected: C:\Program Files

**USER INFO**

Running under account: PC\user (Admin)
Install started by: PC\user (Admin)
Impersonation Mode: Disabled
Installation Mode: Admin/Normal install

**HARDWARE INFO**

Video resolution: 1920x1080
Video bit depth: 32
CPU # of processors/cores: 2
CPU speed (first processor/core): 2400 Mhz
CPU speed (all combined): 4800 Mhz
Disk space total (C): 500G
Disk space free (C): 180G
Physical memory total: 8G
Physical memory free: 5G

**PROGRAM INSTALLATION**

3/14/2024 9:26:53 AM - BEGIN Program Installation
)";

// What start-up noted before the log existed follows the header once.
TEST_F(InstallLogTest, StartupNotesFollowTheHeaderOnce) {
  // The header is written twice, yet each note appears once with a " - " prefix, after the program
  // installation banner, and the notes are cleared from the state.
  state.StartupNotes = {L"Note: first", L"Note: second"};
  InstallLog log(state, machine, files, os);
  log.CreateLog();
  log.WriteLogHeader(0);
  log.WriteLogHeader(0);
  log.CloseLog();
  const std::vector<std::wstring> lines = Lines(state.LogPath);
  const auto first = std::find(lines.begin(), lines.end(), L" - Note: first");
  ASSERT_NE(first, lines.end());
  ASSERT_NE(first + 1, lines.end());
  EXPECT_EQ(*(first + 1), L" - Note: second");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), L" - Note: first"), 1);
  // Searching only up to the first note proves the banner comes before it.
  EXPECT_NE(std::find(lines.begin(), first, L"**PROGRAM INSTALLATION**"), first);
  EXPECT_TRUE(state.StartupNotes.empty());
}

TEST_F(InstallLogTest, TypicalInstallHeader) {
  InstallLog log(state, machine, files, os);
  log.CreateLog();
  log.WriteLogHeader(0);
  log.CloseLog();
  // Comparing line by line with "(missing)" and "(extra)" placeholders reports each differing line
  // even when the lengths differ.
  std::vector<std::wstring> expected = testing::Lines(kTypicalInstallHeader);
  expected.emplace_back();  // the empty line after the timed one
  // Whatever RuntimeLibraryLine() returns stands in for the placeholder, so this expectation does
  // not fix that line's text.
  for (std::wstring& line : expected)
    if (line == L"@RUNTIME@") line = RuntimeLibraryLine();
  std::vector<std::wstring> actual = Lines(state.LogPath);
  for (std::size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
    EXPECT_EQ(i < actual.size() ? actual[i] : L"(missing)", i < expected.size() ? expected[i] : L"(extra)")
        << "line " << i + 1;
  }
}

TEST_F(InstallLogTest, HowTheRunWasStartedAndWhoRunsItAreNamed) {
  // The switches name the update module with bootstrapper, the patch stub, the EXE distribution
  // and the main bootstrapper; the silent UI mode produces the very silent line.
  state.SwitchText = L"/IU /IBS /ps /BS /SILENT";
  state.uiMode = UiMode::Silent;
  state.RunningFromTemp = true;
  state.NOINSTALLOS = L"XP,ALL32BIT";
  // TYPE is Patch while the original type is upgrade support, so the header reports the original
  // type and an "Upgrade Version FOUND" line.
  state.TYPE = ProgramType::Patch;
  state.OriginalType = ProgramType::ApplicationWithUpgradeSupport;
  state.OldName = L"Demo App 1.0";
  state.OldVersionFolder = L"C:\\Program Files\\Demo App 1.0";
  state.IsAdmin = false;
  state.AdminTreatedAsNonAdmin = true;
  state.LoggedOnUser.clear();
  state.LoggedOnUserKind = 0;
  state.ImpersonateUser = true;
  state.UsedInstallMode = 102;
  state.DepPolicyValue = -1;
  m.system.SetDisplay({800, 600, 0});
  // Detect runs again after the bitness changes, so the 64-bit Windows and 64-bit system folder
  // lines reflect it.
  m.system.SetBitness(platform::MachineBitness::Windows64Process32);
  os.Detect();
  InstallLog log(state, machine, files, os);
  log.CreateLog();
  log.WriteLogHeader(0);
  log.CloseLog();
  std::vector<std::wstring> lines = Lines(state.LogPath);
  auto has = [&lines](const std::wstring& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
  for (const wchar_t* line : {L"Started by the Tovak Setup Internet Update Module (with bootstrapper)",
                              L"Run via the patch setup stub", L"Running via EXE distribution",
                              L"Using the main setup bootstrapper", L"VERY SILENT INSTALL!",
                              L"Installation Type: ApplicationWithUpgradeSupport",
                              L"Upgrade Version FOUND: Demo App 1.0",
                              L"Upgrade Version location: C:\\Program Files\\Demo App 1.0",
                              L"Running Under 64-Bit Windows: Yes", L"THIS IS A 64-BIT OS ONLY INSTALL!",
                              L"DEP Policy: Unknown", L"System folder detected (64-bit): C:\\Windows\\system32",
                              L"Running under account: PC\\user (Admin, but treating as Non-Admin)",
                              L"Install started by: Unknown (Non-Admin)", L"Impersonation Mode: Enabled",
                              L"Installation Mode: NON-ADMIN INSTALL (admin treated as non-admin)",
                              L"Video resolution: 800x600", L"Video bit depth: Unknown"})
    EXPECT_TRUE(has(line)) << "missing: " << EncodeUnicode(kCpUtf8, line);
  EXPECT_FALSE(has(L"GUI Type: WIZARD3"));

  // The same InstallLog is created again after CloseLog. Because has captures lines by reference,
  // it checks the reassigned lines; bypassing the admin check replaces the account line, and the
  // impersonation line no longer reads Enabled.
  state.BYPASSADMINCHECK = true;
  state.TYPE = state.OriginalType = ProgramType::Patch;
  state.SwitchText = L"/IU";
  log.CreateLog();
  log.WriteLogHeader(0);
  log.CloseLog();
  lines = Lines(state.LogPath);
  for (const wchar_t* line : {L"Started by the Tovak Setup Internet Update Module", L"Patch Version FOUND: Demo App 1.0",
                              L"Running under account: Unknown (Admin & User Checks Disabled)"})
    EXPECT_TRUE(has(line)) << "missing: " << EncodeUnicode(kCpUtf8, line);
  EXPECT_FALSE(has(L"Impersonation Mode: Enabled"));
}

// Only the first prerequisite has check text, and the tail shows the empty second one adds no
// line.
TEST_F(InstallLogTest, AFailureLogEndsAfterTheHardwareAndPrerequisiteResults) {
  state.CustomPrerequisites.resize(2);
  state.CustomPrerequisites[0].checkLogText = L"Checking Runtime";
  InstallLog log(state, machine, files, os);
  // WriteFailureLog needs no earlier CreateLog: it leaves a file at state.LogPath and the log
  // closed afterwards.
  log.WriteFailureLog(L"Not enough memory.");
  std::vector<std::wstring> lines = Lines(state.LogPath);
  ASSERT_GE(lines.size(), 6u);
  std::vector<std::wstring> tail(lines.end() - 6, lines.end());
  EXPECT_EQ(tail, (std::vector<std::wstring>{L"", L"**CUSTOM PREREQUISITE CHECK RESULTS**", L"", L"Checking Runtime", L"",
                                             L"Not enough memory."}));
  EXPECT_TRUE(state.CustomPrerequisites[0].checkLogText.empty()) << "the results are written once";
  EXPECT_FALSE(log.IsOpen());
}

TEST_F(InstallLogTest, ADiagnosticRunListsTheDllsAndEnds) {
  // With InstallFolder cleared, the destination and disk lines report DefaultInstallFolder and its
  // D: volume.
  state.DiagMode = true;
  state.SwitchText = L"/DIAG";
  state.InstallFolder.clear();
  state.DefaultInstallFolder = L"D:\\Apps\\Demo App 2.1";
  m.files.AddVolume(L"D:");
  platform::FixedVersionInfo psapi;
  // The high word 5 and low word 1 of fileVersionMS, with the high word 2600 of fileVersionLS, are
  // expected as "5.1.2600.0"; the source copy, with no version set, shows "True/0".
  psapi.fileVersionMS = (5u << 16) | 1;
  psapi.fileVersionLS = 2600u << 16;
  m.files.AddFile(L"C:\\Windows\\system32\\psapi.dll", "MZ");
  m.files.SetVersion(L"C:\\Windows\\system32\\psapi.dll", psapi);
  m.files.AddFile(std::wstring(kPackage) + L"\\psapi.dll", "MZ");

  // A temporary InstallLog is enough, since WriteDiagnosticLog returns the path it wrote.
  std::wstring path = InstallLog(state, machine, files, os).WriteDiagnosticLog();
  EXPECT_EQ(path, At(kPackage));
  std::vector<std::wstring> lines = Lines(path);
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[2], L"***DIAGNOSTIC MODE***");
  std::vector<std::wstring> tail(lines.end() - 6, lines.end());
  EXPECT_EQ(tail, (std::vector<std::wstring>{L"*DLL INFORMATION*", L"GIF89.DLL in System Folder: False/0",
                                             L"psapi.dll in System Folder: True/5.1.2600.0",
                                             L"psapi.dll in Source Folder: True/0", L"",
                                             L"END DIAGNOSTIC MODE LOG FILE"}));
  auto has = [&lines](const std::wstring& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
  EXPECT_TRUE(has(L"Installation Destination: D:\\Apps\\Demo App 2.1"));
  EXPECT_TRUE(has(L"Disk space total (D): 500G"));
  // A diagnostic log ends after the DLL list and never reaches the program installation section.
  EXPECT_FALSE(has(L"**PROGRAM INSTALLATION**"));
}

TEST_F(InstallLogTest, LinesFollowTheConventionsAndACriticalErrorEndsTheLog) {
  InstallLog log(state, machine, files, os);
  log.CreateLog();
  log.WriteBanner(L"INSTALLING FILES");
  log.WriteEvent(L"Link created successfully");
  log.WriteTimedEvent(L"END Program Installation");
  // The expected lines show the description trimmed of both leading and trailing spaces, and the
  // block ending with the install failed banner.
  log.WriteCriticalError(70, L"  Permission denied ");
  log.CloseLog();
  EXPECT_EQ(Lines(state.LogPath),
            (std::vector<std::wstring>{L"**INSTALLING FILES**", L"", L" - Link created successfully",
                                       L"3/14/2024 9:26:53 AM - END Program Installation",
                                       L"**CRITICAL ERROR ENCOUNTERED!**", L"ERROR NUMBER: 70",
                                       L"ERROR DESCRIPTION: Permission denied", L"", L"**INSTALL FAILED!**"}));
}

TEST_F(InstallLogTest, EveryLineReachesTheFileAtOnce) {
  InstallLog log(state, machine, files, os);
  log.CreateLog();
  log.WriteLogLine(L"first");
  // Each line is in the file as soon as WriteLogLine returns, ended by CR LF.
  EXPECT_EQ(m.files.Content(state.LogPath), "first\r\n");
  log.WriteLogLine(L"second");
  EXPECT_EQ(m.files.Content(state.LogPath), "first\r\nsecond\r\n");
  // An error not tied to any path loses that one line; the following write succeeds and is
  // appended after the earlier lines.
  m.files.InjectError(FsOp::Write, L"", 112);
  log.WriteLogLine(L"lost on a full disk");  // ignored
  log.WriteLogLine(L"third");
  EXPECT_EQ(m.files.Content(state.LogPath), "first\r\nsecond\r\nthird\r\n");
}

TEST_F(InstallLogTest, ClosingMakesTheProgramFoldersCopyReadOnlyAndRemovesSetupsHelpers) {
  // The package folder refuses, so the log lands in the program folder, whose copy CloseLog must
  // leave read-only.
  m.files.InjectError(FsOp::Open, At(kPackage), 5);
  for (const wchar_t* name : {L"\\TOVAKTEMP.GIF", L"\\TovakAnimSupport.exe", L"\\TOVAKIU.EXE",
                              L"\\S-Uninstall-DemoApp.exe", L"\\Tovak-SetACL.exe"})
    m.files.AddFile(kTemp + std::wstring(name), "x");
  // Of the helper files in temp, only this one is expected to survive CloseLog.
  m.files.AddFile(kTemp + std::wstring(L"\\tovakun-if.dat"), "kept for the upgrade");
  InstallLog log(state, machine, files, os);
  log.CreateLog();
  ASSERT_EQ(state.LogPath, At(kProgram));
  log.CloseLog();
  EXPECT_TRUE(m.files.Attributes(state.LogPath) & platform::kAttrReadOnly);
  EXPECT_EQ(m.files.Children(kTemp), std::vector<std::wstring>{L"tovakun-if.dat"});
}

TEST_F(InstallLogTest, ASuccessfulInstallKeepsTheLogInTheProgramFolder) {
  struct Case {
    ProgramType type, originalType;
    const wchar_t* kept;
  } cases[] = {
      {ProgramType::Application, ProgramType::Application, L"\\TovakLastInstallLog.txt"},
      {ProgramType::Patch, ProgramType::Patch, L"\\TovakLastInstallLog-Patch.txt"},
      {ProgramType::Patch, ProgramType::ApplicationWithUpgradeSupport, L"\\TovakLastInstallLog.txt"},  // upgrade in place
  };
  Builder();
  for (const Case& c : cases) {
    SCOPED_TRACE(EncodeUnicode(kCpUtf8, c.kept));
    state.TYPE = c.type;
    state.OriginalType = c.originalType;
    m.files.AddFile(At(kProgram, c.kept), "an earlier install's log", platform::kAttrReadOnly);
    InstallLog log(state, machine, files, os);
    log.CreateLog();
    log.WriteLogLine(L"done");
    log.FinishLog();
    EXPECT_EQ(state.LogPath, At(kProgram, c.kept));
    EXPECT_EQ(m.files.Content(state.LogPath), "done\r\n");
    EXPECT_FALSE(m.files.Exists(At(kPackage)));
    EXPECT_EQ(LastLogPath(), state.LogPath);
    // Removes the kept log so the next case starts without it.
    m.files.Delete(state.LogPath);
  }
}

TEST_F(InstallLogTest, ALogThatCannotMoveStaysWhereItIs) {
  Builder();
  InstallLog log(state, machine, files, os);
  log.CreateLog();
  // Both a shell move and a copy fail, so the log and its registry record stay beside the package.
  m.files.InjectError(FsOp::ShellMove, L"", 5);
  m.files.InjectError(FsOp::Copy, L"", 5);
  log.FinishLog();
  EXPECT_EQ(state.LogPath, At(kPackage));
  EXPECT_TRUE(m.files.Exists(At(kPackage)));
  EXPECT_EQ(LastLogPath(), At(kPackage));
}

TEST_F(InstallLogTest, WithoutKeepLogFileTheLogIsDeletedUnlessItIsToBeShown) {
  Builder();
  // Without KEEPLOGFILE, FinishLog deletes the log, clears LogPath and blanks the registry value.
  state.KEEPLOGFILE = false;
  InstallLog log(state, machine, files, os);
  log.CreateLog();
  log.FinishLog();
  EXPECT_TRUE(state.LogPath.empty());
  EXPECT_FALSE(m.files.Exists(At(kPackage)));
  EXPECT_EQ(LastLogPath(), L"");

  // With /showlog among the switches the log is kept, and it stays beside the package instead of
  // moving to the program folder.
  state.SwitchText = L"/silent /showlog";
  log.CreateLog();
  log.FinishLog();
  EXPECT_EQ(state.LogPath, At(kPackage));
  EXPECT_TRUE(m.files.Exists(At(kPackage)));
  EXPECT_EQ(LastLogPath(), At(kPackage));
}

TEST_F(InstallLogTest, TheLogTakesTheDefinitionsEncodingOrUtf8WhereAnsiCannotHoldItsNames) {
  struct Case {
    const char* name;
    int defaultCodePage;
    std::wstring programName;
    int written;
  } cases[] = {
      {"ANSI", kCpAnsi, L"Démo App", kCpAnsi},
      {"UTF-16 definition", kCpUtf16Le, L"Demo App", kCpUtf16Le},
      {"a name beyond ANSI", kCpAnsi, L"Демо App", kCpUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // files is the fixture's member, so the default code page set here carries over to later cases
    // until it is set again.
    files.SetDefaultCodePage(c.defaultCodePage);
    state.NAME = c.programName;
    InstallLog log(state, machine, files, os);
    log.CreateLog();
    log.WriteLogHeader(-1);
    log.CloseLog();
    std::vector<std::wstring> lines = Lines(state.LogPath, c.written);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], L"INSTALLATION LOG FILE FOR " + c.programName + L" 2.1");
  }
}

}  // namespace
}  // namespace tovak
