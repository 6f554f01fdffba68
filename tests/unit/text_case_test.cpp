/*
 * Tests the case-blind comparisons on the scripts the setup's languages use. Latin, Latin-1, Latin
 * Extended-A and Cyrillic letters match their capitals, and caseless CJK matches itself. ÷ and ×
 * stay apart, and a longer part is never found or taken as a prefix.
 */
#include "core/text_case.h"

#include <gtest/gtest.h>

namespace tovak {
namespace {

TEST(TextCase, ComparesNamesInTheScriptsOfTheTwelveLanguages) {
  EXPECT_TRUE(EqualsNoCase(L"Program Files", L"PROGRAM FILES"));
  EXPECT_TRUE(EqualsNoCase(L"\u00E9t\u00E9", L"\u00C9T\u00C9"));             // French
  EXPECT_TRUE(EqualsNoCase(L"\u0444\u0430\u0439\u043B", L"\u0424\u0410\u0419\u041B"));  // Russian
  EXPECT_TRUE(EqualsNoCase(L"\u0161\u0142", L"\u0160\u0141"));               // Latin Extended-A
  EXPECT_TRUE(EqualsNoCase(L"\u65E5\u672C", L"\u65E5\u672C"));               // CJK has no case
  EXPECT_FALSE(EqualsNoCase(L"\u00F7", L"\u00D7"));                          // ÷ and × are not a pair
  EXPECT_FALSE(EqualsNoCase(L"abc", L"abcd"));
}

TEST(TextCase, FindsAndMatchesPrefixes) {
  // The first match of ".txt" begins at index 14, before ".bak".
  EXPECT_EQ(FindNoCase(L"C:\\Temp\\Report.TXT.bak", L".txt"), 14u);
  EXPECT_EQ(FindNoCase(L"abc", L"x"), std::wstring::npos);
  EXPECT_EQ(FindNoCase(L"ab", L"abc"), std::wstring::npos);
  EXPECT_TRUE(StartsWithNoCase(L"Setup1.log", L"SETUP"));
  EXPECT_FALSE(StartsWithNoCase(L"Set", L"Setup"));
}

}  // namespace
}  // namespace tovak
