#include "core/miscellaneous_section.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/definition_settings.h"
#include "support/test_helpers.h"

namespace tovak {
namespace {

using testing::Lines;


std::wstring WithMisc(const std::wstring& body, const std::wstring& programInfo = L"NAME:Demo\n") {
  return L"<PROGRAMINFO>\n" + programInfo + L"</PROGRAMINFO>\n<INSTALL>\n</INSTALL>\n<MISCELLANEOUS>\n" + body +
         L"</MISCELLANEOUS>\n";
}

std::wstring Repeat(const std::wstring& line, int count) {
  std::wstring text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

struct Outcome {
  std::wstring message;  // empty: the file was read
  std::wstring caption;
  std::vector<std::wstring> warningsBefore;
};

// Both passes as Setup runs them, with a fixed random fraction.
Outcome ReadBoth(const std::wstring& text, InstallerState& state, double fraction = 0.0, int* draws = nullptr) {
  std::vector<std::wstring> lines = Lines(text);
  SettingsContext context{[](const std::wstring&) { return false; }, 6, 1, [fraction, draws] {
                            if (draws) ++*draws;
                            return fraction;
                          }};
  try {
    FindSections(state, lines);
    ReadSettings(0, state, lines, context);
    ReadSettings(1, state, lines, context);
  } catch (const DefinitionProblem& p) {
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.errorBox());
    return {p.message(), p.caption(), p.warningsBefore};
  }
  return {};
}

InstallerState ReadGood(const std::wstring& body, double fraction = 0.0) {
  InstallerState s;
  EXPECT_EQ(ReadBoth(WithMisc(body), s, fraction).message, L"");
  return s;
}

TEST(MiscSettings, ValuesAndFullPassDefaults) {
  InstallerState s = ReadGood(
      L"OPENPROGRAM:  \\app.exe <unchecked> \nOPENREADME: readme.txt \nINSTDIAG: sysfile\nREBOOT: 2.5\n"
      L"ACLSHOWERROR:0 INSTALLIU:0\nPROCESSCLOSEMODE:3\nARPICON: \\app.ico\nKEEPLOGFILE:0\n");
  EXPECT_EQ(s.OPENPROGRAM, L"\\app.exe");
  EXPECT_FALSE(s.OpenProgramChecked);
  EXPECT_EQ(s.OPENREADME, L"readme.txt");
  EXPECT_TRUE(s.OpenReadmeChecked);
  EXPECT_EQ(s.INSTDIAG, L" SYSFILE");
  EXPECT_EQ(s.REBOOT, 2);  // halves to even
  EXPECT_FALSE(s.ACLSHOWERROR);  // two keys on one line
  EXPECT_FALSE(s.INSTALLIU);
  EXPECT_EQ(s.ARPICON, L" \\app.ico");  // text as read
  EXPECT_FALSE(s.KEEPLOGFILE);

  // A second full read of a file without these keys starts again from the defaults.
  std::vector<std::wstring> lines = Lines(WithMisc(L"FILETYPEASSOCIATE: a <WITH> b\n"));
  FindSections(s, lines);
  ReadSettings(1, s, lines, SettingsContext{[](const std::wstring&) { return false; }, 6, 1, [] { return 0.0; }});
  EXPECT_EQ(s.OPENPROGRAM, L"");
  EXPECT_TRUE(s.OpenProgramChecked);
  EXPECT_TRUE(s.ACLSHOWERROR);
  EXPECT_TRUE(s.INSTALLIU);
  EXPECT_TRUE(s.KEEPLOGFILE);
  EXPECT_EQ(s.PROCESSCLOSEMODE, 1);
  EXPECT_EQ(s.FileAssociationItems.size(), 1u);  // not piled up across reads
}

TEST(MiscSettings, KeyInsideLongerKeyIsNotRead) {
  struct Case {
    std::wstring body;
    std::wstring instDiag, uninstDiag, installedPatch, urlInstall;
  };
  const Case cases[] = {
      {L"INSTDIAG: sysfile\nUNINSTDIAG: keep\n", L" SYSFILE", L" keep", L"", L""},
      {L"UNINSTDIAG: a INSTDIAG: b\n", L" B", L" a INSTDIAG: b", L"", L""},
      {L"uninstdiag: only\n", L"", L" only", L"", L""},
      {L"SETINSTALLEDPATCHIFEXIST: P1\nOPENURLUNINSTALL: http://bye.example\n", L"", L"", L"", L""},
      {L"SETINSTALLEDPATCH: P2\nOPENURLINSTALL: http://hi.example\n", L"", L"", L" P2", L" http://hi.example"},
  };
  for (const auto& c : cases) {
    InstallerState s = ReadGood(c.body);
    EXPECT_EQ(s.INSTDIAG, c.instDiag) << c.body;
    EXPECT_EQ(s.UNINSTDIAG, c.uninstDiag) << c.body;
    EXPECT_EQ(s.SETINSTALLEDPATCH, c.installedPatch) << c.body;
    EXPECT_EQ(s.OPENURLINSTALL, c.urlInstall) << c.body;
  }
}

TEST(MiscSettings, AlwaysRegisterChangesOnlyForZeroAndOne) {
  const std::pair<std::wstring, bool> cases[] = {
      {L"", true},
      {L"ALWAYSREGISTER: 0\n", false},
      {L"ALWAYSREGISTER: 2\n", true},
      {L"ALWAYSREGISTER: 0\nALWAYSREGISTER: 2\n", false},
      {L"ALWAYSREGISTER: 0\nALWAYSREGISTER: 1\n", true},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(ReadGood(body).ALWAYSREGISTER, expected) << body;
}

TEST(MiscSettings, OpenUrlInstallRandom) {
  struct Case {
    std::wstring value;
    double fraction;
    std::wstring url;
    int draws;
  };
  const Case cases[] = {
      {L" http://a.example/ <RANDOM> 1", 0.99, L" http://a.example/ ", 1},
      {L" http://a.example/ <RANDOM> 0", 0.99, L" http://a.example/ ", 0},
      {L" http://a.example/<random>3", 0.2, L" http://a.example/", 1},   // r = 1
      {L" http://a.example/<RANDOM>3", 0.34, L"", 1},                     // r = 2
      {L" http://a.example/ ", 0.99, L" http://a.example/", 0},           // no tag: the whole (trimmed) line's value
  };
  for (const auto& c : cases) {
    InstallerState s;
    int draws = 0;
    ASSERT_EQ(ReadBoth(WithMisc(L"OPENURLINSTALL:" + c.value + L"\n"), s, c.fraction, &draws).message, L"");
    EXPECT_EQ(s.OPENURLINSTALL, c.url) << c.value;
    EXPECT_EQ(draws, c.draws) << c.value;
  }
}

TEST(MiscSettings, FirstPassReadsOnlyItsKeysAndKeepsThem) {
  InstallerState s;
  std::vector<std::wstring> lines =
      Lines(WithMisc(L"AUDIOPLAY:1\nAUDIOLOOP:1\nOSDIAG: 6.1\nFONTNONADMIN:1\nOPENPROGRAM: a.exe\nREBOOT:1\n"
                     L"FILETYPEASSOCIATE: a <WITH> b\nTASKSCHEDULERITEM: t\n"));  // an open item is no error yet
  const SettingsContext context{[](const std::wstring&) { return false; }, 6, 1, [] { return 0.0; }};
  FindSections(s, lines);
  ReadSettings(0, s, lines, context);
  EXPECT_TRUE(s.AUDIOPLAY);
  EXPECT_TRUE(s.AUDIOLOOP);
  EXPECT_EQ(s.OSDIAG, L" 6.1");
  EXPECT_TRUE(s.FONTNONADMIN);
  EXPECT_EQ(s.OPENPROGRAM, L"");
  EXPECT_EQ(s.REBOOT, 0);
  EXPECT_TRUE(s.FileAssociationItems.empty());

  // Between the passes the lines change (macros); first-pass-only keys keep their values.
  lines = Lines(WithMisc(L"AUDIOPLAY:0\nOSDIAG: 10\nFONTNONADMIN:0\nREBOOT:1\n"));
  FindSections(s, lines);
  ReadSettings(1, s, lines, context);
  EXPECT_TRUE(s.AUDIOPLAY);
  EXPECT_EQ(s.OSDIAG, L" 6.1");
  EXPECT_FALSE(s.FONTNONADMIN);
  EXPECT_EQ(s.REBOOT, 1);
}

TEST(MiscSettings, UpgradeFolderLinesAreEmptiedWithoutAnUpgradeTarget) {
  for (bool notFound : {false, true}) {
    InstallerState s;
    s.UpgradeNotFound = notFound;
    std::vector<std::wstring> lines = Lines(WithMisc(L"OPENPROGRAM: <UPGRADEFOLDER>\\app.exe\n"));
    FindSections(s, lines);
    ReadSettings(1, s, lines, SettingsContext{[](const std::wstring&) { return false; }, 6, 1, [] { return 0.0; }});
    EXPECT_EQ(s.OPENPROGRAM, notFound ? L"" : L"<UPGRADEFOLDER>\\app.exe");
    EXPECT_EQ(lines[6].empty(), notFound);
  }
}

TEST(MiscItems, FileAssociations) {
  InstallerState s = ReadGood(
      L"FILETYPEASSOCIATE: txt <WITH> \\editor.exe\n"
      L"filetypeassociate: .doc <with> w.exe <icon> w.exe,2 \n"
      L"FILETYPEASSOCIATE: .log\n"                       // no <WITH>: ignored
      L"FILETYPEASSOCIATE: <ICON> i.ico <WITH> x.exe\n"  // <ICON> before <WITH> is part of the extension
  );
  ASSERT_EQ(s.FileAssociationItems.size(), 3u);
  const auto& a = s.FileAssociationItems;
  EXPECT_EQ(a[0].extension, L".txt");
  EXPECT_EQ(a[0].program, L"\\editor.exe");
  EXPECT_EQ(a[0].icon, L"\\editor.exe");
  EXPECT_EQ(a[1].extension, L".doc");
  EXPECT_EQ(a[1].program, L"w.exe");
  EXPECT_EQ(a[1].icon, L"w.exe,2");
  EXPECT_EQ(a[2].extension, L"<ICON> i.ico");  // holds a full stop already
  EXPECT_EQ(a[2].icon, L"x.exe");
}

TEST(MiscItems, ModifyRights) {
  InstallerState s = ReadGood(
      L"MODIFYRIGHTS: Users <TYPE> add <RIGHT> SeBatchLogonRight \n"
      L"MODIFYRIGHTS:Guests <TYPE> ADD REMOVE <RIGHT> SeDenyLogon <NOUNINSTALL>\n");
  ASSERT_EQ(s.ModifyRightsItems.size(), 2u);
  const auto& r = s.ModifyRightsItems;
  EXPECT_EQ(r[0].account, L"Users");
  EXPECT_TRUE(r[0].add);
  EXPECT_EQ(r[0].right, L"SeBatchLogonRight");
  EXPECT_FALSE(r[0].noUninstall);
  EXPECT_EQ(r[1].account, L"Guests");
  EXPECT_FALSE(r[1].add);  // REM wins over ADD
  EXPECT_EQ(r[1].right, L"SeDenyLogon");
  EXPECT_TRUE(r[1].noUninstall);
}

TEST(MiscItems, TaskItemTextAndWhoItAppliesTo) {
  InstallerState s = ReadGood(
      L"TASKSCHEDULERITEM:  Nightly \n  RUN: app.exe  \nREBOOT: 1\nAPPLIESTO: non-admin\n/TASKSCHEDULERITEM\n"
      L"REBOOT: 2\n");
  ASSERT_EQ(s.TaskItems.size(), 1u);
  EXPECT_EQ(s.TaskItems[0].name, L"Nightly");
  EXPECT_EQ(s.TaskItems[0].text, L"\r\nRUN: app.exe\r\nREBOOT: 1\r\nAPPLIESTO: non-admin");
  EXPECT_EQ(s.REBOOT, 2);  // inner lines belong to the item alone

  struct Case {
    std::wstring lines;
    int appliesTo, nonAdminWhere;
  };
  const Case cases[] = {
      {L"APPLIESTO: NON-ADMIN\n", 2, 0}, {L"APPLIESTO: NONADMIN\n", 2, 0}, {L"APPLIESTO: ADMIN 1\n", 1, 0},
      {L"APPLIESTO: admin\n", 1, 0},     {L"APPLIESTO: all\n", 0, 0},      {L"APPLIESTO: 2\nAPPLIESTO: 0\n", 0, 0},
      {L"NADOWHERE: admin\n", 0, 1},     {L"NADOWHERE: NON-ADMIN\n", 0, 2}, {L"NADOWHERE: 2\nNADOWHERE: x1\n", 0, 1},
      {L"NADOWHERE: my admin\n", 0, 0},
  };
  for (const auto& c : cases) {
    InstallerState t = ReadGood(L"TASKSCHEDULERITEM:\n" + c.lines + L"/TASKSCHEDULERITEM\n");
    ASSERT_EQ(t.TaskItems.size(), 1u);
    EXPECT_EQ(t.TaskItems[0].name, L"");
    EXPECT_EQ(t.TaskItems[0].appliesTo, c.appliesTo) << c.lines;
    EXPECT_EQ(t.TaskItems[0].nonAdminWhere, c.nonAdminWhere) << c.lines;
  }
}

TEST(MiscItems, ClosingLinesAtTheirLimit) {
  InstallerState task = ReadGood(L"TASKSCHEDULERITEM: t\n" + Repeat(L"x\n", 79) + L"/TASKSCHEDULERITEM\n");
  EXPECT_EQ(task.TaskItems.size(), 1u);
  InstallerState acl = ReadGood(L"ACLITEM: a\n" + Repeat(L"x\n", 14) + L"/ACLITEM\n");
  EXPECT_EQ(acl.AclItems.size(), 1u);
}

TEST(MiscItems, AclItem) {
  InstallerState s = ReadGood(
      L"ACLITEM: Data\nACLOBJECT: <APPFOLDER>\\data\\\\\nACLMODE: grant\nACLPERMISSION:FULL\nACLWHEN: install\n"
      L"ACLAPPLIESTO: Users\nACLCUSTOMLINE: x\nREBOOT: 1\n/ACLITEM\n");
  ASSERT_EQ(s.AclItems.size(), 1u);
  const AclItem& a = s.AclItems[0];
  EXPECT_EQ(a.name, L"Data");
  EXPECT_EQ(a.object, L" <APPFOLDER>\\data\\");  // one trailing backslash goes; not trimmed
  EXPECT_EQ(a.mode, L" grant");
  EXPECT_EQ(a.permission, L"FULL");
  EXPECT_EQ(a.when, L" install");
  EXPECT_EQ(a.appliesTo, L" Users");
  EXPECT_EQ(a.customLine, L" x");
  EXPECT_EQ(s.REBOOT, 0);

  InstallerState patch;
  EXPECT_EQ(ReadBoth(WithMisc(L"ACLITEM: a\n/ACLITEM\n", L"NAME:Demo\nTYPE:PATCH\nUNINSTALLSUPPORT:0\n"), patch).message, L"");
  EXPECT_EQ(patch.AclItems.size(), 1u);
}

TEST(MiscItems, BadSectionsEndWithTheirMessage) {
  struct Case {
    std::wstring body;
    std::wstring programInfo;
    std::wstring message;
    std::wstring caption;
  };
  const std::wstring name = L"NAME:Demo\n";
  const Case cases[] = {
      {L"MODIFYRIGHTS: Users <RIGHT> SeX\n", name,
       L"Tovakset.dat ERROR: You are missing a <TYPE> setting in a MODIFYRIGHTS statement.", L""},
      {L"MODIFYRIGHTS: Users <RIGHT> SeX <TYPE> ADD\n", name,
       L"Tovakset.dat ERROR: You are missing a <RIGHT> setting in a MODIFYRIGHTS statement, or the <RIGHT> setting "
       L"is incorrectly before the <TYPE> setting.",
       L""},
      {L"MODIFYRIGHTS: Users <TYPE> GIVE <RIGHT> SeX\n", name,
       L"Tovakset.dat ERROR: A <RIGHT> setting in a MODIFYRIGHTS statement contains an invalid value.", L""},
      {L"TASKSCHEDULERITEM: t\n" + Repeat(L"x\n", 80) + L"/TASKSCHEDULERITEM\n", name,
       L"TOVAKSET.DAT ERROR: You are missing a closing /TASKSCHEDULERITEM line in the <MISCELLANEOUS> section.",
       L"Error"},
      {L"ACLITEM: a\n" + Repeat(L"x\n", 15) + L"/ACLITEM\n", name,
       L"TOVAKSET.DAT ERROR: You are missing a closing /ACLITEM line in the <MISCELLANEOUS> section.", L"Error"},
      {L"ACLITEM: a\n/ACLITEM\n", name + L"UNINSTALLSUPPORT:0\n",
       L"TOVAKSET.DAT ERROR: You must enable Uninstall Support in order to use ACLITEM (Security Permissions).",
       L"Error"},
  };
  for (const auto& c : cases) {
    InstallerState s;
    Outcome o = ReadBoth(WithMisc(c.body, c.programInfo), s);
    EXPECT_EQ(o.message, c.message) << "case " << (&c - cases);
    EXPECT_EQ(o.caption, c.caption) << "case " << (&c - cases);
  }
}

TEST(MiscItems, MissingUninstallerWarningPrecedesTheAclError) {
  InstallerState s;
  Outcome o = ReadBoth(WithMisc(L"ACLITEM: a\n/ACLITEM\n", L"NAME:Demo\nUNINSTALLSUPPORT:0\n"), s);
  ASSERT_EQ(o.warningsBefore.size(), 1u);
  EXPECT_EQ(o.warningsBefore[0].rfind(L"WARNING: No uninstall program", 0), 0u);
}

// Only http and https addresses are handed to the shell as a web page.
TEST(BrowserAddress, OnlyWebAddressesWithoutQuotes) {
  EXPECT_TRUE(IsBrowserAddress(L"https://example.test/page"));
  EXPECT_TRUE(IsBrowserAddress(L"HTTP://example.test/?a=1&b=2"));
  EXPECT_FALSE(IsBrowserAddress(L"https://"));
  EXPECT_FALSE(IsBrowserAddress(L"www.example.test"));
  EXPECT_FALSE(IsBrowserAddress(L"C:\\Windows\\notepad.exe"));
  EXPECT_FALSE(IsBrowserAddress(L"file:///C:/Windows/notepad.exe"));
  EXPECT_FALSE(IsBrowserAddress(L" https://example.test/"));
  EXPECT_FALSE(IsBrowserAddress(L"https://example.test/\" calc.exe"));
  EXPECT_FALSE(IsBrowserAddress(L"https://example.test/\r\nnext"));
}

}  // namespace
}  // namespace tovak
