// The macro passes over definition lines on the in-memory machine: a
// Windows 10 user's folders, a registry and an environment set up per test.
#include "engine/definition/macros.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/numbered_error.h"
#include "core/text_codec.h"
#include "engine/setup/setup_startup.h"
#include "platform/memory/memory_machine.h"
#include "support/memory_startup.h"
#include "support/recorded_notices.h"

namespace tovak {
namespace {

using platform::FsOp;
using platform::MachineBitness;
using platform::MemoryMachine;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;

// Expected for folder number 0x1A, and in per-user shortcut lines for 0x23 as well.
constexpr wchar_t kRoaming[] = L"C:\\Users\\user\\AppData\\Roaming";
constexpr wchar_t kTemp[] = L"C:\\Users\\user\\AppData\\Local\\Temp";

// The shell folders the tests expect to exist; the others of the machine's
// table (My Music, Videos ...) are missing.
const int kExistingFolders[] = {0x00, 0x02, 0x05, 0x06, 0x07, 0x0B, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
                                0x1A, 0x1C, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2B, 0x2D, 0x2E};

// A Windows 10 machine with the user's folders, an administrator's Setup.
struct World : MemoryStartupMachine {
  // Only Temp and the listed shell folders are created, so any other folder number is expected to
  // expand to FOLDERNOTFOUND. The process user set here is what CURRENTUSER expands to. Resolve
  // runs last, once the folders exist.
  World() {
    m.files.AddFolder(kTemp);
    for (int csidl : kExistingFolders) m.files.AddFolder(m.system.SpecialFolder(csidl));
    state.IsAdmin = true;
    state.ProcessUser = L"DESKTOP-1\\user";
    Resolve();
  }
  // Detect runs before the folder resolvers so they see the current Windows version and bitness.
  // Tests that change either call this again before expanding.
  void Resolve() {
    os.Detect();
    ResolveSystemFolders(state, machine, services);
    ResolveProgramFilesFolders(state, machine, services);
  }
  // Runs pass 0 over a fresh DefinitionLines holding only these lines and returns them as
  // rewritten.
  std::vector<std::wstring> ExpandAll(std::vector<std::wstring> lines) {
    DefinitionLines definition;
    definition.lines = std::move(lines);
    ExpandMacros(state, machine, services, definition, 0);
    return definition.lines;
  }
  std::wstring Expand(const std::wstring& line) { return ExpandAll({line}).front(); }
  // The key is created first so SetValue has somewhere to write. The type defaults to REG_SZ, and
  // the view picks the 32- or 64-bit registry.
  void SetText(RegistryRoot root, const std::wstring& key, const std::wstring& name, const std::wstring& text,
               uint32_t type = kRegSz, RegistryView view = RegistryView::Default) {
    bool created = false;
    m.registry.CreateKey(RegistryKey{root, key, view}, created);
    m.registry.SetValue(RegistryKey{root, key, view}, name, TextValue(text, type));
  }
  // The pair the per-user tests rely on: non-administrators allowed, and the process not an
  // administrator.
  void PerUserInstall() {
    state.ALLOWNONADMIN = 1;
    state.IsAdmin = false;
  }

  InstallerState state;
};

class MacroTest : public ::testing::Test {
 protected:
  std::wstring Expand(const std::wstring& line) { return w->Expand(line); }
  // Tests that loop over cases replace this with a new World, so no case sees another's registry,
  // folders or flags.
  std::unique_ptr<World> w = std::make_unique<World>();
};

struct Case {
  std::wstring line;
  std::wstring expanded;
};

// The clock of the in-memory machine gives 03-14-2024 09:26:53. The ROOTDRIVE cases expect its
// backslash to be dropped when a backslash or a blank follows it, but kept at the end of the line.
// Unknown or unclosed macros, and PROGRAMFOLDER in this pass, stay as written.
TEST_F(MacroTest, SimpleMacros) {
  const Case cases[] = {
      {L"<WINDOWSFOLDER>\\x.ini", L"C:\\Windows\\x.ini"},
      {L"In <windowsfolder>Here", L"In C:\\WindowsHere"},  // any case; the text around keeps its own
      {L"<WINDOWSFOLDER>;<WindowsFolder>", L"C:\\Windows;C:\\Windows"},
      {L"<SYSTEMFOLDER>\\a.dll", L"C:\\Windows\\system32\\a.dll"},
      {L"<FUNCTION:DATE>", L"03-14-2024"},
      {L"<FUNCTION:DATESTD>", L"2024-03-14"},
      {L"<FUNCTION:TIME>", L"09:26:53"},
      {L"<FUNCTION:TIMESTD>", L"09:26:53"},
      {L"<FUNCTION:TIMESTD2>", L"09.26.53"},
      {L"by <CURRENTUSER>.", L"by DESKTOP-1\\user."},
      {L"<ROOTDRIVE>", L"C:\\"},
      {L"<ROOTDRIVE>  ", L"C:\\  "},  // trailing blanks are nothing
      {L"<ROOTDRIVE>\\Data", L"C:\\Data"},
      {L"<ROOTDRIVE> <ROOTDRIVE>", L"C: C:\\"},
      {L"<PROGRAMFOLDER>\\<UNKNOWN>\\<WINDOWSFOLDER", L"<PROGRAMFOLDER>\\<UNKNOWN>\\<WINDOWSFOLDER"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.line), c.expanded) << std::string(c.line.begin(), c.line.end());
}

TEST_F(MacroTest, DateAndTimeAreZeroPaddedOnTheTwentyFourHourClock) {
  // Hour 23, minute 5 and second 7 show as 23:05:07, and December 1 as 12-01 with the month first.
  w->m.environment.SetLocalNow({2031, 12, 1, 23, 5, 7});
  EXPECT_EQ(Expand(L"<FUNCTION:DATE> <FUNCTION:DATESTD> <FUNCTION:TIME> <FUNCTION:TIMESTD2>"),
            L"12-01-2031 2031-12-01 23:05:07 23.05.07");
}

// The number after &H is hexadecimal in any case, with any leading zeros, so 0x19 gives the public
// desktop. A number the shell names but whose folder was never created gives FOLDERNOTFOUND, like
// one outside the table. <&H%TEMP%> takes an environment variable instead of a number.
TEST_F(MacroTest, FolderNumberMacros) {
  const Case cases[] = {
      {L"<&H1A>\\Vendor", L"C:\\Users\\user\\AppData\\Roaming\\Vendor"},
      {L"<&h1a>", L"C:\\Users\\user\\AppData\\Roaming"},
      {L"<&H0>|<&H00000019>", L"C:\\Users\\user\\Desktop|C:\\Users\\Public\\Desktop"},
      {L"<&H26>\\A <&H2B>\\B", L"C:\\Program Files\\A C:\\Program Files\\Common Files\\B"},
      {L"<&H23>", L"C:\\ProgramData"},
      {L"<&HD>", L"<FOLDERNOTFOUND>"},          // My Music: the shell names it, but it does not exist
      {L"<&H3A>", L"<FOLDERNOTFOUND>"},         // no such shell folder
      {L"<&H10000019>", L"<FOLDERNOTFOUND>"},   // too large to be one
      {L"<&HZZ> <&H> <&H 1A>", L"<&HZZ> <&H> <&H 1A>"},  // not numbers: text
      {L"<&H1A <&H5>", L"<&H1A C:\\Users\\user\\Documents"},  // an opener without its end stays
      {L"<&H5> <&H%TEMP%> <&H1A>", L"C:\\Users\\user\\Documents " + std::wstring(kTemp) + L" <&H1A>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.line), c.expanded) << std::string(c.line.begin(), c.line.end());
}

// When the shell gives no folder, the folder of an older Windows, or the user's own.
TEST_F(MacroTest, FolderNumberFallbacks) {
  // blank lists the shell folders set to empty for the case. folders lists the folders created so
  // a fallback has something to find.
  struct Fallback {
    int csidl;
    std::vector<int> blank;  // shell folders that give nothing
    std::vector<std::wstring> folders;
    std::wstring expanded;
  } cases[] = {
      {0x00, {0x00}, {L"C:\\Windows\\Desktop"}, L"C:\\Windows\\Desktop"},
      {0x19, {0x19}, {}, L"C:\\Users\\user\\Desktop"},
      {0x19, {0x19, 0x00}, {L"C:\\Windows\\Desktop"}, L"C:\\Windows\\Desktop"},
      {0x0B, {0x0B}, {L"C:\\Windows\\Start Menu"}, L"C:\\Windows\\Start Menu"},
      {0x16, {0x16}, {}, L"C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"},
      {0x17, {0x17, 0x02}, {L"C:\\Windows\\Start Menu\\Programs"}, L"C:\\Windows\\Start Menu\\Programs"},
      {0x18, {0x18, 0x07}, {L"C:\\Windows\\Start Menu\\Programs\\Startup"},
       L"C:\\Windows\\Start Menu\\Programs\\Startup"},
      {0x1F, {0x1F}, {}, L"C:\\Users\\user\\Favorites"},
      {0x2D, {0x2D}, {}, L"C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Templates"},
      {0x14, {0x14}, {}, L"C:\\Windows\\Fonts"},
      {0x2A, {0x2A}, {}, L"C:\\Program Files"},
      {0x2C, {0x2C}, {}, L"C:\\Program Files\\Common Files"},
      {0x29, {0x29}, {}, L"C:\\Windows\\system32"},
      {0x05, {0x05}, {L"C:\\My Documents"}, L"C:\\My Documents"},
      {0x05, {0x05}, {}, L"<FOLDERNOTFOUND>"},
      {0x2E, {0x2E}, {}, L"C:\\Users\\user\\Documents"},
      {0x27, {0x27}, {L"C:\\My Pictures"}, L"C:\\My Pictures"},
      {0x27, {0x27}, {L"C:\\Users\\user\\Documents\\My Pictures"}, L"C:\\Users\\user\\Documents\\My Pictures"},
      {0x28, {0x28}, {}, L"<FOLDERNOTFOUND>"},  // no fallback
  };
  // Each case starts from a fresh World. %X writes the number in uppercase hex without leading
  // zeros, so 0x1F becomes "<&H1F>", and the 16-character buffer holds the longest form.
  for (const Fallback& c : cases) {
    SCOPED_TRACE(c.csidl);
    w = std::make_unique<World>();
    for (int csidl : c.blank) w->m.system.SetSpecialFolder(csidl, L"");
    for (const std::wstring& folder : c.folders) w->m.files.AddFolder(folder);
    wchar_t macro[16];
    std::swprintf(macro, 16, L"<&H%X>", c.csidl);
    EXPECT_EQ(Expand(macro), c.expanded);
  }
}

// A per-user install's shortcuts go to the user's own folders.
TEST_F(MacroTest, PerUserShortcutsUseTheUsersOwnFolders) {
  // A line starting with this text is treated as a shortcut line. For a per-user install, the
  // common desktop, start menu, documents and application data numbers are expected to give the
  // user's own folders. 0x23 in a plain line, or any number in an administrator's install, keeps
  // the machine-wide folder.
  const std::wstring link = L"app.exe <LOCATION> ";
  struct Row {
    bool perUser;
    std::wstring line, expanded;
  } cases[] = {
      {true, link + L"<&H19>", link + L"C:\\Users\\user\\Desktop"},
      {true, link + L"<&H17>\\Demo",
       link + std::wstring(kRoaming) + L"\\Microsoft\\Windows\\Start Menu\\Programs\\Demo"},
      {true, link + L"<&H2E>", link + L"C:\\Users\\user\\Documents"},
      {true, link + L"<&H23>", link + std::wstring(kRoaming)},
      {true, link + L"<&H1A>", link + std::wstring(kRoaming)},
      {true, L"<&H23>\\data.ini", L"C:\\ProgramData\\data.ini"},  // not a shortcut line
      {false, link + L"<&H19>", link + L"C:\\Users\\Public\\Desktop"},
  };
  for (const Row& c : cases) {
    w = std::make_unique<World>();
    if (c.perUser) w->PerUserInstall();
    EXPECT_EQ(Expand(c.line), c.expanded) << std::string(c.line.begin(), c.line.end());
  }
}

// Machine-wide folders outside PREREQUISITES and MISCELLANEOUS mark the
// package as one a standard user cannot install.
TEST_F(MacroTest, SystemFolderMacroUsed) {
  // unwritable makes folder creation under ProgramData and Fonts fail. fontsAllowed and bypass set
  // FONTNONADMIN and NABYPASSCHECKS. used is the expected SystemFolderMacroUsed after the pass.
  struct Row {
    const char* what;
    std::vector<std::wstring> lines;
    bool perUser, unwritable, fontsAllowed, bypass;
    bool used;
  } cases[] = {
      {"the Windows folder in INSTALL", {L"<INSTALL>", L"a.ini <TO> <WINDOWSFOLDER>\\a.ini", L"</INSTALL>"},
       false, false, false, false, true},
      {"the system folder", {L"x=<systemfolder>"}, false, false, false, false, true},
      {"inside PREREQUISITES", {L"<PREREQUISITES>", L"FILE: <SYSTEMFOLDER>\\a.dll", L"</PREREQUISITES>"},
       false, false, false, false, false},
      {"inside MISCELLANEOUS", {L"<MISCELLANEOUS>", L"OPENPROGRAM: <WINDOWSFOLDER>\\n.exe", L"</MISCELLANEOUS>"},
       false, false, false, false, false},
      {"after MISCELLANEOUS", {L"<MISCELLANEOUS>", L"</MISCELLANEOUS>", L"<WINDOWSFOLDER>"},
       false, false, false, false, true},
      {"a folder a standard user cannot write", {L"<&H23>\\x"}, true, true, false, false, true},
      {"... that an administrator installs to", {L"<&H23>\\x"}, false, true, false, false, false},
      {"... inside PREREQUISITES", {L"<PREREQUISITES>", L"<&H23>\\x"}, true, true, false, false, false},
      {"... with NABYPASSCHECKS", {L"<&H23>\\x"}, true, true, false, true, false},
      {"a writable folder", {L"<&H23>\\x"}, true, false, false, false, false},
      {"the Fonts folder with FONTNONADMIN", {L"<&H14>\\a.ttf"}, true, true, true, false, false},
      {"the Fonts folder without it", {L"<&H14>\\a.ttf"}, true, true, false, false, true},
      {"no machine-wide folder", {L"<&H1A>", L"<%TEMP%>"}, true, false, false, false, false},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.what);
    w = std::make_unique<World>();
    if (c.perUser) w->PerUserInstall();
    w->state.FONTNONADMIN = c.fontsAllowed;
    w->state.NABYPASSCHECKS = c.bypass;
    if (c.unwritable) {
      // Both failures are injected together, so a case cannot have only one of the two folders
      // unwritable.
      w->m.files.InjectError(FsOp::CreateFolder, L"C:\\ProgramData\\", 5, 100);
      w->m.files.InjectError(FsOp::CreateFolder, L"C:\\Windows\\Fonts\\", 5, 100);
    }
    w->ExpandAll(c.lines);
    // Only the flag is checked; the expanded lines are not.
    EXPECT_EQ(w->state.SystemFolderMacroUsed, c.used);
  }
}

TEST_F(MacroTest, RegistryMacros) {
  const std::wstring vendor = L"SOFTWARE\\Vendor";
  w->SetText(RegistryRoot::LocalMachine, vendor, L"Path", L"D:\\Vendor");
  // A REG_EXPAND_SZ value, to show which of its variables are expanded when the macro is read.
  w->SetText(RegistryRoot::LocalMachine, vendor, L"Expand", L"%SystemRoot%\\x %TEMP%", kRegExpandSz);
  w->SetText(RegistryRoot::LocalMachine, vendor, L"Blank", L"  ");
  // Nested and Self hold macro text, and SELF is set to its own macro, so the cases can show that
  // an inserted value is not expanded again.
  w->SetText(RegistryRoot::LocalMachine, vendor, L"Nested", L"<REGVAL:HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Nested>");
  w->SetText(RegistryRoot::LocalMachine, vendor, L"Self", L"<%SELF%>");
  w->SetText(RegistryRoot::CurrentUser, vendor, L"Path", L"E:\\Mine");
  w->SetText(RegistryRoot::ClassesRoot, L".txt", L"", L"txtfile");
  w->SetText(RegistryRoot::Users, L".DEFAULT\\Vendor", L"Path", L"F:\\Default");
  w->m.registry.SetValue(RegistryKey{RegistryRoot::LocalMachine, vendor}, L"Count", DwordValue(42));
  w->m.system.SetEnvironment(L"SELF", L"<%SELF%>");
  // The cases expect no root to mean HKEY_LOCAL_MACHINE, a trailing backslash to read the key's
  // default value, and a DWORD to be written in decimal. A missing key gives FOLDERNOTFOUND. Text
  // after "|" replaces a missing or blank value, and the macro ends at its first ">".
  const Case cases[] = {
      {L"<REGVAL:HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Path>\\bin", L"D:\\Vendor\\bin"},
      {L"<regval:hkey_local_machine\\software\\vendor\\path>", L"D:\\Vendor"},
      {L"<REGVAL:SOFTWARE\\Vendor\\Path>", L"D:\\Vendor"},  // no root: HKEY_LOCAL_MACHINE
      {L"<REGVAL:HKEY_CURRENT_USER\\SOFTWARE\\Vendor\\Path>", L"E:\\Mine"},
      {L"<REGVAL:HKEY_CLASSES_ROOT\\.txt\\>", L"txtfile"},  // the key's default value
      {L"<REGVAL:HKEY_USERS\\.DEFAULT\\Vendor\\Path>", L"F:\\Default"},
      {L"<REGVAL:HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Count>", L"42"},
      {L"<REGVAL:HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Expand>", L"C:\\Windows\\x %TEMP%"},
      {L"[<REGVAL:SOFTWARE\\Vendor\\Path>|<REGVAL:HKEY_CURRENT_USER\\SOFTWARE\\Vendor\\Path>]",
       L"[D:\\Vendor|E:\\Mine]"},
      {L"<REGVAL:SOFTWARE\\Vendor\\Missing|C:\\Default>", L"C:\\Default"},
      {L"<REGVAL:SOFTWARE\\Vendor\\Blank|none>", L"none"},
      {L"<REGVAL:SOFTWARE\\Vendor\\Missing|>x", L"x"},
      {L"<REGVAL:SOFTWARE\\Nowhere\\Path>", L"<FOLDERNOTFOUND>"},
      {L"<REGVAL:SOFTWARE\\Vendor\\Path|a>b|c>", L"D:\\Vendorb|c>"},  // ends at the first ">"
      // Values that hold macros are inserted as they are, never read again.
      {L"<REGVAL:SOFTWARE\\Vendor\\Nested>!", L"<REGVAL:HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Nested>!"},
      {L"<REGVAL:SOFTWARE\\Vendor\\Self>", L"<<%SELF%>>"},  // "%" pair made a macro, expanded once
      // Without its end a macro is text.
      {L"<REGVAL:HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Path", L"<REGVAL:HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Path"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.line), c.expanded) << std::string(c.line.begin(), c.line.end());
}

TEST_F(MacroTest, RegistryMacrosReadTheViewOfTheRunsRegistryStatements) {
  // The same value name holds 32 in the 32-bit view and 64 in the 64-bit one. Resolve runs again
  // so the state sees the new bitness.
  w->m.system.SetBitness(MachineBitness::Windows64Process32);
  w->SetText(RegistryRoot::LocalMachine, L"SOFTWARE\\Vendor", L"Bits", L"32", kRegSz, RegistryView::Bits32);
  w->SetText(RegistryRoot::LocalMachine, L"SOFTWARE\\Vendor", L"Bits", L"64", kRegSz, RegistryView::Bits64);
  w->Resolve();
  const std::wstring line = L"<REGVAL:SOFTWARE\\Vendor\\Bits>";
  EXPECT_EQ(Expand(line), L"32");
  w->state.INSTALLAS64BIT = true;
  // INSTALLAS64BIT alone keeps the 32-bit view; only PROCESSREGISTRYAS64BIT switches the macro to
  // the 64-bit one.
  EXPECT_EQ(Expand(line), L"32");  // files as 64-bit, registry statements as 32-bit
  w->state.PROCESSREGISTRYAS64BIT = true;
  EXPECT_EQ(Expand(line), L"64");
}

TEST_F(MacroTest, EnvironmentMacros) {
  w->m.system.SetEnvironment(L"LOOP", L"<%LOOP%>");
  w->m.system.SetEnvironment(L"BLANK", L"  ");
  w->m.system.SetEnvironment(L"ALLUSERSPROFILE", L"C:\\Documents and Settings\\All Users");
  // Names match in any case. A missing or blank variable gives FOLDERNOTFOUND. The ALLUSERSPROFILE
  // set above is expected to leave PUBLIC unfilled on this Windows 7 machine. A value holding its
  // own macro is inserted once and left as it is.
  const Case cases[] = {
      {L"<%TEMP%>\\x", std::wstring(kTemp) + L"\\x"},
      {L"<%temp%>", kTemp},
      {L"<&H%TEMP%>", kTemp},
      {L"<%SystemRoot%>;<%TEMP%>", L"C:\\Windows;" + std::wstring(kTemp)},
      {L"<%NOSUCHVARIABLE%>", L"<FOLDERNOTFOUND>"},
      {L"<%BLANK%>", L"<FOLDERNOTFOUND>"},
      {L"<%PUBLIC%>", L"<FOLDERNOTFOUND>"},  // Windows 7: no fallback
      {L"<%LOOP%>", L"<%LOOP%>"},            // a value holding its own macro
      {L"<%TEMP", L"<%TEMP"},
      {L"100% <%TEMP%", L"100% <%TEMP%"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.line), c.expanded) << std::string(c.line.begin(), c.line.end());
}

TEST_F(MacroTest, PublicIsAllUsersProfileBeforeVista) {
  WindowsVersion xp;
  // Windows XP: major 5, minor 1, build 2600. Resolve runs so the expansion sees this version.
  xp.major = 5, xp.minor = 1, xp.build = 2600, xp.platformId = kPlatformNt;
  w->m.system.SetVersion(xp);
  w->Resolve();
  EXPECT_EQ(Expand(L"<%PUBLIC%>"), L"<FOLDERNOTFOUND>");
  w->m.system.SetEnvironment(L"ALLUSERSPROFILE", L"C:\\Documents and Settings\\All Users");
  // Before Vista a missing PUBLIC falls back to ALLUSERSPROFILE when that is set, and PUBLIC
  // itself wins once it exists.
  EXPECT_EQ(Expand(L"<%PUBLIC%>\\x"), L"C:\\Documents and Settings\\All Users\\x");
  w->m.system.SetEnvironment(L"PUBLIC", L"D:\\Public");
  EXPECT_EQ(Expand(L"<%PUBLIC%>"), L"D:\\Public");
}

// Inputs that once made the expansion run for ever, and lines of 100,000
// characters: every one ends, with every complete macro expanded.
TEST_F(MacroTest, BadInputEndsWithTheMacrosThatAreWhole) {
  const std::wstring roaming = kRoaming;
  const std::size_t kLong = 100000;
  // Builds the longest text of whole pieces that fits in 100,000 characters. "<&H1A>;" has 7
  // characters, so it repeats 14,285 times for 99,995.
  auto repeat = [&](const std::wstring& piece) {
    std::wstring text;
    while (text.size() + piece.size() <= kLong) text += piece;
    return text;
  };
  EXPECT_EQ(Expand(L"<&H1A"), L"<&H1A");
  EXPECT_EQ(Expand(L"<REGVAL:SOFTWARE\\X"), L"<REGVAL:SOFTWARE\\X");
  EXPECT_EQ(Expand(L"<&H1A <REGVAL:SOFTWARE\\X <%TEMP <&H%TEMP"), L"<&H1A <REGVAL:SOFTWARE\\X <%TEMP <&H%TEMP");
  for (const std::wstring& piece : {std::wstring(L"<&H1A"), std::wstring(L"<REGVAL:"), std::wstring(L"<%"),
                                    std::wstring(L"<&H%"), std::wstring(L"<WINDOWSFOLDER"), std::wstring(L"<")}) {
    const std::wstring line = repeat(piece);
    // Every repeated unclosed opener must come back unchanged, which also shows the pass ends on
    // such a line.
    EXPECT_EQ(Expand(line), line) << std::string(piece.begin(), piece.end());
  }
  const std::wstring many = repeat(L"<&H1A>;");
  const std::wstring expanded = Expand(many);
  // Each 7-character piece becomes the 29-character Roaming path plus ";", so 14,285 pieces give
  // 428,550 characters.
  EXPECT_EQ(expanded.size(), many.size() / 7 * (roaming.size() + 1));
  EXPECT_EQ(expanded.substr(0, roaming.size() + 1), roaming + L";");
  EXPECT_EQ(expanded.find(L'<'), std::wstring::npos);
  const std::wstring variables = repeat(L"<%TEMP%>");
  // Each "<%TEMP%>" has 8 characters, so 12,500 pieces become 12,500 copies of the 32-character
  // Temp path.
  EXPECT_EQ(Expand(variables).size(), variables.size() / 8 * std::wstring(kTemp).size());
}

// Pass 0 rewrites the definition's lines, pass 1 the upgrade section's copy.
TEST_F(MacroTest, ThePassesRewriteTheirOwnLines) {
  // The upgrade section's copy is kept apart from the definition's lines. Pass 0 expands only the
  // latter and pass 1 only the copy, whose count of 1 covers its single line.
  DefinitionLines definition;
  definition.lines = {L"<UPGRADEFILES>", L"<&H1A>\\a.ini <TO> <PROGRAMFOLDER>\\a.ini", L"</UPGRADEFILES>"};
  definition.upgrade.lines = {L"<&H1A>\\a.ini <TO> <PROGRAMFOLDER>\\a.ini"};
  definition.upgrade.count = 1;
  ExpandMacros(w->state, w->machine, w->services, definition, 0);
  EXPECT_EQ(definition.lines[1], std::wstring(kRoaming) + L"\\a.ini <TO> <PROGRAMFOLDER>\\a.ini");
  EXPECT_EQ(definition.upgrade.lines[0], L"<&H1A>\\a.ini <TO> <PROGRAMFOLDER>\\a.ini");
  ExpandMacros(w->state, w->machine, w->services, definition, 1);
  EXPECT_EQ(definition.upgrade.lines[0], std::wstring(kRoaming) + L"\\a.ini <TO> <PROGRAMFOLDER>\\a.ini");
}

// A source that fails the way the file layer does.
class FailingValues final : public MacroValues {
 public:
  // FolderNumber throws a numbered device I/O error. The other two report nothing found, so a
  // folder-number macro is the only way to reach the failure.
  FolderMacroValue FolderNumber(int) override { throw MakeError(kErrDeviceIo, L"FolderNumber"); }
  bool RegistryText(MacroRoot, const std::wstring&, const std::wstring&, std::wstring&) override { return false; }
  std::wstring Environment(const std::wstring&) override { return std::wstring(); }
};

TEST_F(MacroTest, AnErrorWhileExpandingEndsSetupWithExitCode4) {
  std::vector<std::wstring> lines = {L"<INSTALL>", L"a <TO> <&H1A>\\a"};
  FailingValues failing;
  try {
    // ExpandMacrosWith takes its values from the given source, so FailingValues stands in for the
    // machine while MacroFactsOf still supplies the state's facts.
    ExpandMacrosWith(w->state, lines, MacroFactsOf(w->state, w->machine, w->services), failing);
    FAIL() << "no fatal condition";
  } catch (const FatalCondition& fatal) {
    // The numbered error becomes a FatalCondition with exit code 4. Its full text adds the title
    // and the error's code to the short text.
    EXPECT_EQ(fatal.exitCode, 4);
    EXPECT_EQ(fatal.text, L"Setup Error: An error occurred while working with the folders on your computer "
                          L"(correctfolders error).  Error Code: 57");
    EXPECT_EQ(fatal.shortText,
              L"An error occurred while working with the folders on your computer (correctfolders error).");
  }
}

TEST_F(MacroTest, SubstituteProgramPathsOnThisMachine) {
  // A 32-bit process on 64-bit Windows, resolved again, so <SYSTEMFOLDER64BIT> is expected to give
  // the Sysnative path.
  w->m.system.SetBitness(MachineBitness::Windows64Process32);
  w->Resolve();
  w->state.InstallFolder = L"C:\\Program Files (x86)\\Demo";
  LinkItem link;
  link.Target = L"<PROGRAMFOLDER>\\demo.exe";
  link.Location = L"<PROGRAMFOLDER>";
  w->state.LinkItems = {link};
  AclItem acl;
  acl.object = L"<SYSTEMFOLDER64BIT>\\drivers";
  w->state.AclItems = {acl};
  // The link items' <PROGRAMFOLDER> becomes InstallFolder, and the ACL item's 64-bit system folder
  // becomes the path a 32-bit process reaches it by.
  SubstituteProgramPaths(w->state, w->services);
  EXPECT_EQ(w->state.LinkItems[0].Target, L"C:\\Program Files (x86)\\Demo\\demo.exe");
  EXPECT_EQ(w->state.LinkItems[0].Location, L"C:\\Program Files (x86)\\Demo");
  EXPECT_EQ(w->state.AclItems[0].object, L"C:\\Windows\\Sysnative\\drivers");
}

TEST(ProgramPathsFailure, EndsSetupWithExitCode5) {
  // Unlike the expansion error above, this one has exit code 5 and says that Setup has been
  // aborted.
  FatalCondition fatal = ProgramPathsFailure();
  EXPECT_EQ(fatal.exitCode, 5);
  EXPECT_EQ(fatal.text, L"Setup error: An error occurred while working with the folders on your computer "
                        L"(programpaths error). Setup has been aborted.");
  EXPECT_EQ(fatal.shortText,
            L"An error occurred while working with the folders on your computer (programpaths error).");
}

// Start-up expands the definition's macros before its full settings pass.
TEST_F(MacroTest, StartUpExpandsTheDefinitionBeforeTheFullSettingsPass) {
  // A package folder with Setup.exe, the flag file and a UTF-8 definition. Its INITIALFOLDER holds
  // a date macro and its INSTALL section the Windows folder macro.
  const std::wstring package = L"C:\\Users\\user\\Downloads\\Pkg";
  w->m.files.AddFile(package + L"\\Setup.exe", "MZ");
  w->m.files.AddFile(package + L"\\bp-tovaksetflag.dat", "");
  w->m.files.AddFile(package + L"\\Tovakset.dat",
                     EncodeUnicode(kCpUtf8, L"<PROGRAMINFO>\r\nNAME: Demo\r\n"
                                            L"INITIALFOLDER: \\Demo <FUNCTION:DATESTD>\r\n</PROGRAMINFO>\r\n"
                                            L"<INSTALL>\r\na.ini <TO> <WINDOWSFOLDER>\\a.ini\r\n</INSTALL>\r\n"));
  w->m.system.SetCurrentDirectory(package);
  w->m.system.SetCommandLine(L"\"" + package + L"\\Setup.exe\" /SILENT");
  RecordedNotices notices;
  InstallerState state;
  InstallLog log(state, w->machine, w->files, w->os);
  SetupIdentity identity;
  identity.folder = package;
  identity.baseName = L"Setup";
  SetupStartup startup(state, w->machine, w->services, notices, log, identity);
  startup.Load();
  // After Load only the system folders are expected to be resolved.
  EXPECT_EQ(state.WindowsFolder, L"C:\\Windows");
  startup.RunInitialLoad();
  EXPECT_EQ(state.ProgramFilesFolder, L"C:\\Program Files");
  // RunInitialLoad resolves Program Files and expands the definition before reading its settings.
  // So the default folder carries the expanded date, and the INSTALL line sets
  // SystemFolderMacroUsed.
  EXPECT_EQ(state.DefaultInstallFolder, L"C:\\Program Files\\Demo 2024-03-14");
  EXPECT_TRUE(state.SystemFolderMacroUsed);
}

}  // namespace
}  // namespace tovak
