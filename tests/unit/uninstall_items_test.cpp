/*
 * Exercises the per-section readers that turn uninstall definition lines into typed items.
 * ReadUninstallPrograms handles run-programs; ReadUninstallMiscItems handles tasks, ACL lines and
 * privilege changes; ReadUninstallRegistry handles registry statements; ReadUninstallFileEntries
 * handles file entries. Each takes raw lines and returns plain records. The tests show how
 * angle-bracket tags become flags or fields, which lines are dropped, and which defaults fill
 * unset fields.
 */
#include "core/uninstall_items.h"

#include <gtest/gtest.h>

namespace tovak {
namespace {

TEST(UninstallItemsTest, ProgramsTakeTheirCommandBeforeTheTagsAndTheirFlags) {
  // The command is the trimmed text before the first tag. <NOWAIT> clears wait and <NARUNASNA>
  // sets runAsNonAdmin, whether glued to the path or after blanks, and in either order.
  auto programs = ReadUninstallPrograms({L"  C:\\App\\clean.exe /all <NOWAIT>", L"", L"C:\\App\\user.exe<NARUNASNA>",
                                         L"C:\\App\\both.exe <NARUNASNA> <NOWAIT>"});
  ASSERT_EQ(programs.size(), 3u) << "blank lines are no programs";
  EXPECT_EQ(programs[0].command, L"C:\\App\\clean.exe /all");
  EXPECT_FALSE(programs[0].wait);
  EXPECT_FALSE(programs[0].runAsNonAdmin);
  EXPECT_EQ(programs[1].command, L"C:\\App\\user.exe");
  EXPECT_TRUE(programs[1].wait);
  EXPECT_TRUE(programs[1].runAsNonAdmin);
  EXPECT_EQ(programs[2].command, L"C:\\App\\both.exe");
  EXPECT_FALSE(programs[2].wait);
}

TEST(UninstallItemsTest, MiscellaneousItemsAreReadWithTheirSettings) {
  // LANGUAGE belongs to none of the checked item kinds; the lines between TASKSCHEDULERITEM and
  // /TASKSCHEDULERITEM form one task body.
  auto items = ReadUninstallMiscItems({
      L"LANGUAGE: 100",
      L"TASKSCHEDULERITEM: UNINSTALLDELETE",
      L"  TaskName: Nightly  ",
      L"AppliesTo: NON-ADMIN",
      L"NADoWhere: Admin",
      L"/TASKSCHEDULERITEM",
      L"ACLCUSTOMLINE: -on \"C:\\App\" -ot file <IMP>",
      L"ACLCUSTOMLINE: -on HKCU\\Software\\App -ot reg",
      L"MODIFYRIGHTS: DOMAIN\\bob <TYPE> REMOVE <RIGHT> SeServiceLogonRight",
      L"MODIFYRIGHTS: DOMAIN\\amy <TYPE> ADD <RIGHT> SeBatchLogonRight",
      L"MODIFYRIGHTS: DOMAIN\\ann SeBatchLogonRight",
  });
  ASSERT_EQ(items.tasks.size(), 1u);
  EXPECT_EQ(items.tasks[0].name, L"UNINSTALLDELETE");
  // Body lines are trimmed and joined with CRLF, with no separator after the last one.
  EXPECT_EQ(items.tasks[0].text, L"TaskName: Nightly\r\nAppliesTo: NON-ADMIN\r\nNADoWhere: Admin");
  // 'AppliesTo: NON-ADMIN' reads as 2 and 'NADoWhere: Admin' as 1.
  EXPECT_EQ(items.tasks[0].appliesTo, 2);
  EXPECT_EQ(items.tasks[0].nonAdminWhere, 1);
  ASSERT_EQ(items.aclLines.size(), 2u);
  // The <IMP> tag is cut out together with the blank before it, and it sets impersonate.
  EXPECT_EQ(items.aclLines[0].line, L"-on \"C:\\App\" -ot file");
  EXPECT_TRUE(items.aclLines[0].impersonate);
  EXPECT_FALSE(items.aclLines[1].impersonate);
  ASSERT_EQ(items.privilegeChanges.size(), 2u) << "a line without <TYPE> is ignored";
  // The account is the trimmed text before <TYPE>; REMOVE gives add false and ADD gives true; the
  // right is the text after <RIGHT>.
  EXPECT_EQ(items.privilegeChanges[0].account, L"DOMAIN\\bob");
  EXPECT_FALSE(items.privilegeChanges[0].add);
  EXPECT_EQ(items.privilegeChanges[0].right, L"SeServiceLogonRight");
  EXPECT_TRUE(items.privilegeChanges[1].add);
}

TEST(UninstallItemsTest, RegistryStatementsKeepTheirPartsAndViews) {
  // The bracketed view may follow the keyword, with blanks between and in any case: [64BIT] gives
  // View 64 and [32bit] gives View 32.
  auto items = ReadUninstallRegistry({
      L"CREATEKEY:[64BIT]HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor",
      L"DELETEKEY: [32bit] HKEY_CURRENT_USER\\Software\\Vendor\\App",
      L"[64BIT]DELETEVALUE:HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\Fonts<VALUE>Sans "
      L"(TrueType)",
      L"DELETEVALUE:HKEY_CURRENT_USER\\Software\\Vendor",
      L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Vendor<VALUE>Level<TO>5<TYPE>dword<IF>4<USING>C:\\v.txt<LINENUM>3",
      L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Vendor<VALUE>Path<TO>%ProgramFiles%\\App",
      L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Vendor<TO>no value name",
      L"<TO>x SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Vendor<VALUE>Late",
      L"Something else entirely",
  });
  ASSERT_EQ(items.createdKeys.size(), 1u);
  EXPECT_EQ(items.createdKeys[0].Key, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor");
  EXPECT_EQ(items.createdKeys[0].View, 64);
  ASSERT_EQ(items.deletedKeys.size(), 1u);
  EXPECT_EQ(items.deletedKeys[0].Key, L"HKEY_CURRENT_USER\\Software\\Vendor\\App");
  EXPECT_EQ(items.deletedKeys[0].View, 32);
  ASSERT_EQ(items.deletedValues.size(), 1u) << "a delete-value line without <VALUE> has no path";
  EXPECT_EQ(items.deletedValues[0].View, 64) << "the font lines carry their view before the keyword";
  EXPECT_EQ(items.deletedValues[0].ValueName, L"Sans (TrueType)");
  ASSERT_EQ(items.setValues.size(), 2u) << "statements without <VALUE>, or with <TO> before the keyword, are dropped";
  // Each part after <VALUE>, <TO>, <TYPE>, <IF>, <USING> and <LINENUM> ends at the next tag; the
  // type is upper-cased and LINENUM is read as a number.
  const RegistryStatement& level = items.setValues[0];
  EXPECT_EQ(level.Key, L"HKEY_CURRENT_USER\\Software\\Vendor");
  EXPECT_EQ(level.View, 0);
  EXPECT_EQ(level.ValueName, L"Level");
  EXPECT_EQ(level.Data, L"5");
  EXPECT_EQ(level.ValueType, L"DWORD");
  EXPECT_EQ(level.Condition, std::optional<std::wstring>(L"4"));
  EXPECT_EQ(level.UsingFile, L"C:\\v.txt");
  EXPECT_EQ(level.UsingLine, 3);
  // Unset parts take defaults: type STRING, no condition, UsingLine 0 and View 0.
  const RegistryStatement& path = items.setValues[1];
  EXPECT_EQ(path.Data, L"%ProgramFiles%\\App");
  EXPECT_EQ(path.ValueType, L"STRING");
  EXPECT_FALSE(path.Condition.has_value());
  EXPECT_EQ(path.UsingLine, 0);
}

// Setups of this system write a font's view after the keyword, as on every
// other line; files written before that carry it in front of the keyword.
TEST(UninstallItemsTest, FontLinesTakeTheirViewOnEitherSideOfTheKeyword) {
  // Key and value name must come out the same wherever the view sits, and a line without a view
  // keeps View 0.
  const std::wstring fonts = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\Fonts";
  struct Case {
    std::wstring line;
    int view;
  };
  const Case cases[] = {
      {L"DELETEVALUE:[64BIT]" + fonts + L"<VALUE>Sans (TrueType)", 64},
      {L"DELETEVALUE:[32BIT]" + fonts + L"<VALUE>Sans (TrueType)", 32},
      {L"[64BIT]DELETEVALUE:" + fonts + L"<VALUE>Sans (TrueType)", 64},
      {L"[32bit]DELETEVALUE:" + fonts + L"<VALUE>Sans (TrueType)", 32},
      {L"DELETEVALUE:" + fonts + L"<VALUE>Sans (TrueType)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const UninstallRegistryItems items = ReadUninstallRegistry({c.line});
    ASSERT_EQ(items.deletedValues.size(), 1u);
    EXPECT_EQ(items.deletedValues[0].Key, fonts);
    EXPECT_EQ(items.deletedValues[0].ValueName, L"Sans (TrueType)");
    EXPECT_EQ(items.deletedValues[0].View, c.view);
  }
}

TEST(UninstallItemsTest, FileEntriesLoseTheirTags) {
  // Tags are cut in any case and order, even after blanks. <NOREG> sets noRegister, <yesreg>
  // leaves it false, and the BIT tags set bits.
  const std::vector<UninstallFileEntry> entries = ReadUninstallFileEntries(
      {L"C:\\App\\a.dll <NOREG> <32BIT>", L"C:\\App\\b.ocx<yesreg><64BIT>", L"C:\\App\\docs\\",
       L"--SETUPCREATEDFOLDERSFLAG--", L"", L"C:\\App\\docs"});
  // Six lines give five entries because the blank line is dropped; the flag line itself is kept as
  // an entry.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].path, L"C:\\App\\a.dll");
  EXPECT_TRUE(entries[0].noRegister);
  EXPECT_EQ(entries[0].bits, 32);
  EXPECT_EQ(entries[1].path, L"C:\\App\\b.ocx");
  EXPECT_FALSE(entries[1].noRegister);
  EXPECT_EQ(entries[1].bits, 64);
  EXPECT_EQ(entries[2].path, L"C:\\App\\docs\\*.*") << "a folder entry stands for its files";
  EXPECT_TRUE(entries[2].IsWildcard());
  EXPECT_TRUE(entries[3].createdFoldersFlag);
  // An untagged entry has bits 0.
  EXPECT_EQ(entries[4].bits, 0);
}

}  // namespace
}  // namespace tovak
