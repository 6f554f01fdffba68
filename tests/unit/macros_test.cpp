// The install-time folder macros in the records read from the definition file.
#include "core/macros.h"

#include <gtest/gtest.h>

namespace tovak {
namespace {

// Records that name the three install-time folders everywhere they may.
InstallerState StateWithRecords(const std::wstring& macro) {
  InstallerState s;
  s.InstallFolder = L"C:\\Program Files\\Demo";
  s.OldVersionFolder = L"C:\\Old";
  s.AccessFolder = L"C:\\Office";
  InstallFileItem file;
  file.SourcePath = L"C:\\Pkg\\" + macro;  // sources are never substituted
  file.TargetPath = macro + L"\\a.dll";
  s.InstallFileItems = {file};
  s.UpgradeFileItems = {UpgradeFileItem{macro + L"\\u.dat", macro + L"\\v.dat"}};
  LinkItem link;
  link.Target = macro + L"\\app.exe";
  link.Location = macro + L"\\Links";
  link.Name = macro;  // nor names
  link.Arguments = L"/d " + macro;
  link.IconFile = macro + L"\\app.ico";
  s.LinkItems = {link};
  s.RunProgramItems = {RunProgramItem{macro + L"\\setup2.exe"}};
  s.UninstallRunLines = {macro + L"\\clean.exe"};
  RegistryStatement deleteValue;
  deleteValue.Kind = RegistryStatementKind::DeleteValue;
  deleteValue.Key = L"HKEY_CURRENT_USER\\" + macro;  // nor keys
  deleteValue.ValueName = macro;
  s.DeleteValueStatements = {deleteValue};
  RegistryStatement setValue;
  setValue.Kind = RegistryStatementKind::SetValue;
  setValue.ValueName = macro;
  setValue.Data = macro + L"\\data";
  setValue.Condition = macro;
  setValue.UsingFile = macro + L"\\using.txt";
  s.SetValueStatements = {setValue};
  s.KeepFileList = {macro + L"\\keep.ini"};
  s.UninstallFileLines = {macro + L"\\extra.log"};
  s.UninstallRegistryStatements = {L"DELETEKEY: HKEY_CURRENT_USER\\" + macro};
  s.TaskItems = {TaskItem{L"task", L"\r\nPATH: " + macro + L"\\t.exe"}};
  AclItem acl;
  acl.object = macro + L"\\Data";
  s.AclItems = {acl};
  s.OPENPROGRAM = macro + L"\\app.exe";
  s.OPENREADME = macro + L"\\readme.txt";
  s.ARPICON = macro + L"\\app.ico";
  return s;
}

// Every field that may name the folder, as it reads after the substitution.
std::vector<std::wstring> SubstitutedFields(const InstallerState& s) {
  const LinkItem& link = s.LinkItems[0];
  const RegistryStatement& set = s.SetValueStatements[0];
  return {s.InstallFileItems[0].TargetPath, s.UpgradeFileItems[0].SourcePath, s.UpgradeFileItems[0].TargetPath,
          link.Target, link.Location, link.Arguments, link.IconFile, s.RunProgramItems[0].command,
          s.UninstallRunLines[0], s.DeleteValueStatements[0].ValueName, set.ValueName, set.Data, *set.Condition,
          set.UsingFile, s.KeepFileList[0], s.UninstallFileLines[0], s.UninstallRegistryStatements[0],
          s.TaskItems[0].text, s.AclItems[0].object, s.OPENPROGRAM, s.OPENREADME, s.ARPICON};
}

TEST(ProgramPathMacros, EveryRecordThatNamesTheFolderGetsIt) {
  const struct {
    std::wstring macro, folder;
  } cases[] = {{L"<PROGRAMFOLDER>", L"C:\\Program Files\\Demo"},
               {L"<programFolder>", L"C:\\Program Files\\Demo"},
               {L"<UPGRADEFOLDER>", L"C:\\Old"},
               {L"<ACCESSFOLDER>", L"C:\\Office"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.macro.begin(), c.macro.end()));
    InstallerState s = StateWithRecords(c.macro);
    const std::vector<std::wstring> before = SubstitutedFields(s);
    ReplaceProgramPathMacros(s, false);
    const std::vector<std::wstring> after = SubstitutedFields(s);
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(after[i], ReplaceMacro(before[i], c.macro, c.folder)) << i;
      EXPECT_EQ(after[i].find(L'<'), std::wstring::npos) << i;
    }
    EXPECT_EQ(s.LinkItems[0].Location, c.folder + L"\\Links");  // a shortcut placed in the folder itself
    EXPECT_EQ(s.InstallFileItems[0].SourcePath, L"C:\\Pkg\\" + c.macro);
    EXPECT_EQ(s.LinkItems[0].Name, c.macro);
    EXPECT_EQ(s.DeleteValueStatements[0].Key, L"HKEY_CURRENT_USER\\" + c.macro);
  }
}

TEST(ProgramPathMacros, UnknownFoldersStayAsMacros) {
  InstallerState s = StateWithRecords(L"<UPGRADEFOLDER>;<ACCESSFOLDER>");
  s.OldVersionFolder.clear();
  s.AccessFolder.clear();
  s.InstallFolder = L"C:\\P<UPGRADEFOLDER>";  // a value is not searched again
  s.OPENPROGRAM = L"<PROGRAMFOLDER><PROGRAMFOLDER>";
  ReplaceProgramPathMacros(s, false);
  EXPECT_EQ(s.InstallFileItems[0].TargetPath, L"<UPGRADEFOLDER>;<ACCESSFOLDER>\\a.dll");
  EXPECT_EQ(s.OPENPROGRAM, L"C:\\P<UPGRADEFOLDER>C:\\P<UPGRADEFOLDER>");
  EXPECT_EQ(*s.SetValueStatements[0].Condition, L"<UPGRADEFOLDER>;<ACCESSFOLDER>");
}

TEST(ProgramPathMacros, ConditionsThatAreAbsentStayAbsent) {
  InstallerState s = StateWithRecords(L"<PROGRAMFOLDER>");
  s.SetValueStatements[0].Condition.reset();
  ReplaceProgramPathMacros(s, true);
  EXPECT_FALSE(s.SetValueStatements[0].Condition.has_value());
}

TEST(ProgramPathMacros, SystemFolderMarkers) {
  struct Case {
    const char* what;
    bool windows64, force64, installAs64, registryAs64;
    std::wstring acl64, acl32;
  } cases[] = {
      {"32-bit Windows", false, false, false, false, L"C:\\Windows\\system32", L"C:\\Windows\\system32"},
      {"64-bit Windows, 32-bit install", true, false, false, false, L"C:\\Windows\\Sysnative",
       L"C:\\Windows\\SysWOW64"},
      {"64-bit files, 32-bit registry", true, false, true, false, L"C:\\Windows\\Sysnative",
       L"C:\\Windows\\SysWOW64"},
      {"64-bit files and registry", true, false, true, true, L"C:\\Windows\\system32", L"C:\\Windows\\SysWOW64"},
      {"ACLFORCE64USE", true, true, false, false, L"C:\\Windows\\system32", L"C:\\Windows\\SysWOW64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InstallerState s;
    s.WindowsFolder = L"C:\\Windows";
    s.SystemFolder = L"C:\\Windows\\system32";
    s.SystemFolder32 = c.windows64 ? L"C:\\Windows\\SysWOW64" : L"";
    s.ACLFORCE64USE = c.force64;
    s.INSTALLAS64BIT = c.installAs64;
    s.PROCESSREGISTRYAS64BIT = c.registryAs64;
    s.UninstallFileLines = {L"<SystemFolder64Bit>\\a.dll", L"<SYSTEMFOLDER32BIT>\\b.dll"};
    AclItem acl;
    acl.object = L"<SYSTEMFOLDER64BIT>\\drivers";
    AclItem acl32;
    acl32.object = L"<SYSTEMFOLDER32BIT>";
    s.AclItems = {acl, acl32};
    ReplaceProgramPathMacros(s, c.windows64);
    EXPECT_EQ(s.UninstallFileLines[0], L"<64BIT>C:\\Windows\\system32\\a.dll");
    EXPECT_EQ(s.UninstallFileLines[1], L"<32BIT>C:\\Windows\\system32\\b.dll");
    EXPECT_EQ(s.AclItems[0].object, c.acl64 + L"\\drivers");
    EXPECT_EQ(s.AclItems[1].object, c.acl32);
  }
}

}  // namespace
}  // namespace tovak
