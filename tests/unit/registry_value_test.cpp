// Registry data is UTF-16LE and little-endian on every build, whatever the
// width of wchar_t: Linux (4 bytes) must make the bytes Windows (2) stores.
#include "core/registry_value.h"

#include <gtest/gtest.h>

namespace tovak {
namespace {

std::string B(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

TEST(RegistryValue, TextIsUtf16LittleEndianWithItsNul) {
  struct Case {
    std::wstring text;
    std::string bytes;
  };
  const Case cases[] = {
      {L"", B({0, 0})},
      {L"A", B({'A', 0, 0, 0})},
      {L"\u00e9\u4e2d", B({0xE9, 0, 0x2D, 0x4E, 0, 0})},
      {std::wstring(L"\U0001F600"), B({0x3D, 0xD8, 0x00, 0xDE, 0, 0})},  // a surrogate pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RegistryTextBytes(c.text), c.bytes);
    std::wstring back;
    EXPECT_TRUE(ReadRegistryText({kRegSz, c.bytes}, back));
    EXPECT_EQ(back, c.text);
  }
  EXPECT_EQ(TextValue(L"%TEMP%", kRegExpandSz).type, kRegExpandSz);
}

// Values written by other programs need not end in one NUL.
TEST(RegistryValue, TextIsReadUpToItsFirstNulOrItsEnd) {
  std::wstring text;
  EXPECT_TRUE(ReadRegistryText({kRegSz, B({'a', 0, 'b', 0})}, text));
  EXPECT_EQ(text, L"ab");
  EXPECT_TRUE(ReadRegistryText({kRegExpandSz, B({'a', 0, 0, 0, 'b', 0, 0, 0})}, text));
  EXPECT_EQ(text, L"a");
  EXPECT_TRUE(ReadRegistryText({kRegSz, B({'a', 0, 'b'})}, text));  // an odd last byte is no character
  EXPECT_EQ(text, L"a");
  EXPECT_TRUE(ReadRegistryText({kRegSz, std::string()}, text));
  EXPECT_EQ(text, L"");
  EXPECT_FALSE(ReadRegistryText({kRegBinary, B({'a', 0})}, text));
  EXPECT_FALSE(ReadRegistryText(DwordValue(1), text));
}

TEST(RegistryValue, DwordIsFourLittleEndianBytes) {
  EXPECT_EQ(RegistryDwordBytes(0x12345678u), B({0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ(DwordValue(1).type, kRegDword);
  uint32_t number = 0;
  EXPECT_TRUE(ReadRegistryDword(DwordValue(0xFFFFFFFFu), number));
  EXPECT_EQ(number, 0xFFFFFFFFu);
  EXPECT_TRUE(ReadRegistryDword({kRegDword, B({0x01, 0x02, 0x00, 0x80})}, number));
  EXPECT_EQ(number, 0x80000201u);
  EXPECT_FALSE(ReadRegistryDword({kRegDword, B({1, 0, 0})}, number));
  EXPECT_FALSE(ReadRegistryDword({kRegBinary, B({1, 0, 0, 0})}, number));
  EXPECT_FALSE(ReadRegistryDword(TextValue(L"1"), number));
}

}  // namespace
}  // namespace tovak
