// File type associations become the registry statements the registry phase
// makes: three keys per association, each with its default value, in the
// user's classes unless an administrator installs.
#include "engine/install/file_associations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovak {
namespace {

using Lines = std::vector<std::wstring>;

// Builds an item holding just the three fields these tests set.
FileAssociationItem Association(const std::wstring& extension, const std::wstring& program,
                                const std::wstring& icon) {
  FileAssociationItem item;
  item.extension = extension;
  item.program = program;
  item.icon = icon;
  return item;
}

// Each statement as the registry phase logs it, with its kind, value name, type and condition checked on the way.
Lines Keys(const std::vector<RegistryStatement>& statements, RegistryStatementKind kind) {
  // Every statement must have the expected kind, registry view 0 and Keep off; keys are returned
  // in statement order, so the comparisons check order as well.
  Lines keys;
  for (const RegistryStatement& s : statements) {
    EXPECT_EQ(s.Kind, kind);
    EXPECT_EQ(s.View, 0);
    EXPECT_FALSE(s.Keep);
    keys.push_back(s.Key);
  }
  return keys;
}

// Set-value statements write the key's unnamed default value as a STRING with no condition, and
// their StatementText is the key, then <VALUE><TO>, then the data.
Lines SetTexts(const std::vector<RegistryStatement>& statements) {
  Lines texts;
  for (const RegistryStatement& s : statements) {
    EXPECT_EQ(s.ValueName, L"");
    EXPECT_EQ(s.ValueType, L"STRING");
    EXPECT_FALSE(s.Condition.has_value());
    EXPECT_EQ(s.StatementText, s.Key + L"<VALUE><TO>" + s.Data);
    texts.push_back(s.StatementText);
  }
  return texts;
}

TEST(FileAssociations, EachAssociationBecomesThreeKeysWithTheirDefaultValues) {
  struct Case {
    const char* name;
    bool admin;
    FileAssociationItem item;
    Lines keys;
    Lines values;  // the set-value statements' texts
  };
  // hkcr is used when an administrator installs and the current user's SOFTWARE\CLASSES otherwise;
  // the class name is "file" plus the extension without its dot, case kept, so .Abc gives fileAbc.
  const std::wstring hkcr = L"HKEY_CLASSES_ROOT\\", user = L"HKEY_CURRENT_USER\\SOFTWARE\\CLASSES\\";
  // A program without %1 gets a space and a quoted "%1" appended to its open command, while one
  // already holding %1 is written unchanged. Extensions containing com, exe, dll or chm in any
  // case, such as .compx, .xdll2 or .Chm, produce no statements at all.
  const Case cases[] = {
      {"the opened file is added in quotes", true, Association(L".xyz", L"C:\\App\\app.exe", L"C:\\App\\app.exe,1"),
       {hkcr + L".xyz", hkcr + L"filexyz\\shell\\open\\command", hkcr + L"filexyz\\DefaultIcon"},
       {hkcr + L".xyz<VALUE><TO>filexyz", hkcr + L"filexyz\\shell\\open\\command<VALUE><TO>C:\\App\\app.exe \"%1\"",
        hkcr + L"filexyz\\DefaultIcon<VALUE><TO>C:\\App\\app.exe,1"}},
      {"a program that places the file itself, for a user", false,
       Association(L".Abc", L"\"C:\\App\\app.exe\" /view %1", L"C:\\App\\doc.ico"),
       {user + L".Abc", user + L"fileAbc\\shell\\open\\command", user + L"fileAbc\\DefaultIcon"},
       {user + L".Abc<VALUE><TO>fileAbc", user + L"fileAbc\\shell\\open\\command<VALUE><TO>\"C:\\App\\app.exe\" /view %1",
        user + L"fileAbc\\DefaultIcon<VALUE><TO>C:\\App\\doc.ico"}},
      {"programs, libraries and help files are never taken", true, Association(L".compx", L"a.exe", L"a.exe"), {}, {}},
      {"EXE", true, Association(L".exe", L"a.exe", L"a.exe"), {}, {}},
      {"DLL inside", true, Association(L".xdll2", L"a.exe", L"a.exe"), {}, {}},
      {"CHM", false, Association(L".Chm", L"a.exe", L"a.exe"), {}, {}},
  };
  // Each case starts from an empty state holding only its one item.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerState state;
    state.IsAdmin = c.admin;
    state.FileAssociationItems = {c.item};
    AddFileTypeAssociations(state);
    EXPECT_EQ(Keys(state.CreateKeyStatements, RegistryStatementKind::CreateKey), c.keys);
    EXPECT_EQ(Keys(state.SetValueStatements, RegistryStatementKind::SetValue), c.keys);
    EXPECT_EQ(SetTexts(state.SetValueStatements), c.values);
    // In none of these cases does an association add a delete statement.
    EXPECT_TRUE(state.DeleteKeyStatements.empty() && state.DeleteValueStatements.empty());
  }
}

// They join the package's own statements, in the order of the items.
TEST(FileAssociations, StatementsFollowThoseOfThePackageInItemOrder) {
  // The package's own statement stays first and each association's three keys follow in item
  // order; the skipped .com leaves no gap, so the sixth set-value statement, at index 5, is the
  // DefaultIcon of .two with data b.ico.
  InstallerState state;
  state.IsAdmin = true;
  RegistryStatement own;
  own.Key = L"HKEY_CURRENT_USER\\Software\\Own";
  state.CreateKeyStatements = {own};
  state.FileAssociationItems = {Association(L".one", L"a.exe", L"a.ico"), Association(L".com", L"a.exe", L"a.ico"),
                                Association(L".two", L"b.exe", L"b.ico")};
  AddFileTypeAssociations(state);
  Lines keys;
  for (const RegistryStatement& s : state.CreateKeyStatements) keys.push_back(s.Key);
  EXPECT_EQ(keys, (Lines{L"HKEY_CURRENT_USER\\Software\\Own", L"HKEY_CLASSES_ROOT\\.one",
                         L"HKEY_CLASSES_ROOT\\fileone\\shell\\open\\command", L"HKEY_CLASSES_ROOT\\fileone\\DefaultIcon",
                         L"HKEY_CLASSES_ROOT\\.two", L"HKEY_CLASSES_ROOT\\filetwo\\shell\\open\\command",
                         L"HKEY_CLASSES_ROOT\\filetwo\\DefaultIcon"}));
  ASSERT_EQ(state.SetValueStatements.size(), 6u);
  EXPECT_EQ(state.SetValueStatements[5].Data, L"b.ico");
}

}  // namespace
}  // namespace tovak
