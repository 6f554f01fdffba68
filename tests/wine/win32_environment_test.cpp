// Win32Environment against the Windows that Wine provides: the code pages of
// the prefix and its locale.
#include "platform/win32/win32_environment.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/win32_api.h"

namespace tovak::platform {
namespace {

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) out += std::string{kDigits[b >> 4], kDigits[b & 15], ' '};
  return out;
}

class Win32EnvironmentTest : public ::testing::Test {
 protected:
  Win32Environment environment_;
};

// --- Code pages ---

TEST_F(Win32EnvironmentTest, AnsiToWideDecodesEachCodePage) {
  struct Case {
    int codePage;
    std::string bytes;
    std::wstring text;
  } cases[] = {
      {1252, "\xE9", L"\u00E9"},
      {1252, "caf\xE9 \x80", L"caf\u00E9 \u20AC"},
      {1251, "\xC0\xFF", L"\u0410\u044F"},
      {932, "\x82\xA0\x83\x41", L"\u3042\u30A2"},
      {65001, "\xC3\xA9", L"\u00E9"},
      {1252, "", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codePage << ": " << Hex(c.bytes));
    std::wstring text = L"stale";
    ASSERT_TRUE(environment_.AnsiToWide(c.codePage, c.bytes, text));
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(Win32EnvironmentTest, CodePageZeroIsTheAnsiCodePage) {
  const std::string bytes = "A\xC0\xE9\x80";
  std::wstring viaZero, viaAcp;
  ASSERT_TRUE(environment_.AnsiToWide(0, bytes, viaZero));
  ASSERT_TRUE(environment_.AnsiToWide(static_cast<int>(GetACP()), bytes, viaAcp));
  EXPECT_EQ(viaZero, viaAcp);
}

TEST_F(Win32EnvironmentTest, UnknownCodePageFails) {
  std::wstring text;
  EXPECT_FALSE(environment_.AnsiToWide(12345, "abc", text));
  std::string bytes;
  bool lossless = true;
  EXPECT_FALSE(environment_.WideToAnsi(12345, L"abc", bytes, lossless));
}

// A look-alike in the file name ("\" for the fullwidth backslash) could turn a
// name into a path, so nothing may be mapped to its best fit.
TEST_F(Win32EnvironmentTest, WideToAnsiNeverSubstitutesALookAlike) {
  struct Case {
    const char* name;
    int codePage;
    std::wstring text;
    std::string lookAlike;
  } cases[] = {
      {"fullwidth backslash", 1252, L"a\uFF3Cb", "a\\b"},
      {"A with macron", 1252, L"\u0100", "A"},
      {"e acute in Japanese", 932, L"caf\u00E9", "cafe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    bool lossless = true;
    ASSERT_TRUE(environment_.WideToAnsi(c.codePage, c.text, bytes, lossless));
    EXPECT_NE(bytes, c.lookAlike) << Hex(bytes);
    EXPECT_EQ(bytes.find('\\'), std::string::npos) << Hex(bytes);
    EXPECT_FALSE(lossless);
  }
}

TEST_F(Win32EnvironmentTest, WideToAnsiEncodesWhatTheCodePageHas) {
  struct Case {
    int codePage;
    std::wstring text;
    std::string bytes;
  } cases[] = {
      {1252, L"caf\u00E9 \u20AC", "caf\xE9 \x80"},
      {1251, L"\u0410\u044F", "\xC0\xFF"},
      {932, L"\u3042\u30A2", "\x82\xA0\x83\x41"},
      // Code pages that refuse the best-fit controls still convert.
      {65001, L"\u00E9\u3042", "\xC3\xA9\xE3\x81\x82"},
      {65000, L"\u00E9", "+AOk-"},
      {1252, L"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codePage << ": " << Hex(c.bytes));
    std::string bytes = "stale";
    bool lossless = false;
    ASSERT_TRUE(environment_.WideToAnsi(c.codePage, c.text, bytes, lossless));
    EXPECT_EQ(Hex(bytes), Hex(c.bytes));
    EXPECT_TRUE(lossless);
  }
}

// --- Locale and time ---

// The date and time in the user's format name today's year and the time's
// hour and minute separated as the locale separates them.
TEST_F(Win32EnvironmentTest, NowTextHoldsTheDateAndTime) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::wstring text = environment_.NowText();
  RecordProperty("NowText", std::string(text.begin(), text.end()));
  EXPECT_NE(text.find(std::to_wstring(now.wYear)), std::wstring::npos) << std::string(text.begin(), text.end());
  EXPECT_NE(text.find(L':'), std::wstring::npos);
  EXPECT_EQ(text.find(L'\0'), std::wstring::npos);
  EXPECT_NE(text.front(), L' ');
  EXPECT_FALSE(environment_.DecimalSeparator().empty());
}

}  // namespace
}  // namespace tovak::platform
