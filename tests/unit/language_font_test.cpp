#include "core/language_font.h"

#include <gtest/gtest.h>

namespace tovak {
namespace {

TEST(LanguageFont, TheFourScriptsTakeTheirFontAndRussianOnlyItsCharset) {
  const struct {
    int base;
    bool applies;
    std::wstring face;
    int charset;
  } cases[] = {
      {800, true, L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF", 128},
      {900, true, L"\xAD74\xB9BC", 129},
      {1000, true, L"\x65B0\x7D30\x660E\x9AD4", 136},
      {1100, true, L"\x5B8B\x4F53", 134},
      {1200, true, L"", 204},
      {100, false, L"", 1},
      {400, false, L"", 1},
      {700, false, L"", 1},
      {0, false, L"", 1},
  };
  for (const auto& c : cases) {
    const LanguageFont font = LanguageFontFor(c.base);
    EXPECT_EQ(font.applies, c.applies) << c.base;
    EXPECT_EQ(font.face, c.face) << c.base;
    EXPECT_EQ(font.charset, c.charset) << c.base;
  }
}

}  // namespace
}  // namespace tovak
