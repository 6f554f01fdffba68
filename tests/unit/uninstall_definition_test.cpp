/*
 * Checks the uninstall definition file's writer and reader against each other and against the
 * file's fixed layout. UninstallDefinitionLines turns an UninstallDefinition record into text
 * lines. ReadUninstallDefinition turns lines back into an UninstallDefinitionRead: a load result,
 * the rebuilt record, and raw per-section lists such as FileEntries and MiscItemLines. Full and
 * Minimal build the two extreme records; the tests write them, look for exact lines, and read them
 * back. Hand-made files then pin down the reader's trimming, case, last-tag and failure rules.
 */
#include "core/uninstall_definition.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tovak {
namespace {

// True only when some element equals line exactly; partial matches need the substring search used
// for the minimal file.
bool Has(const std::vector<std::wstring>& lines, const std::wstring& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Every optional line and section present.
UninstallDefinition Full() {
  UninstallDefinition d;
  // These values reappear word for word in the expected lines of
  // ConditionalLinesArePresentOrAbsent, so changing one here means changing its case there.
  d.UninstallerFileName = L"Uninstall-Demo.exe";
  d.UninstallerFullPath = L"C:\\Program Files\\Demo\\Uninstall-Demo.exe";
  d.NAME = L"Demo";
  d.VERSION = L"2.5";
  d.TYPE = L"ApplicationWithUpgradeSupport";
  d.REMPROGFOLDER = false;
  d.OLDREMOVEDSAMEFOLDER = true;
  d.ADMINREQ = true;
  d.USEDINSTALLMODE = 3;
  d.INSTALLED_UNDER_USER = L"PC\\admin";
  d.LOGGEDON_USER_ACCOUNT = L"PC\\user";
  d.Mode64Bit = 2;
  d.INSTALLEDPATH = L"C:\\Program Files\\Demo";
  d.LANGUAGE = 4;
  d.PROCESSCLOSEMODE = 2;
  d.PATCHESINCLUDED = L"Fix1,Fix2";
  d.UNINSTDIAG = L"SYS REM";
  d.OVFOLDERNUM = 3;
  d.SFBFOLDERNUM = 1;
  d.ADDEDAUTORUNUNINSTALLTO = L"C:\\Program Files\\Main\\Tovakun.dat";
  d.AUTOKEEPEXTRAFILES = true;
  d.MAINPROG = L"C:\\Program Files\\Demo\\demo.exe";
  d.REQUIRESELEVATEDADMIN = true;
  d.UNINSTALLSHELLREFRESH = 1;
  d.NOVIRTUALSTOREPROCESS = true;
  d.OPENURLUNINSTALL = L"http://example.com/bye<RANDOM>5";
  d.ModifyRights = {L"PC\\user<TYPE>REMOVE<RIGHT>SeServiceLogonRight"};
  // One task with the UNINSTALLDELETE action and two body lines; the block check below expects
  // them in this order between the action line and /TASKSCHEDULERITEM.
  d.Tasks = {{L"UNINSTALLDELETE", {L"NAME: Demo task", L"RUNAS: SYSTEM"}}};
  d.AclCustomLines = {L"-on \"C:\\Program Files\\Demo\" -ot file -actn restore"};
  // Entries carry the bit and registration tags that the item reader strips, plus a folder entry
  // ending in a backslash.
  d.FileEntries = {L"C:\\Program Files\\Demo\\x64.dll<64BIT><YESREG>", L"C:\\Program Files\\Demo\\old.ocx<32BIT><NOREG>",
                   L"C:\\Program Files\\Demo\\a.txt", L"C:\\Program Files\\Demo\\Uninstall-Demo.exe",
                   L"C:\\Program Files\\Demo\\cache\\"};
  d.KeepList = {L"C:\\Program Files\\Demo\\settings.ini"};
  d.CreatedFolders = {L"C:\\Program Files\\Demo\\sub", L"C:\\Program Files\\Demo"};
  d.RegistryLines = {L"DELETEKEY:HKEY_CURRENT_USER\\Software\\Demo", L"[64BIT]DELETEVALUE:HKEY_LOCAL_MACHINE\\X <VALUE> Y"};
  d.RunPrograms = {L"C:\\Program Files\\Demo\\cleanup.exe /quiet"};
  d.RemoveProgramFolders = {L"C:\\Vendor\\Suite", L"C:\\Vendor"};
  return d;
}

// The smallest file: none of the optional lines.
UninstallDefinition Minimal() {
  // REMPROGFOLDER, LANGUAGE and PROCESSCLOSEMODE are left at their defaults, which is why the
  // minimal file shows REMPROGFOLDER:1, LANGUAGE:1 and PROCESSCLOSEMODE:1; VERSION stays empty, so
  // the end line carries no version.
  UninstallDefinition d;
  d.NAME = L"Tool";
  d.MANUALUNINSTALLSUPPORT = false;
  d.FileEntries = {L"C:\\Tool\\tool.exe"};
  return d;
}

TEST(UninstallDefinition, EveryLineFormReadsBackAsWritten) {
  // Round trip: the record read back must equal the one written, field for field, for both the
  // all-present and the all-absent record.
  for (const UninstallDefinition& d : {Full(), Minimal()}) {
    SCOPED_TRACE(d.NAME);
    UninstallDefinitionRead read = ReadUninstallDefinition(UninstallDefinitionLines(d));
    EXPECT_EQ(read.result, UninstallDefinitionLoad::Loaded);
    EXPECT_TRUE(read.definition == d);
  }
}

TEST(UninstallDefinition, ConditionalLinesArePresentOrAbsent) {
  const std::vector<std::wstring> full = UninstallDefinitionLines(Full()), minimal = UninstallDefinitionLines(Minimal());
  struct Case {
    std::wstring fullLine;  // the line in the full file; its key is nowhere in the minimal one
    std::wstring key;
  };
  // Each key is the stem of its fullLine; for the two section tags the key drops the '<', so one
  // search also rules out the closing '</RUNPROGRAMS>' and '</REMOVEPROGRAMFOLDERS>' lines.
  const Case cases[] = {
      {L"CORRESPONDING_UNINSTALLER_FILENAME:Uninstall-Demo.exe", L"CORRESPONDING_UNINSTALLER_FILENAME:"},
      {L"CORRESPONDING_UNINSTALLER_FULLPATH:C:\\Program Files\\Demo\\Uninstall-Demo.exe",
       L"CORRESPONDING_UNINSTALLER_FULLPATH:"},
      {L"OLDREMOVEDSAMEFOLDER:1", L"OLDREMOVEDSAMEFOLDER:"},
      {L"PATCHESINCLUDED:Fix1,Fix2", L"PATCHESINCLUDED:"},
      {L"UNINSTDIAG:SYS REM", L"UNINSTDIAG:"},
      {L"OVFOLDERNUM:3", L"OVFOLDERNUM:"},
      {L"SFBFOLDERNUM:1", L"SFBFOLDERNUM:"},
      {L"ADDEDAUTORUNUNINSTALLTO:C:\\Program Files\\Main\\Tovakun.dat", L"ADDEDAUTORUNUNINSTALLTO:"},
      {L"AUTOKEEPEXTRAFILES:1", L"AUTOKEEPEXTRAFILES:"},
      {L"MAINPROG:C:\\Program Files\\Demo\\demo.exe", L"MAINPROG:"},
      {L"NOVIRTUALSTOREPROCESS:1", L"NOVIRTUALSTOREPROCESS:"},
      {L"OPENURLUNINSTALL:http://example.com/bye<RANDOM>5", L"OPENURLUNINSTALL:"},
      {L"MODIFYRIGHTS:PC\\user<TYPE>REMOVE<RIGHT>SeServiceLogonRight", L"MODIFYRIGHTS:"},
      {L"TASKSCHEDULERITEM:UNINSTALLDELETE", L"TASKSCHEDULERITEM:"},
      {L"ACLCUSTOMLINE:-on \"C:\\Program Files\\Demo\" -ot file -actn restore", L"ACLCUSTOMLINE:"},
      {L"KEEP:C:\\Program Files\\Demo\\settings.ini", L"KEEP:"},
      {L"--SETUPCREATEDFOLDERSFLAG--", L"--SETUPCREATEDFOLDERSFLAG--"},
      {L"<RUNPROGRAMS>", L"RUNPROGRAMS>"},
      {L"<REMOVEPROGRAMFOLDERS>", L"REMOVEPROGRAMFOLDERS>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fullLine);
    EXPECT_TRUE(Has(full, c.fullLine));
    // This is a substring search rather than Has, so a key surviving anywhere in a minimal line,
    // even mid-line, fails the case.
    EXPECT_TRUE(std::none_of(minimal.begin(), minimal.end(),
                             [&](const std::wstring& line) { return line.find(c.key) != std::wstring::npos; }));
  }
  // Lines written whatever the record holds.
  for (const wchar_t* line : {L"MANUALUNINSTALLSUPPORT:NO", L"REMPROGFOLDER:1", L"ADMINREQ:0", L"USEDINSTALLMODE:0",
                              L"64BITMODE:0", L"LANGUAGE:1", L"PROCESSCLOSEMODE:1", L"REQUIRESELEVATEDADMIN:0",
                              L"UNINSTALLSHELLREFRESH:0", L"VERSION:", L"<REGISTRY>", L"</REGISTRY>"})
    EXPECT_TRUE(Has(minimal, line)) << line;
  // The task block: a blank line, its action, its lines, its end.
  auto task = std::find(full.begin(), full.end(), L"TASKSCHEDULERITEM:UNINSTALLDELETE");
  // The action line must have a line before it for the task - 1 slice below.
  ASSERT_NE(task, full.begin());
  // Five lines starting at the blank before the action: the blank, the action, the two body lines
  // in record order, then the closing tag.
  EXPECT_EQ(std::vector<std::wstring>(task - 1, task + 4),
            (std::vector<std::wstring>{L"", L"TASKSCHEDULERITEM:UNINSTALLDELETE", L"NAME: Demo task",
                                       L"RUNAS: SYSTEM", L"/TASKSCHEDULERITEM"}));
  // NAME and VERSION are joined by one blank; with an empty VERSION, as in Minimal, the name runs
  // straight into the stars.
  EXPECT_EQ(full.back(), L"*****END OF UNINSTALL DEFINITION FILE FOR Demo 2.5*****");
  EXPECT_EQ(minimal.back(), L"*****END OF UNINSTALL DEFINITION FILE FOR Tool*****");
}

TEST(UninstallDefinition, TheHeaderBox) {
  struct Case {
    std::wstring name, version;
    std::wstring line3;
  };
  const std::wstring name56(56, L'N');
  // Row three is '*For NAME VERSION', padded with blanks to 63 columns and closed by '*', with at
  // least one blank before the star. For Demo, 13 characters plus 50 blanks plus '*' give 64. With
  // 54 N's the text is already 5+54+4 = 63 characters, so the required blank pushes the row to 65.
  const Case cases[] = {
      {L"Demo", L"1.0", L"*For Demo 1.0" + std::wstring(50, L' ') + L"*"},
      {std::wstring(53, L'N'), L"1.0", L"*For " + std::wstring(53, L'N') + L" 1.0 *"},  // 62: one blank pads it
      {std::wstring(54, L'N'), L"1.0", L"*For " + std::wstring(54, L'N') + L" 1.0 *"},  // 63: one blank follows
      {name56, L"1.0", L"*For " + name56 + L" 1.0 *"},                                   // 65
  };
  for (const Case& c : cases) {
    UninstallDefinition d = Minimal();
    d.NAME = c.name;
    d.VERSION = c.version;
    std::vector<std::wstring> lines = UninstallDefinitionLines(d);
    ASSERT_GT(lines.size(), 6u);
    // The top and bottom frame and the title row stay 64 columns however long the name grows.
    EXPECT_EQ(lines[0], std::wstring(64, L'*'));
    EXPECT_EQ(lines[1], L"*UNINSTALL DEFINITION FILE                                     *");
    EXPECT_EQ(lines[1].size(), 64u);
    EXPECT_EQ(lines[2], c.line3);
    EXPECT_EQ(lines[2].size(), std::max<std::size_t>(64, c.line3.size()));
    // Only the start and end of the credit row are fixed; the text between them is not checked,
    // and the row ends with ')' and fifteen blanks before '*'.
    EXPECT_EQ(lines[3].rfind(L"*(Created with Tovak Setup ", 0), 0u);
    EXPECT_EQ(lines[3].substr(lines[3].size() - 17), L")               *");
    EXPECT_EQ(lines[4], std::wstring(64, L'*'));
    // A blank line separates the box from the body.
    EXPECT_EQ(lines[5], L"");
  }
}

// The uninstaller's load rules: keys anywhere in the trimmed upper-cased line,
// the last occurrence of a tag, trimmed entries, folders with "*.*".
TEST(UninstallDefinition, TheReaderFollowsTheLoadRules) {
  // Besides the marked lines, each info line tests one rule. '   name: Demo Ü  ' shows that keys
  // match in any case and values are trimmed. 'xx Version:3.0' shows a key found mid-line.
  // '64bitmode:1abc' reads its leading digits as 1, and 'REMPROGFOLDER:maybe' reads as 0.
  const std::vector<std::wstring> lines = {
      L"<PROGRAMINFO>",  // an earlier, abandoned section: the last tag counts
      L"NAME:Wrong",
      L"</PROGRAMINFO>",
      L"  <programinfo>  ",
      L"   name: Demo Ü  ",
      L"xx Version:3.0",
      L"64bitmode:1abc",
      L"REMPROGFOLDER:maybe",
      L"admreqthread:1",  // read, though Setup never writes it
      L"  </PROGRAMINFO>",
      L"<MISCELLANEOUS>",
      L"  modifyrights:PC\\u<TYPE>ADD<RIGHT>SeBackupPrivilege",
      L"",
      L"TASKSCHEDULERITEM:uninstallrun",
      L"NAME: t",
      L"/TASKSCHEDULERITEM",
      L"ACLCUSTOMLINE:-on x",
      L"</MISCELLANEOUS>",
      L"<UNINSTALLFILES>",
      L"  C:\\Demo\\a.txt  ",
      L"C:\\Demo\\logs\\",
      L"",
      L"KEEP:C:\\Demo\\keep.ini ",
      L" KEEP:C:\\Demo\\not-a-keep-line.ini",
      L"--SETUPCREATEDFOLDERSFLAG--",
      L"C:\\Demo\\logs",
      L"</UNINSTALLFILES>",
      L"<REGISTRY>",
      L"  DELETEKEY:HKEY_CURRENT_USER\\Software\\Demo  ",
      L"</REGISTRY>",
  };
  UninstallDefinitionRead read = ReadUninstallDefinition(lines);
  ASSERT_EQ(read.result, UninstallDefinitionLoad::Loaded);
  const UninstallDefinition& d = read.definition;
  EXPECT_EQ(d.NAME, L"Demo Ü");
  EXPECT_EQ(d.VERSION, L"3.0");
  EXPECT_EQ(d.Mode64Bit, 1);
  EXPECT_FALSE(d.REMPROGFOLDER);  // not a number: 0
  EXPECT_TRUE(d.ADMREQTHREAD);
  // read.FileEntries keeps every non-blank, trimmed line of the file section except true KEEP
  // lines. The folder entry gains '*.*'. The KEEP line with a leading blank stays an entry,
  // because KEEP: must start the untrimmed line. The flag and the folders after it are kept too.
  EXPECT_EQ(read.FileEntries,
            (std::vector<std::wstring>{L"C:\\Demo\\a.txt", L"C:\\Demo\\logs\\*.*",
                                       L"KEEP:C:\\Demo\\not-a-keep-line.ini", L"--SETUPCREATEDFOLDERSFLAG--",
                                       L"C:\\Demo\\logs"}));
  // Only entries after --SETUPCREATEDFOLDERSFLAG-- become created folders; the KEEP line with a
  // trailing blank still counts as a keep and loses the blank.
  EXPECT_EQ(d.CreatedFolders, std::vector<std::wstring>{L"C:\\Demo\\logs"});
  EXPECT_EQ(d.KeepList, std::vector<std::wstring>{L"C:\\Demo\\keep.ini"});
  EXPECT_EQ(d.RegistryLines, std::vector<std::wstring>{L"DELETEKEY:HKEY_CURRENT_USER\\Software\\Demo"});
  // Misc lines are trimmed, blanks are dropped and case is left as written; the task lines stay
  // here and are also parsed into Tasks.
  EXPECT_EQ(read.MiscItemLines,
            (std::vector<std::wstring>{L"modifyrights:PC\\u<TYPE>ADD<RIGHT>SeBackupPrivilege",
                                       L"TASKSCHEDULERITEM:uninstallrun", L"NAME: t", L"/TASKSCHEDULERITEM",
                                       L"ACLCUSTOMLINE:-on x"}));
  ASSERT_EQ(d.Tasks.size(), 1u);
  EXPECT_EQ(d.Tasks[0].action, L"uninstallrun");
  // With no <RUNPROGRAMS> section the list is simply empty and the load still succeeds.
  EXPECT_TRUE(d.RunPrograms.empty());
}

TEST(UninstallDefinition, FilesThatCannotDriveAnUninstall) {
  struct Case {
    const char* name;
    std::vector<std::wstring> lines;
    UninstallDefinitionLoad result;
  };
  // Without a closing </PROGRAMINFO> the info section counts as missing. A file section holding
  // only KEEP lines and blanks has no file entry, just like having no section at all.
  const Case cases[] = {
      {"no program info", {L"<UNINSTALLFILES>", L"C:\\a.txt", L"</UNINSTALLFILES>"},
       UninstallDefinitionLoad::MissingProgramInfo},
      {"program info not closed", {L"<PROGRAMINFO>", L"NAME:x", L"<UNINSTALLFILES>", L"C:\\a.txt", L"</UNINSTALLFILES>"},
       UninstallDefinitionLoad::MissingProgramInfo},
      {"no file entry",
       {L"<PROGRAMINFO>", L"NAME:x", L"</PROGRAMINFO>", L"<UNINSTALLFILES>", L"KEEP:C:\\a.txt", L"  ",
        L"</UNINSTALLFILES>"},
       UninstallDefinitionLoad::NoFileEntry},
      {"no file section", {L"<PROGRAMINFO>", L"NAME:x", L"</PROGRAMINFO>"}, UninstallDefinitionLoad::NoFileEntry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadUninstallDefinition(c.lines).result, c.result);
  }
  // REMPROGFOLDER is true when the line is absent.
  EXPECT_TRUE(ReadUninstallDefinition({L"<PROGRAMINFO>", L"</PROGRAMINFO>", L"<UNINSTALLFILES>", L"C:\\a",
                                       L"</UNINSTALLFILES>"})
                  .definition.REMPROGFOLDER);
}

}  // namespace
}  // namespace tovak
