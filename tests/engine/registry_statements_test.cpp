/*
 * Checks the free functions behind registry statements, each against a table of cases or a short
 * sequence: the registry view a statement uses, string versus expandable string, reading and
 * matching a value's current data, taking a value from a line of a file, and acting as the desktop
 * user while HKEY_CURRENT_USER is open. The tests run against an in-memory registry and in-memory
 * files. The last test counts the begin and end calls made on a fake desktop user and the lines
 * written to a run log.
 */
#include "engine/registry_statements.h"

#include <gtest/gtest.h>

#include "core/text_codec.h"
#include "support/fake_desktop_user.h"
#include "support/memory_startup.h"
#include "support/run_logs.h"

namespace tovak {
namespace {

using platform::RegistryRoot;
using platform::RegistryView;

// On 32-bit Windows every case yields Default. On 64-bit Windows a statement's own bits win (64
// with a default of 32 gives Bits64), and bits of 0 fall back to the default (0 with 64 gives
// Bits64).
TEST(RegistryStatements, TheViewOfAStatement) {
  struct Case {
    int statementBits, defaultBits;
    bool windows64;
    RegistryView view;
  };
  const Case cases[] = {
      {0, 32, false, RegistryView::Default},  {64, 32, false, RegistryView::Default},
      {32, 64, false, RegistryView::Default}, {0, 32, true, RegistryView::Bits32},
      {0, 64, true, RegistryView::Bits64},    {64, 32, true, RegistryView::Bits64},
      {32, 64, true, RegistryView::Bits32},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StatementView(c.statementBits, c.defaultBits, c.windows64), c.view)
        << c.statementBits << " " << c.defaultBits << " " << c.windows64;
}

TEST(RegistryStatements, TextWithTwoPercentSignsIsExpandable) {
  // Only text with at least two percent signs is expandable: "a%b%" is, while "100%", a lone "%"
  // and the empty text stay kRegSz.
  const std::pair<const wchar_t*, uint32_t> cases[] = {
      {L"%ProgramFiles%\\App", kRegExpandSz}, {L"a%b%", kRegExpandSz}, {L"100%", kRegSz},
      {L"%", kRegSz},                         {L"", kRegSz},           {L"plain", kRegSz},
  };
  for (const auto& [data, type] : cases) EXPECT_EQ(StringValueType(data), type) << std::wstring(data).size();
}

// A missing value and a missing key both read as Missing. Binary data exists but is not readable,
// expandable text comes back unexpanded, and a DWORD of 15 reads as the decimal text "15".
TEST(RegistryStatements, ReadingAndMatchingTheCurrentValue) {
  platform::MemoryRegistry registry;
  const platform::RegistryKey key{RegistryRoot::CurrentUser, L"Software\\Vendor"};
  bool created = false;
  ASSERT_EQ(registry.CreateKey(key, created), platform::kOk);
  registry.SetValue(key, L"Text", TextValue(L"C:\\Old App\\bin"));
  registry.SetValue(key, L"Expand", TextValue(L"%TEMP%\\x", kRegExpandSz));
  registry.SetValue(key, L"Number", DwordValue(15));
  registry.SetValue(key, L"Blob", RegistryValue{kRegBinary, "\x01\x02"});

  EXPECT_EQ(ReadCurrentValue(registry, key, L"Missing").kind, CurrentValue::Missing);
  EXPECT_EQ(ReadCurrentValue(registry, {RegistryRoot::CurrentUser, L"Software\\None"}, L"x").kind,
            CurrentValue::Missing);
  const CurrentValue blob = ReadCurrentValue(registry, key, L"Blob");
  EXPECT_EQ(blob.kind, CurrentValue::OtherType);
  EXPECT_TRUE(blob.Exists());
  EXPECT_FALSE(blob.Readable());
  EXPECT_EQ(blob.type, kRegBinary);
  EXPECT_EQ(ReadCurrentValue(registry, key, L"Expand").text, L"%TEMP%\\x");
  const CurrentValue number = ReadCurrentValue(registry, key, L"Number");
  EXPECT_EQ(number.kind, CurrentValue::Number);
  EXPECT_EQ(number.text, L"15");

  struct Case {
    const wchar_t* name;
    const wchar_t* condition;
    bool dword, ignoreCase, matches;
  };
  // Text conditions match a part of the data, case-sensitively unless ignoreCase is set, and an
  // empty condition matches any readable value. As a DWORD, "015" matches 15 though it is not part
  // of "15", "5" matches and "4" does not. A binary or missing value matches nothing, not even the
  // empty condition.
  const Case cases[] = {
      {L"Text", L"Old App", false, false, true},        {L"Text", L"OLD APP", false, false, false},
      {L"Text", L"OLD APP", false, true, true},         {L"Text", L"", false, false, true},
      {L"Number", L"15", true, false, true},            {L"Number", L"015", true, false, true},
      {L"Number", L"5", true, false, true},             {L"Number", L"4", true, false, false},
      {L"Number", L"5", false, false, true},            {L"Blob", L"", false, false, false},
      {L"Missing", L"", false, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CurrentDataMatches(ReadCurrentValue(registry, key, c.name), c.condition, c.dword, c.ignoreCase),
              c.matches)
        << std::wstring(c.name).size() << " " << std::wstring(c.condition).size();
}

TEST(RegistryStatements, TheUsingFilesLineInAnyEncoding) {
  MemoryStartupMachine mm;
  mm.m.files.AddFile(L"C:\\Data\\ansi.txt", "first\r\n  second  \r\nthird");
  mm.m.files.AddFile(L"C:\\Data\\wide.txt", EncodeUnicode(kCpUtf16Le, L"\xFEFFone\r\n\x5927\x5B66\r\n"));
  struct Case {
    const wchar_t* path;
    int number;
    bool read;
    const wchar_t* line;
  };
  const Case cases[] = {
      {L"C:\\Data\\ansi.txt", 1, true, L"first"},         {L"C:\\Data\\ansi.txt", 2, true, L"second"},
      {L"C:\\Data\\ansi.txt", 9, true, L"third"},         {L"C:\\Data\\wide.txt", 2, true, L"\x5927\x5B66"},
      {L"C:\\Data\\wide.txt", 5, true, L"\x5927\x5B66"},  {L"C:\\Data\\ansi.txt", 0, true, L"first"},
      {L"C:\\Data\\missing.txt", 1, false, L""},
  };
  for (const Case& c : cases) {
    std::wstring line;
    EXPECT_EQ(ReadUsingLine(mm.files, c.path, c.number, line), c.read) << c.number;
    if (c.read) {
      EXPECT_EQ(line, c.line) << c.number;
    }
  }

  // A DWORD statement turns its data "7" into the number 7. A STRING statement whose using file
  // cannot be read keeps its own data, and BINARY with this data makes ValueToWrite return false.
  RegistryStatement s;
  s.Kind = RegistryStatementKind::SetValue;
  s.Data = L"7";
  s.ValueType = L"DWORD";
  RegistryValue value;
  ASSERT_TRUE(ValueToWrite(mm.files, s, value));
  EXPECT_EQ(value, DwordValue(7));
  s.ValueType = L"STRING";
  s.UsingFile = L"C:\\Data\\missing.txt";
  s.UsingLine = 1;
  ASSERT_TRUE(ValueToWrite(mm.files, s, value));
  EXPECT_EQ(value, TextValue(L"7")) << "an unreadable file leaves the statement's own data";
  s.ValueType = L"BINARY";
  EXPECT_FALSE(ValueToWrite(mm.files, s, value));
}

// Acting for the desktop user only around statements on HKEY_CURRENT_USER.
TEST(RegistryStatements, TheDesktopUsersHiveOnlyForTheCurrentUser) {
  FakeDesktopUser user;
  std::vector<std::wstring> log;
  LinesRunLog record(log);
  NoRunLog silent;
  { CurrentUserHive hive(&user, RegistryRoot::LocalMachine, record); EXPECT_TRUE(hive.Open()); }
  { CurrentUserHive hive(nullptr, RegistryRoot::CurrentUser, record); EXPECT_TRUE(hive.Open()); }
  // Neither a LocalMachine root nor a null desktop user begins acting, yet Open still succeeds and
  // nothing is logged.
  EXPECT_EQ(user.begun, 0);
  EXPECT_TRUE(log.empty());
  { CurrentUserHive hive(&user, RegistryRoot::CurrentUser, record); EXPECT_TRUE(hive.Open()); }
  // Acting begins on Open and ends when the scope is left, and each of these is logged once.
  EXPECT_EQ(log, (std::vector<std::wstring>{L" - Starting Impersonation", L" - Ending Impersonation"}));
  user.reachable = false;
  { CurrentUserHive hive(&user, RegistryRoot::CurrentUser, silent); EXPECT_FALSE(hive.Open()); }
  // The refused attempt still counts as begun, and Open reports the failure by returning false.
  EXPECT_EQ(user.begun, 2);
  EXPECT_EQ(user.ended, 1) << "nothing to end when acting never began";
}

}  // namespace
}  // namespace tovak
