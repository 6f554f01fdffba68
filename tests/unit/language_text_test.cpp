#include "core/language_text.h"

#include <gtest/gtest.h>

#include "core/definition_settings.h"
#include "core/uninstaller_text.h"
#include "core/welcome_splash.h"
#include "support/uninstaller_string_table.h"

namespace tovak {
namespace {

TEST(LanguageText, EnglishEntriesByNumber) {
  EXPECT_EQ(LanguageText(100, 1), L"Welcome to");
  EXPECT_EQ(LanguageText(0, 22), L"Notice");  // no language yet counts as English
  EXPECT_EQ(LanguageText(100, 53), L"This program is not compatible with your version of Windows and cannot be installed.");
  const std::wstring closing = LanguageText(100, 84);
  EXPECT_EQ(closing.substr(closing.size() - 15), L"clicking \"Yes.\"");
  EXPECT_EQ(LanguageText(100, 5), L"");  // an entry no window shows
}

TEST(SelectLanguage, FromTheSettingOrTheSystem) {
  struct Case {
    int useLanguage;
    const wchar_t* disabled;
    int systemId;
    int previous;
    int expected;
  } cases[] = {
      {4, L"", 0x409, 0, 400},                     // USELANGUAGE:GERMAN on an English system
      {4, L"GERMAN", 0x407, 0, 400},               // ... regardless of DISABLELANGUAGE
      {0, L"", 0x407, 0, 400},                     // a German system
      {0, L"GERMAN", 0x407, 0, 100},               // disabled: English
      {0, L"ENGLISH", 0x409, 0, 100},              // English through the fallback
      {0, L"", 0x0C04, 0, 1000},                   // Chinese (Hong Kong): traditional
      {0, L"", 0x1004, 0, 1100},                   // Chinese (Singapore): simplified
      {0, L"", 0x0419, 0, 1200},                   // Russian
      {0, L"", 0x0415, 0, 100},                    // Polish is not among them
      {999, L"FRENCH", 0x40C, 200, 200},           // CHOOSE keeps the first choice
      {0, L"", 0, 0, 100},                         // the system cannot tell
      {0, L"PORTUGESE", 0x416, 0, 100},            // Portuguese disabled by its keyword ...
      {0, L"no Portuguese", 0x816, 0, 100},        // ... or by its usual spelling
      {0, L"PORTUGES", 0x416, 0, 700},             // neither spelling
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SelectLanguage(c.useLanguage, c.disabled, c.systemId, c.previous), c.expected)
        << c.useLanguage << " " << c.systemId;
  }
}

// USELANGUAGE takes Portuguese by its keyword and by its usual spelling.
TEST(SelectLanguage, PortugueseByEitherSpelling) {
  const SettingsContext windows7{[](const std::wstring&) { return false; }, 6, 1, {}};
  for (const wchar_t* keyword : {L"PORTUGESE", L"Portuguese", L"PORTUGES"}) {
    std::vector<std::wstring> lines = {L"<PROGRAMINFO>", L"NAME:Demo", L"</PROGRAMINFO>", L"<INSTALL>", L"</INSTALL>",
                                       L"<GUI>", std::wstring(L"USELANGUAGE: ") + keyword, L"</GUI>"};
    InstallerState state;
    FindSections(state, lines);
    ReadSettings(0, state, lines, windows7);
    EXPECT_EQ(state.USELANGUAGE, keyword == std::wstring(L"PORTUGES") ? 0 : 7) << keyword;
  }
}

TEST(WelcomeSplash, TheFadeEndsAfterElevenTicks) {
  FadeColours colours;
  int ticks = 1;
  while (!FadeTick(colours)) ++ticks;
  EXPECT_EQ(ticks, 11);
  EXPECT_EQ(colours.red, 96);
  EXPECT_EQ(colours.green, 158);
  EXPECT_EQ(colours.blue, 237);
}

TEST(WelcomeSplash, LongNamesGetSmallerInTheWesternLanguages) {
  EXPECT_EQ(SplashNamePoints(100, std::wstring(23, L'x')), 24);
  EXPECT_EQ(SplashNamePoints(100, std::wstring(24, L'x')), 20);
  EXPECT_EQ(SplashNamePoints(700, std::wstring(27, L'x')), 20);
  EXPECT_EQ(SplashNamePoints(100, std::wstring(28, L'x')), 18);
  EXPECT_EQ(SplashNamePoints(100, std::wstring(31, L'x')), 18);
  EXPECT_EQ(SplashNamePoints(100, std::wstring(32, L'x')), 16);
  EXPECT_EQ(SplashNamePoints(800, std::wstring(40, L'x')), 24);  // Japanese keeps its size
}

// The uninstaller's string table holds its 19 texts in each of the twelve
// languages; text n of a language is its base + n.
TEST(UninstallerTexts, EveryLanguageHasEveryText) {
  for (int base = 100; base <= 1200; base += 100)
    for (int n = 1; n <= kUninstallerTextCount; ++n)
      EXPECT_FALSE(test::UninstallerTableText(base, n).empty()) << base << " " << n;
  EXPECT_EQ(UninstallerTextId(0, 7), 107);
  EXPECT_EQ(UninstallerTextId(800, 19), 819);
  EXPECT_EQ(UninstallerTextId(100, 20), 0);
  EXPECT_EQ(test::UninstallerTableText(100, 15), L"No - Do not remove them");
  EXPECT_EQ(test::UninstallerTableText(800, 3), L"\x306F\x3044");  // "Yes" in Japanese
  EXPECT_EQ(test::UninstallerTableText(1200, 7), L"\x041E\x041A");
}

}  // namespace
}  // namespace tovak
