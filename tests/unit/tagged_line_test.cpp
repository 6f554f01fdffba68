/*
 * Tests TaggedLine. It trims blanks and tabs from both ends of its line into text and finds tags
 * without regard to case. Cut returns the trimmed text between two positions with its case kept,
 * and FindFirst finds the earliest of several tags.
 */
#include "core/tagged_line.h"

#include <gtest/gtest.h>

namespace tovak {
namespace {

constexpr std::size_t npos = std::wstring::npos;

TEST(TaggedLine, FindsTagsInAnyCaseAndCutsTextsKeepingTheirCase) {
  const TaggedLine t(L"  \tSetKeyValue: HKCU\\Soft <value> Name <TO>  Data Text  <type> dword\t ");
  EXPECT_EQ(t.text, L"SetKeyValue: HKCU\\Soft <value> Name <TO>  Data Text  <type> dword");
  const std::size_t value = t.Find(L"<VALUE>"), to = t.Find(L"<TO>"), type = t.Find(L"<TYPE>");
  ASSERT_NE(value, npos);
  EXPECT_TRUE(t.Has(L"SETKEYVALUE:"));
  EXPECT_FALSE(t.Has(L"<IF>"));
  // The line has only one <TO>, so a search after it finds nothing.
  EXPECT_EQ(t.Find(L"<TO>", to + 1), npos);

  struct Case {
    std::size_t begin, end;
    const wchar_t* text;
  };
  // EndOf gives the position just past a tag, so each case cuts from one tag's end to the next
  // tag; the blanks around "Data Text" are trimmed.
  const Case cases[] = {
      {EndOf(t.Find(L"SETKEYVALUE:"), L"SETKEYVALUE:"), value, L"HKCU\\Soft"},
      {EndOf(value, L"<VALUE>"), to, L"Name"},
      {EndOf(to, L"<TO>"), type, L"Data Text"},
      {EndOf(type, L"<TYPE>"), npos, L"dword"},
      {t.text.size(), npos, L""},      // a tag that ends the line leaves nothing after it
      {t.text.size() + 5, npos, L""},  // nor does a place past it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(t.Cut(c.begin, c.end), c.text);
  }
}

TEST(TaggedLine, TheFirstOfSeveralTagsEndsAPart) {
  const TaggedLine t(L"prog.exe /x <NARUNASNA> <nowait>");
  EXPECT_EQ(t.FindFirst({L"<NOWAIT>", L"<NARUNASNA>"}), t.Find(L"<NARUNASNA>"));
  // FindFirst also takes a start position: past the only <nowait> nothing is found, and an empty
  // tag list finds nothing either.
  EXPECT_EQ(t.FindFirst({L"<NOWAIT>"}, t.Find(L"<NOWAIT>") + 1), npos);
  EXPECT_EQ(t.FindFirst({}), npos);
  EXPECT_EQ(t.Cut(0, t.FindFirst({L"<NOWAIT>", L"<NARUNASNA>"})), L"prog.exe /x");
}

}  // namespace
}  // namespace tovak
