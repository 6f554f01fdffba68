#include "core/definition_items.h"

#include <gtest/gtest.h>

#include <cwchar>

#include "core/definition_settings.h"
#include "core/install_item_text.h"
#include "core/installer_state.h"
#include "support/test_helpers.h"

namespace tovak {
namespace {

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// A definition of the given sections, read as Setup reads it: sections found,
// then the items. INSTALL gets one item line unless the text has its own.
class ItemReading : public ::testing::Test {
 protected:
  ItemReading() {
    state.SourceFolder = L"C:\\Pkg";
    state.SystemFolder = L"C:\\Windows\\system32";
  }
  std::vector<std::wstring> Read(const std::wstring& sections) {
    std::wstring text = L"<PROGRAMINFO>\nNAME: Demo\n</PROGRAMINFO>\n" + sections;
    if (text.find(L"<INSTALL>") == std::wstring::npos) text += L"<INSTALL>\na.txt <TO> <PROGRAMFOLDER>\n</INSTALL>\n";
    lines = testing::Lines(text);
    FindSections(state, lines);
    return ReadItems(state, lines, upgrade);
  }
  // The problem that ends the reading; fails the test when there is none.
  DefinitionProblem Problem(const std::wstring& sections) {
    try {
      Read(sections);
    } catch (const DefinitionProblem& problem) {
      return problem;
    }
    ADD_FAILURE() << "read without a problem: " << Narrow(sections);
    return DefinitionProblem(L"", false, 0);
  }
  // The 1-based number of the line holding `text` in what was read.
  int LineOf(const std::wstring& text) const {
    for (std::size_t n = 0; n < lines.size(); ++n)
      if (lines[n] == text) return static_cast<int>(n) + 1;
    return -1;
  }

  InstallerState state;
  std::vector<std::wstring> lines;
  UpgradeSection upgrade;
};

// ---- INSTALL ----

struct InstallCase {
  const wchar_t* line;
  const wchar_t* source;
  const wchar_t* target;
  int errorMode, overwriteMode, registerMode, noUpgrade, attributes;
};

TEST_F(ItemReading, InstallItemFormsTagsFlagsAndTargetCompletion) {
  const InstallCase cases[] = {
      // A bare folder macro is completed with the source's name.
      {L"readme.txt <TO> <PROGRAMFOLDER>", L"C:\\Pkg\\readme.txt", L"<PROGRAMFOLDER>\\readme.txt", 1, 0, 0, 0, -1},
      {L"\\bin\\a.exe <to> <PROGRAMFOLDER>\\a.exe", L"C:\\Pkg\\bin\\a.exe", L"<PROGRAMFOLDER>\\a.exe", 1, 0, 0, 0, -1},
      // A wildcard source names the files of a folder: the pattern completes the target folder.
      {L"lib\\*.dll <TO> C:\\App\\", L"C:\\Pkg\\lib\\*.dll", L"C:\\App\\*.dll", 1, 0, 0, 0, -1},
      {L"lib\\*.dll <TO> C:\\App", L"C:\\Pkg\\lib\\*.dll", L"C:\\App\\*.dll", 1, 0, 0, 0, -1},
      {L"lib\\*.dll <TO> C:\\App\\*.dll", L"C:\\Pkg\\lib\\*.dll", L"C:\\App\\*.dll", 1, 0, 0, 0, -1},
      {L"lib\\*.dll<RECURSIVE> <TO> <PROGRAMFOLDER>\\lib", L"C:\\Pkg\\lib\\*.dll<RECURSIVE>",
       L"<PROGRAMFOLDER>\\lib\\*.dll", 1, 0, 0, 0, -1},
      // Tags in the order <FLAGS>, <NOUPGRADE>, register tag; the target is not trimmed again.
      {L"a.dll <TO> <PROGRAMFOLDER>\\a.dll <FLAGS> overwrite,errorignore <NOUPGRADE> <REG32>", L"C:\\Pkg\\a.dll",
       L"<PROGRAMFOLDER>\\a.dll", 0, 1, 2, 1, -1},
      {L"a.dll <TO> C:\\A\\a.dll<REG64>", L"C:\\Pkg\\a.dll", L"C:\\A\\a.dll", 1, 0, 3, 0, -1},
      // <NOREG> written before <FLAGS> swallows the flags.
      {L"a.dll <TO> C:\\A\\a.dll <NOREG> <FLAGS> overwrite", L"C:\\Pkg\\a.dll", L"C:\\A\\a.dll", 1, 0, 1, 0, -1},
      // Flag entries are compared whole, without trimming: " errorignore" is unknown.
      {L"a <TO> C:\\a <FLAGS> overwrite, errorignore", L"C:\\Pkg\\a", L"C:\\a", 1, 1, 0, 0, -1},
      {L"a <TO> C:\\a <FLAGS> attribreadonly,ATTRIBHIDDEN", L"C:\\Pkg\\a", L"C:\\a", 1, 0, 0, 0, 3},
      {L"a <TO> C:\\a <FLAGS> attribreadonly,attribhidden,attribnormal", L"C:\\Pkg\\a", L"C:\\a", 1, 0, 0, 0, 0},
      {L"a <TO> C:\\a <FLAGS> attribhidden,attribhidden", L"C:\\Pkg\\a", L"C:\\a", 1, 0, 0, 0, 4},
      // Later entries override earlier ones; unknown ones are ignored.
      {L"a <TO> C:\\a <FLAGS> register,registernone,bogus", L"C:\\Pkg\\a", L"C:\\a", 1, 0, 1, 0, -1},
      {L"a <TO> C:\\a <FLAGS> registernone,register", L"C:\\Pkg\\a", L"C:\\a", 1, 0, 4, 0, -1},
      {L"a <TO> C:\\a <FLAGS> register32,noupgrade", L"C:\\Pkg\\a", L"C:\\a", 1, 0, 2, 1, -1},
      {L"a <TO> C:\\a <FLAGS> register64", L"C:\\Pkg\\a", L"C:\\a", 1, 0, 3, 0, -1},
      {L"a <TO> C:\\a <REG32> <FLAGS> register64", L"C:\\Pkg\\a", L"C:\\a", 1, 0, 2, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.line));
    state = InstallerState();
    state.SourceFolder = L"C:\\Pkg";
    Read(std::wstring(L"<INSTALL>\n") + c.line + L"\n</INSTALL>\n");
    ASSERT_EQ(state.InstallFileItems.size(), 1u);
    const InstallFileItem& item = state.InstallFileItems[0];
    EXPECT_EQ(item.SourcePath, c.source);
    EXPECT_EQ(item.TargetPath, c.target);
    EXPECT_EQ(item.ErrorMode, c.errorMode);
    EXPECT_EQ(item.OverwriteMode, c.overwriteMode);
    EXPECT_EQ(item.RegisterMode, c.registerMode);
    EXPECT_EQ(item.NoUpgradeState, c.noUpgrade);
    EXPECT_EQ(item.Attributes, c.attributes);
    EXPECT_EQ(state.UninstallerItemIndex, 0);
  }
}

TEST_F(ItemReading, ErrorAndOverwriteModesHoldUntilChanged) {
  Read(L"<INSTALL>\nERRORGENERATE: 0\na <TO> C:\\a\nOVERWRITE: 1\nb <TO> C:\\b\nc <TO> C:\\c\nERRORGENERATE: 1\n"
       L"d <TO> C:\\d <FLAGS> errorignore\ne <TO> C:\\e\n</INSTALL>\n");
  std::vector<std::pair<int, int>> modes;
  for (const auto& item : state.InstallFileItems) modes.push_back({item.ErrorMode, item.OverwriteMode});
  EXPECT_EQ(modes, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 1}, {0, 1}, {1, 1}}));

  state = InstallerState();
  state.SwitchText = L"/silent /noerrorfile";
  Read(L"<INSTALL>\nERRORGENERATE: 1\na <TO> C:\\a\nb <TO> C:\\b\n</INSTALL>\n");
  for (const auto& item : state.InstallFileItems) EXPECT_EQ(item.ErrorMode, 0);
}

TEST_F(ItemReading, UninstallerPlaceholderAndInternetUpdater) {
  state.UninstallerName = L"Uninstall-Demo.exe";
  Read(L"<INSTALL>\nTovakInternetUpdater.exe <TO> <PROGRAMFOLDER>\na.txt <TO> C:\\a.txt\n</INSTALL>\n");
  ASSERT_EQ(state.InstallFileItems.size(), 2u);  // the placeholder and the item; the update module is no item
  EXPECT_EQ(state.UninstallerItemIndex, 1);
  const InstallFileItem& placeholder = state.InstallFileItems[0];
  EXPECT_TRUE(placeholder.SourcePath.empty() && placeholder.TargetPath.empty());
  EXPECT_EQ(placeholder.ErrorMode, 1);
  EXPECT_EQ(placeholder.Attributes, -1);
  EXPECT_EQ(state.InstallFileItems[1].TargetPath, L"C:\\a.txt");

  // The placeholder alone is an entry; without it the update module leaves none.
  state = InstallerState();
  state.UninstallerName = L"Uninstall-Demo.exe";
  Read(L"<INSTALL>\nTovakInternetUpdater.exe <TO> <PROGRAMFOLDER>\n</INSTALL>\n");
  EXPECT_EQ(state.InstallFileItems.size(), 1u);
  state = InstallerState();
  DefinitionProblem p = Problem(L"<INSTALL>\nTovakInternetUpdater.exe <TO> <PROGRAMFOLDER>\n</INSTALL>\n");
  EXPECT_EQ(p.message(), kMissingValuesMessage);
}

TEST_F(ItemReading, WildcardsIntoTheSystemFolderEndTheReading) {
  for (const wchar_t* line : {L"*.dll <TO> c:\\windows\\SYSTEM32", L"x*.* <TO> <SYSTEMFOLDER64BIT>",
                              L"bin\\*.ocx <TO> <systemfolder32bit>\\"}) {
    SCOPED_TRACE(Narrow(line));
    DefinitionProblem p = Problem(std::wstring(L"<INSTALL>\nb <TO> C:\\b\n") + line + L"\n</INSTALL>\n");
    EXPECT_EQ(p.message(), kSystemFolderWildcardMessage);
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_EQ(p.line(), LineOf(line));
  }
  // A single system file is fine.
  Read(L"<INSTALL>\nx.dll <TO> C:\\Windows\\system32\\x.dll\ny.dll <TO> <SYSTEMFOLDER64BIT>\n</INSTALL>\n");
  EXPECT_EQ(state.InstallFileItems[1].TargetPath, L"<SYSTEMFOLDER64BIT>\\y.dll");
}

TEST_F(ItemReading, UpgradeFolderLinesAreDroppedWhenNoOlderVersionWasFound) {
  state.UpgradeNotFound = true;
  Read(L"<INSTALL>\nold.dat <TO> <UPGRADEFOLDER>\\old.dat\na <TO> C:\\a\n</INSTALL>\n"
       L"<LINKS>\n<upgradefolder>\\x.exe <LOCATION> <DESKTOP> <NAME> X\n</LINKS>\n");
  ASSERT_EQ(state.InstallFileItems.size(), 1u);
  EXPECT_EQ(state.InstallFileItems[0].TargetPath, L"C:\\a");
  EXPECT_TRUE(state.LinkItems.empty());
  EXPECT_EQ(lines[LineOf(L"a <TO> C:\\a") - 2], L"");  // emptied in the definition lines themselves
}

// ---- UPGRADEFILES ----

TEST_F(ItemReading, UpgradeItemsAreTrimmedAndLoseOneLeadingBackslash) {
  Read(L"<UPGRADEFILES>\ndata.dat <TO> data.dat\n  \\cfg\\a.ini<to>\\\\b.ini  \nno arrow here\nonly <TO>\n"
       L"</UPGRADEFILES>\n");
  std::vector<std::pair<std::wstring, std::wstring>> items;
  for (const auto& item : state.UpgradeFileItems) {
    items.push_back({item.SourcePath, item.TargetPath});
    EXPECT_EQ(item.Handling, 0);
  }
  EXPECT_EQ(items, (std::vector<std::pair<std::wstring, std::wstring>>{
                       {L"data.dat", L"data.dat"}, {L"cfg\\a.ini", L"\\b.ini"}, {L"only", L""}}));
}

TEST_F(ItemReading, UpgradeItemsGetASecondEntryForSetupsOwnAccount) {
  struct Case {
    bool impersonate, noUpgradeAdmin;
    const wchar_t* ownLine;  // the same line as expanded under Setup's account
    std::size_t entries;
  };
  const Case cases[] = {
      {true, false, L"C:\\Users\\admin\\a.ini <TO> a.ini", 2},
      {true, false, L"  C:\\Users\\user\\a.ini <TO> a.ini ", 1},  // the same once trimmed
      {true, true, L"C:\\Users\\admin\\a.ini <TO> a.ini", 1},
      {false, false, L"C:\\Users\\admin\\a.ini <TO> a.ini", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.ownLine));
    state = InstallerState();
    state.ImpersonateUser = c.impersonate;
    state.NANOUPGRADEADMIN = c.noUpgradeAdmin;
    upgrade.lines = {L"x.dat <TO> x.dat", c.ownLine};
    upgrade.count = 2;
    Read(L"<UPGRADEFILES>\nx.dat <TO> x.dat\nC:\\Users\\user\\a.ini <TO> a.ini\n</UPGRADEFILES>\n");
    ASSERT_EQ(state.UpgradeFileItems.size(), 1 + c.entries);
    EXPECT_EQ(state.UpgradeFileItems[1].SourcePath, L"C:\\Users\\user\\a.ini");
    if (c.entries == 2) {
      EXPECT_EQ(state.UpgradeFileItems[2].SourcePath, L"C:\\Users\\admin\\a.ini");
    }
    EXPECT_TRUE(upgrade.lines.empty());  // released after the reading
  }
  // The second line is checked for wildcards into the system folder too.
  state = InstallerState();
  state.SystemFolder = L"C:\\Windows\\system32";
  state.ImpersonateUser = true;
  upgrade.lines = {L"*.dat <TO> C:\\Windows\\system32"};
  upgrade.count = 1;
  DefinitionProblem p = Problem(L"<UPGRADEFILES>\n*.dat <TO> C:\\Users\\user\n</UPGRADEFILES>\n");
  EXPECT_EQ(p.message(), kSystemFolderWildcardMessage);
  EXPECT_EQ(p.line(), LineOf(L"*.dat <TO> C:\\Users\\user"));
}

// ---- LINKS ----

struct LinkCase {
  const wchar_t* line;
  const wchar_t *target, *location, *name, *arguments, *iconFile, *iconIndex, *windowState;
  bool noUac;
};

TEST_F(ItemReading, LinkTagsAndDefaults) {
  const LinkCase cases[] = {
      {L" <PROGRAMFOLDER>\\a.exe <LOCATION> <PROGRAMS>\\Demo <NAME> Demo App ", L"<PROGRAMFOLDER>\\a.exe",
       L"<PROGRAMS>\\Demo", L"Demo App", L"", L"<PROGRAMFOLDER>\\a.exe", L"0", L"5", false},
      // Web addresses have no icon of their own.
      {L"http://example.org/ <LOCATION> <DESKTOP> <NAME> Site", L"http://example.org/", L"<DESKTOP>", L"Site", L"",
       L"", L"", L"5", false},
      {L"www.example.org <location> <DESKTOP> <name> Site", L"www.example.org", L"<DESKTOP>", L"Site", L"", L"", L"",
       L"5", false},
      {L"C:\\A\\a.exe <LOCATION> <DESKTOP> <NAME> A <NOUAC> <ARGUMENTS> /x \"y z\" <ICON> C:\\App\\app.exe,2 "
       L"<WINDOWSTATE> Maximized",
       L"C:\\A\\a.exe", L"<DESKTOP>", L"A", L"/x \"y z\"", L"C:\\App\\app.exe", L"2", L"3", true},
      {L"a <LOCATION> l <NAME> n <ARGUMENTS> -q <NOUAC>", L"a", L"l", L"n", L"-q", L"a", L"0", L"5", true},
      {L"a <LOCATION> l <NAME> n <ARGUMENTS> -q <WINDOWSTATE> min", L"a", L"l", L"n", L"-q", L"a", L"0", L"7", false},
      {L"a <LOCATION> l <NAME> n <ICON> i.ico <ARGUMENTS> -q", L"a", L"l", L"n", L"-q", L"i.ico <ARGUMENTS> -q", L"0",
       L"5", false},
      {L"a <LOCATION> l <NAME> n <WINDOWSTATE> normal", L"a", L"l", L"n", L"", L"a", L"0", L"5", false},
      {L"a <LOCATION> l <NAME> n <WINDOWSTATE> huge", L"a", L"l", L"n", L"", L"a", L"0", L"5", false},
      // A defaulted icon is split at its first comma too.
      {L"C:\\a,b.exe <LOCATION> l <NAME> n", L"C:\\a,b.exe", L"l", L"n", L"", L"C:\\a", L"b.exe", L"5", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.line));
    state = InstallerState();
    Read(std::wstring(L"<LINKS>\n") + c.line + L"\n</LINKS>\n");
    ASSERT_EQ(state.LinkItems.size(), 1u);
    const LinkItem& link = state.LinkItems[0];
    EXPECT_EQ(link.Target, c.target);
    EXPECT_EQ(link.Location, c.location);
    EXPECT_EQ(link.Name, c.name);
    EXPECT_EQ(link.Arguments, c.arguments);
    EXPECT_EQ(link.IconFile, c.iconFile);
    EXPECT_EQ(link.IconIndex, c.iconIndex);
    EXPECT_EQ(link.WindowState, c.windowState);
    EXPECT_EQ(link.NoUac, c.noUac);
  }
}

TEST_F(ItemReading, LinkLinesWithoutLocationAndNameAreIgnored) {
  Read(L"<LINKS>\n\na.exe <NAME> A\na.exe <LOCATION> <DESKTOP>\na.exe <NAME> A <LOCATION> <DESKTOP>\n"
       L"b.exe <LOCATION> <DESKTOP> <NAME> B\n</LINKS>\n");
  ASSERT_EQ(state.LinkItems.size(), 1u);
  EXPECT_EQ(state.LinkItems[0].Name, L"B");
}

// ---- REGISTRY ----

// A statement in one line of text: kind, key, view, keep, then the set-value parts.
std::wstring Describe(const RegistryStatement& s) {
  static const wchar_t* kinds[] = {L"create", L"deletekey", L"deletevalue", L"set"};
  std::wstring text = std::wstring(kinds[static_cast<int>(s.Kind)]) + L"|" + s.Key + L"|" + std::to_wstring(s.View) +
                      (s.Keep ? L"|keep" : L"|");
  if (s.Kind == RegistryStatementKind::DeleteValue) text += L"|" + s.ValueName;
  if (s.Kind == RegistryStatementKind::SetValue)
    text += L"|" + s.ValueName + L"|" + s.Data + L"|" + s.ValueType + L"|" + (s.Condition ? L"if " + *s.Condition : L"-") +
            L"|" + s.UsingFile + L"|" + std::to_wstring(s.UsingLine);
  return text;
}

std::vector<std::wstring> Statements(const InstallerState& state) {
  std::vector<std::wstring> all;
  for (const auto* list :
       {&state.CreateKeyStatements, &state.DeleteKeyStatements, &state.DeleteValueStatements, &state.SetValueStatements})
    for (const auto& s : *list) all.push_back(Describe(s));
  return all;
}

struct RegistryCase {
  const wchar_t* line;
  std::vector<std::wstring> statements;
};

TEST_F(ItemReading, RegistryStatementsOfEveryKind) {
  const RegistryCase cases[] = {
      {L"CREATEKEY: HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor", {L"create|HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor|0|"}},
      {L"  deletekey:  [keep] [64BIT] HKEY_CURRENT_USER\\Software\\V ", {L"deletekey|HKEY_CURRENT_USER\\Software\\V|64|keep"}},
      {L"DELETEKEY: [32BIT]HKEY_USERS\\x", {L"deletekey|HKEY_USERS\\x|32|"}},
      // "[KEEP]" after the view prefix stays in the key.
      {L"CREATEKEY: [64BIT] [KEEP] HKEY_LOCAL_MACHINE\\x", {L"create|[KEEP] HKEY_LOCAL_MACHINE\\x|64|"}},
      // A key without a known root is kept as written: the registry phase puts it below HKEY_LOCAL_MACHINE.
      {L"CREATEKEY: HKEY_NOWHERE\\x", {L"create|HKEY_NOWHERE\\x|0|"}},
      {L"DELETEVALUE: [KEEP] HKEY_CURRENT_USER\\x <VALUE> Name ", {L"deletevalue|HKEY_CURRENT_USER\\x|0|keep|Name"}},
      {L"DELETEVALUE: HKEY_CURRENT_USER\\x <value> (default)", {L"deletevalue|HKEY_CURRENT_USER\\x|0||"}},
      {L"DELETEVALUE: HKEY_CURRENT_USER\\x", {}},
      {L"SETKEYVALUE: HKEY_LOCAL_MACHINE\\x <VALUE> v <TO> some data", {L"set|HKEY_LOCAL_MACHINE\\x|0||v|some data|STRING|-||0"}},
      {L"SETKEYVALUE: [KEEP][32BIT] k <VALUE> (DEFAULT) <TO> 5 <TYPE> dword", {L"set|k|32|keep||5|DWORD|-||0"}},
      {L"SETKEYVALUE: k <VALUE> v <TO> <TYPE> DWORD", {L"set|k|0||v||DWORD|-||0"}},
      {L"SETKEYVALUE: k <VALUE> v <TO> d <TYPE> dword <IF> =1 <USING> f.txt <LINENUM> 3",
       {L"set|k|0||v|d|DWORD|if =1|f.txt|3"}},
      {L"SETKEYVALUE: k <VALUE> v <TO> d <IF> <> 2 <USING> C:\\f.txt", {L"set|k|0||v|d|STRING|if <> 2|C:\\f.txt|1"}},
      {L"SETKEYVALUE: k <VALUE> v <TO> d <IF>", {L"set|k|0||v|d|STRING|if ||0"}},
      {L"SETKEYVALUE: k <VALUE> v <TO> d <USING> f <LINENUM> 2.5", {L"set|k|0||v|d <USING> f <LINENUM> 2.5|STRING|-|f|2"}},
      // <TYPE> after <IF>: the data runs up to <TYPE>, the type stays STRING, the condition runs to the end.
      {L"SETKEYVALUE: k <VALUE> v <TO> d <IF> c <TYPE> dword", {L"set|k|0||v|d <IF> c|STRING|if c <TYPE> dword||0"}},
      // One statement per keyword found.
      {L"CREATEKEY: HKEY_CLASSES_ROOT\\a DELETEKEY: b",
       {L"create|HKEY_CLASSES_ROOT\\a DELETEKEY: b|0|", L"deletekey|b|0|"}},
      {L"no keyword here <VALUE> v <TO> d", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.line));
    state = InstallerState();
    EXPECT_TRUE(Read(std::wstring(L"<REGISTRY>\n") + c.line + L"\n</REGISTRY>\n").empty());
    EXPECT_EQ(Statements(state), c.statements);
  }
  Read(L"<REGISTRY>\n  SETKEYVALUE: k <VALUE> v <TO> d  \n</REGISTRY>\n");
  EXPECT_EQ(state.SetValueStatements.at(0).StatementText, L"SETKEYVALUE: k <VALUE> v <TO> d");
}

TEST_F(ItemReading, SetValueWithoutValueOrToIsDroppedWithANotice) {
  std::vector<std::wstring> notices =
      Read(L"<REGISTRY>\nSETKEYVALUE: k <TO> d\nSETKEYVALUE: k <VALUE> v\nCREATEKEY: after\n</REGISTRY>\n");
  EXPECT_EQ(notices, (std::vector<std::wstring>{kRegistryStatementNotice, kRegistryStatementNotice}));
  EXPECT_EQ(Statements(state), (std::vector<std::wstring>{L"create|after|0|"}));
}

TEST_F(ItemReading, OnlyFiftyKeepsAreHonoured) {
  std::wstring registry = L"<REGISTRY>\n";
  for (int k = 1; k <= 51; ++k) registry += L"CREATEKEY: [KEEP] [64BIT] k" + std::to_wstring(k) + L"\n";
  Read(registry + L"</REGISTRY>\n");
  ASSERT_EQ(state.CreateKeyStatements.size(), 51u);
  EXPECT_TRUE(state.CreateKeyStatements[49].Keep);
  EXPECT_FALSE(state.CreateKeyStatements[50].Keep);
  EXPECT_EQ(state.CreateKeyStatements[50].Key, L"k51");
  EXPECT_EQ(state.CreateKeyStatements[50].View, 64);
}

// ---- UNINSTALLFILES and UNINSTALLREGISTRY ----

TEST_F(ItemReading, UninstallFilesAndKeepList) {
  std::wstring section = L"<UNINSTALLFILES>\n  <PROGRAMFOLDER>\\cache\\*.tmp  \n\nKEEP: <PROGRAMFOLDER>\\user.cfg\n";
  for (int k = 2; k <= 10; ++k) section += L"  keep:  f" + std::to_wstring(k) + L".dat\n";
  Read(section + L"C:\\Data\\x.log\n</UNINSTALLFILES>\n");
  EXPECT_EQ(state.UninstallFileLines, (std::vector<std::wstring>{L"<PROGRAMFOLDER>\\cache\\*.tmp", L"C:\\Data\\x.log"}));
  ASSERT_EQ(state.KeepFileList.size(), 10u);
  EXPECT_EQ(state.KeepFileList[0], L"<PROGRAMFOLDER>\\user.cfg");
  EXPECT_EQ(state.KeepFileList[9], L"f10.dat");
}

TEST_F(ItemReading, UninstallRegistryKeepsEachStatementFromItsKeyword) {
  Read(L"<UNINSTALLREGISTRY>\n  also DELETEKEY: HKEY_CURRENT_USER\\x  \nSETKEYVALUE: k <VALUE> v <TO> d\nrandom text\n"
       L"deletevalue: a <VALUE> b CREATEKEY: c\n</UNINSTALLREGISTRY>\n");
  EXPECT_EQ(state.UninstallRegistryStatements,
            (std::vector<std::wstring>{L"DELETEKEY: HKEY_CURRENT_USER\\x", L"SETKEYVALUE: k <VALUE> v <TO> d",
                                       L"deletevalue: a <VALUE> b CREATEKEY: c", L"CREATEKEY: c"}));
}

TEST_F(ItemReading, MissingOrReversedSectionsReadNothing) {
  Read(L"</LINKS>\n<LINKS>\n</REGISTRY>\nCREATEKEY: x\n<REGISTRY>\n");
  EXPECT_TRUE(state.LinkItems.empty());
  EXPECT_TRUE(state.CreateKeyStatements.empty());
  EXPECT_TRUE(state.UpgradeFileItems.empty());
  EXPECT_TRUE(state.UninstallFileLines.empty());
}

// ---- errors ----

struct ErrorCase {
  const wchar_t* sections;
  const wchar_t* message;
  const wchar_t* line;  // the line the problem names; nullptr: none
};

TEST_F(ItemReading, ProblemsEndTheReadingWithTheirMessageExitCode2AndLine) {
  std::wstring eleven = L"<UNINSTALLFILES>\n";
  for (int k = 1; k <= 11; ++k) eleven += L"KEEP: f" + std::to_wstring(k) + L"\n";
  eleven += L"</UNINSTALLFILES>\n";
  const ErrorCase cases[] = {
      {L"<INSTALL>\nno items here\n</INSTALL>\n", kMissingValuesMessage, nullptr},
      {L"<UPGRADEFILES>\ndata\\*.dat <TO> C:\\Windows\\System32\\x\n</UPGRADEFILES>\n", kSystemFolderWildcardMessage,
       L"data\\*.dat <TO> C:\\Windows\\System32\\x"},
      {L"<UNINSTALLFILES>\n<PROGRAMFOLDER>\\x <recursive\n</UNINSTALLFILES>\n", kRecursiveUninstallMessage,
       L"<PROGRAMFOLDER>\\x <recursive"},
      {L"<UNINSTALLFILES>\nKEEP: <PROGRAMFOLDER>\\*.tmp\n</UNINSTALLFILES>\n", kKeepFileMessage,
       L"KEEP: <PROGRAMFOLDER>\\*.tmp"},
      {eleven.c_str(), kKeepFileMessage, L"KEEP: f11"},
      {L"<REGISTRY>\nSETKEYVALUE: k\n</REGISTRY>\n", kMissingValuesMessage, L"SETKEYVALUE: k"},
      {L"<REGISTRY>\nSETKEYVALUE: k <TO> d <VALUE> v\n</REGISTRY>\n", kMissingValuesMessage,
       L"SETKEYVALUE: k <TO> d <VALUE> v"},
      {L"<REGISTRY>\n<VALUE> v SETKEYVALUE: k <TO> d\n</REGISTRY>\n", kMissingValuesMessage,
       L"<VALUE> v SETKEYVALUE: k <TO> d"},
      // Numbers the records cannot hold.
      {L"<INSTALL>\nERRORGENERATE: 40000\na <TO> b\n</INSTALL>\n", kMissingValuesMessage, L"ERRORGENERATE: 40000"},
      {L"<REGISTRY>\nSETKEYVALUE: k <VALUE> v <TO> d <USING> f <LINENUM> 1e9\n</REGISTRY>\n", kMissingValuesMessage,
       L"SETKEYVALUE: k <VALUE> v <TO> d <USING> f <LINENUM> 1e9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.sections));
    state = InstallerState();
    state.SystemFolder = L"C:\\Windows\\system32";
    DefinitionProblem p = Problem(c.sections);
    EXPECT_EQ(p.message(), c.message);
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_FALSE(p.errorBox());
    EXPECT_EQ(p.line(), c.line ? LineOf(c.line) : 0);
  }
}

TEST_F(ItemReading, AListBeyondItsCapacityEndsTheReading) {
  std::wstring install = L"<INSTALL>\n";
  for (std::size_t k = 0; k < kItemListCapacity; ++k) install += L"a <TO> b\n";
  Read(install + L"</INSTALL>\n");
  EXPECT_EQ(state.InstallFileItems.size(), kItemListCapacity);

  state = InstallerState();
  DefinitionProblem p = Problem(install + L"c <TO> d\n</INSTALL>\n");
  EXPECT_EQ(p.message(), kMissingValuesMessage);
  EXPECT_EQ(p.line(), LineOf(L"c <TO> d"));
}

TEST_F(ItemReading, VeryLongLinesReadLikeShortOnes) {
  const std::wstring longText(100000, L'x');
  Read(L"<INSTALL>\n" + longText + L" <TO> C:\\" + longText + L"\n</INSTALL>\n<LINKS>\n" + longText +
       L" <LOCATION> <DESKTOP> <NAME> " + longText + L"\n</LINKS>\n<REGISTRY>\nSETKEYVALUE: k <VALUE> v <TO> " +
       longText + L"\n" + longText + L"\n</REGISTRY>\n<UNINSTALLFILES>\n" + longText + L"\n</UNINSTALLFILES>\n");
  EXPECT_EQ(state.InstallFileItems.at(0).TargetPath, L"C:\\" + longText);
  EXPECT_EQ(state.LinkItems.at(0).Name, longText);
  EXPECT_EQ(state.SetValueStatements.at(0).Data, longText);
  EXPECT_EQ(state.UninstallFileLines.at(0), longText);
}

}  // namespace
}  // namespace tovak
