/*
 * Tests the text helpers: exact and case-blind containment, starts-with and ends-with, trimming of
 * blanks and tabs only, and SplitText in its three SplitKeep modes. SplitList is also tested on
 * comma lists.
 */
#include "core/text_helpers.h"

#include <gtest/gtest.h>

#include "core/text_case.h"

namespace tovak {
namespace {

TEST(TextHelpers, ContainsStartsAndEndsExactlyOrInAnyCase) {
  struct Case {
    const wchar_t* text;
    const wchar_t* part;
    bool contains, containsNoCase, starts, ends;
  };
  // An empty part is never contained, but it always starts and ends any text, even an empty one.
  // The Cyrillic row shows that ContainsNoCase folds that script too.
  const Case cases[] = {
      {L"Setup.exe /SILENT", L"/SILENT", true, true, false, true},
      {L"Setup.exe /silent", L"/SILENT", false, true, false, false},
      {L"SETUP.EXE", L"setup", false, true, false, false},
      {L"abc", L"abc", true, true, true, true},
      {L"ab", L"abc", false, false, false, false},
      {L"anything", L"", false, false, true, true},  // an unset part matches no text
      {L"", L"", false, false, true, true},
      {L"\u0444\u0430\u0439\u043B", L"\u0410\u0419", false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(Contains(c.text, c.part), c.contains);
    EXPECT_EQ(ContainsNoCase(c.text, c.part), c.containsNoCase);
    EXPECT_EQ(StartsWith(c.text, c.part), c.starts);
    EXPECT_EQ(EndsWith(c.text, c.part), c.ends);
  }
}

TEST(TextHelpers, TrimsBlanksAndTabsOnly) {
  EXPECT_EQ(TrimBlanks(L" \t a b \t"), L"a b");
  EXPECT_EQ(TrimBlanks(L" \t "), L"");
  // CR and LF are not blanks here, so the text comes back unchanged.
  EXPECT_EQ(TrimBlanks(L"\r\nx\r\n"), L"\r\nx\r\n");
}

TEST(TextHelpers, SplitsKeepingTheRequestedPieces) {
  using List = std::vector<std::wstring>;
  struct Case {
    const wchar_t* text;
    wchar_t separator;
    SplitKeep keep;
    List pieces;
  };
  // Every keeps empty pieces, so n separators give n + 1 pieces and empty text gives one empty
  // piece. NonEmpty drops only empty pieces and keeps blank ones. TrimmedNonEmpty trims blanks
  // first and then drops what is empty.
  const Case cases[] = {
      {L"a,,b", L',', SplitKeep::Every, {L"a", L"", L"b"}},
      {L"", L',', SplitKeep::Every, {L""}},
      {L",", L',', SplitKeep::Every, {L"", L""}},
      {L"\\\\server\\share\\", L'\\', SplitKeep::Every, {L"", L"", L"server", L"share", L""}},
      {L"\\\\server\\share\\", L'\\', SplitKeep::NonEmpty, {L"server", L"share"}},
      {L" XP, ,VISTA ,", L',', SplitKeep::NonEmpty, {L" XP", L" ", L"VISTA "}},
      {L" XP, ,VISTA ,", L',', SplitKeep::TrimmedNonEmpty, {L"XP", L"VISTA"}},
      {L"", L',', SplitKeep::TrimmedNonEmpty, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(SplitText(c.text, c.separator, c.keep), c.pieces);
  }
  // SplitList here trims blanks and tabs and drops empty items, as a trimmed comma split would.
  EXPECT_EQ(SplitList(L" a.exe ,\tb.exe,, "), (List{L"a.exe", L"b.exe"}));
}

}  // namespace
}  // namespace tovak
