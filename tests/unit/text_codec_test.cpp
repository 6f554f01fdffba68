/*
 * Tests the Unicode codecs against fixed byte strings. A sample with a character outside the basic
 * plane is encoded and decoded in UTF-8, and in UTF-16 and UTF-32 of both byte orders. The tests
 * also cover byte order marks and CR LF bytes per code page, mark detection, UTF-8 sniffing,
 * U+FFFD for broken input, and line splitting.
 */
#include "core/text_codec.h"

#include <gtest/gtest.h>

namespace tovak {
namespace {

// "Aé€" and a character outside the basic plane, in each Unicode form.
const std::wstring kSample = [] {
  std::wstring s = L"A\u00E9\u20AC";
  AppendCodePoint(s, 0x1F600);
  return s;
}();

TEST(TextCodec, EveryUnicodeFormRoundTrips) {
  struct Case {
    int codePage;
    std::string bytes;
  };
  const Case cases[] = {
      {kCpUtf8, std::string("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")},
      {kCpUtf16Le, std::string("A\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE", 10)},
      {kCpUtf16Be, std::string("\0A\0\xE9\x20\xAC\xD8\x3D\xDE\x00", 10)},
      {kCpUtf32Le, std::string("A\0\0\0\xE9\0\0\0\xAC\x20\0\0\x00\xF6\x01\0", 16)},
      {kCpUtf32Be, std::string("\0\0\0A\0\0\0\xE9\0\0\x20\xAC\0\x01\xF6\x00", 16)},
  };
  for (const auto& c : cases) {
    // Each form must both encode kSample to exactly these bytes and decode them back, so every
    // byte order is pinned in both directions.
    EXPECT_EQ(EncodeUnicode(c.codePage, kSample), c.bytes) << c.codePage;
    EXPECT_EQ(DecodeUnicode(c.codePage, c.bytes), kSample) << c.codePage;
  }
}

TEST(TextCodec, MarksAndNewlines) {
  EXPECT_EQ(ByteOrderMark(kCpUtf16Le), std::string("\xFF\xFE"));
  EXPECT_EQ(ByteOrderMark(kCpUtf32Be), std::string("\0\0\xFE\xFF", 4));
  // Code pages other than the Unicode forms get no mark. Newlines follow the unit width: two bytes
  // for UTF-8 and code page 1252, four for UTF-16 and eight for UTF-32.
  EXPECT_EQ(ByteOrderMark(kCpAnsi), "");
  EXPECT_EQ(NewlineBytes(kCpUtf16Be), std::string("\0\r\0\n", 4));
  EXPECT_EQ(NewlineBytes(kCpUtf32Le), std::string("\r\0\0\0\n\0\0\0", 8));
  EXPECT_EQ(NewlineBytes(kCpUtf8), "\r\n");
  EXPECT_EQ(NewlineBytes(1252), "\r\n");
}

TEST(TextCodec, ByteOrderMarkDetection) {
  struct Case {
    std::string bytes;
    int expected;
  };
  const Case cases[] = {
      {std::string("\xFF\xFE", 2), kCpUtf16Le},
      {std::string("\xFF\xFE\0", 3), kCpUtf16Le},  // three bytes cannot be UTF-32
      {std::string("\xFF\xFE\0\0", 4), kCpUtf32Le},
      {std::string("\xFE\xFF", 2), kCpUtf16Be},
      {std::string("\xEF\xBB\xBF", 3), kCpUtf8},
      {std::string("\0\0\xFE\xFF", 4), kCpUtf32Be},
      {std::string("ab"), kCpDefault},
      {std::string(), kCpDefault},
  };
  // The size goes in the message, since the bytes may not print.
  for (const auto& c : cases) EXPECT_EQ(DetectByteOrderMark(c.bytes), c.expected) << c.bytes.size();
}

TEST(TextCodec, Utf8SniffingNeedsOneCompleteSequenceAndNoBrokenOne) {
  // All-ASCII text has no complete multibyte sequence, so it is not taken for UTF-8.
  EXPECT_FALSE(LooksLikeUtf8(std::string(2048, 'a')));
  EXPECT_TRUE(LooksLikeUtf8(std::string(1000, 'a') + "\xC3\xA9" + std::string(1000, 'b')));
  EXPECT_FALSE(LooksLikeUtf8("caf\xE9 au lait"));     // Latin-1 é
  EXPECT_FALSE(LooksLikeUtf8("\xC3\xA9 then \xFF"));  // a byte UTF-8 never has
  // A sequence cut off at the end is forgiven once a complete one has been seen, but a cut one
  // alone is not enough.
  EXPECT_TRUE(LooksLikeUtf8("\xC3\xA9 cut at the end \xE2\x82"));
  EXPECT_FALSE(LooksLikeUtf8("only a cut one \xE2\x82"));
}

TEST(TextCodec, BrokenInputBecomesReplacementCharacters) {
  EXPECT_EQ(DecodeUnicode(kCpUtf8, "a\xC3(b"), std::wstring(L"a\uFFFD(b"));
  EXPECT_EQ(DecodeUnicode(kCpUtf8, "\xED\xA0\x80"), std::wstring(L"\uFFFD"));  // an encoded surrogate
  // The unpaired unit becomes one U+FFFD, and the 'a' after it is read normally.
  EXPECT_EQ(DecodeUnicode(kCpUtf16Le, std::string("\x3D\xD8" "a\0", 4)), std::wstring(L"\uFFFDa"));
  EXPECT_EQ(DecodeUnicode(kCpUtf16Le, std::string("a\0b", 3)), L"a");  // odd trailing byte
}

TEST(TextCodec, TextIsSplitIntoLinesAtEachLineFeed) {
  // CR LF and LF both end a line, and the CR of a pair is dropped.
  EXPECT_EQ(SplitTextLines(L"a\r\nb\n\nc"), (std::vector<std::wstring>{L"a", L"b", L"", L"c"}));
  EXPECT_EQ(SplitTextLines(L"a\r\n"), std::vector<std::wstring>{L"a"});  // no line after the last line feed
  EXPECT_TRUE(SplitTextLines(L"").empty());
  EXPECT_EQ(SplitTextLines(L"x\ry"), std::vector<std::wstring>{L"x\ry"});  // a lone carriage return stays
}

}  // namespace
}  // namespace tovak
