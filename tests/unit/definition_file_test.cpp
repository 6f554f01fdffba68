#include "core/definition_file.h"

#include <gtest/gtest.h>

#include <random>

#include "core/text_codec.h"

namespace tovak {
namespace {

TEST(DefinitionFile, CopyChoiceTable) {
  struct Case {
    bool file, resource, builder, flag, prefer;
    DefinitionCopy expected;
  };
  using C = DefinitionCopy;
  const Case cases[] = {
      {true, true, false, true, false, C::File},      {true, true, true, false, false, C::File},
      {true, true, false, false, false, C::Resource}, {true, true, false, false, true, C::File},
      {true, false, true, false, false, C::File},     {true, false, false, true, false, C::File},
      {true, false, false, false, false, C::Missing}, {true, false, false, false, true, C::Missing},
      {false, true, false, false, false, C::Resource}, {false, true, true, true, false, C::Resource},
      {false, true, false, false, true, C::NothingRead}, {false, false, true, true, true, C::Missing},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseDefinitionCopy({c.file, c.resource, c.builder, c.flag, c.prefer}), c.expected)
        << "case " << (&c - cases);
}

TEST(DefinitionFile, ScramblingIsUndoneAndPlainFilesPassThrough) {
  for (int b = 0; b < 256; ++b) EXPECT_EQ(ScrambleByte(ScrambleByte(static_cast<uint8_t>(b))), b);
  const std::string plain = "\xFF\xFE<PROGRAMINFO>\r\n";
  std::string scrambled = ScrambleDefinition(plain);
  EXPECT_EQ(scrambled.size(), plain.size() + 24);
  EXPECT_NE(scrambled.substr(24), plain);
  EXPECT_EQ(DecByteArrayBinary(scrambled, false), plain);
  EXPECT_EQ(DecByteArrayBinary(plain, false), plain);  // no marker: read as it is
  std::string markerOnly = scrambled.substr(0, 24);
  EXPECT_EQ(DecByteArrayBinary(markerOnly, false), markerOnly);  // 24 bytes are never decoded
  std::string wrongMarker = scrambled;
  wrongMarker[0] ^= 0x20;  // the marker is compared case-sensitively
  EXPECT_EQ(DecByteArrayBinary(wrongMarker, false), wrongMarker);
  EXPECT_EQ(DecByteArrayBinary(DecByteArrayBinary(plain, true), true), plain);
  int pumps = 0;
  DecByteArrayBinary(ScrambleDefinition(std::string(300000, 'x')), false, [&] { ++pumps; });
  EXPECT_GE(pumps, 4);
}

TEST(DefinitionFile, LinesAreCutAtLineFeedsWithTheCharacterBefore) {
  struct Case {
    std::wstring text;
    std::vector<std::wstring> lines;
  };
  const Case cases[] = {
      {L"a\r\nb\r\n", {L"a", L"b"}},
      {L"a\r\nb", {L"a"}},            // no line feed at the end: the last line is lost
      {L"abc\ndef\n", {L"ab", L"de"}},  // a bare line feed takes the last character with it
      {L"\r\n\r\nx\r\n", {L"", L"", L"x"}},
      {L"\n\n", {L"", L""}},
      {L"", {}},
      {L"no line feed", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(CutDefinitionLines(c.text), c.lines) << "case " << (&c - cases);
}

TEST(DefinitionFile, WindowsConditionBlocks) {
  // Only "XP" holds on this imaginary machine.
  auto isXp = [](const std::wstring& list) { return list == L"XP"; };
  struct Case {
    std::vector<std::wstring> lines;
    std::vector<std::wstring> kept;
  };
  const Case cases[] = {
      {{L"a", L"IFCONDITION: OS-XP", L"b", L"/IFCONDITION", L"c"}, {L"a", L"b", L"c"}},
      {{L"a", L"  ifcondition: os-7", L"b", L"</IFCONDITION>", L"c"}, {L"a", L"c"}},
      {{L"IFCONDITION: OS-7", L"b"}, {}},                                  // never closed: the rest goes
      {{L"IFCONDITION: OS-XP OS-7", L"b", L"/IFCONDITION"}, {}},           // one entry "XP7"
      {{L"IFCONDITION:", L"b", L"/IFCONDITION"}, {L"b"}},                  // an empty list holds
      {{L"IFCONDITION: OS-7", L"IFCONDITION: OS-XP", L"b", L"/IFCONDITION", L"c"}, {L"c"}},
      {{L"IFCONDITION: OS-7", L"x", L"/IFCONDITION", L"/IFCONDITION", L"y"}, {L"y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplyWindowsConditions(c.lines, isXp), c.kept) << "case " << (&c - cases);
}

TEST(DefinitionFile, UpgradeSectionCopy) {
  UpgradeSection none = CopyUpgradeSection({L"<INSTALL>", L"x"});
  EXPECT_EQ(none.count, -1);
  UpgradeSection s = CopyUpgradeSection({L"a", L"<upgradefiles>", L"data.dat <TO> data.dat", L"b", L"</UPGRADEFILES>", L"z"});
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s.lines, (std::vector<std::wstring>{L"data.dat <TO> data.dat", L"b"}));
  std::vector<std::wstring> many{L"<UPGRADEFILES>"};
  for (int i = 0; i < 1200; ++i) many.push_back(L"f");
  UpgradeSection big = CopyUpgradeSection(many);
  EXPECT_EQ(big.count, 1200);
  EXPECT_EQ(big.lines.size(), 999u);
}

TEST(DefinitionFile, ReadTextKeepsBothLineSetsForTheDiagnosticCopies) {
  DefinitionLines d = ReadDefinitionText(L"a\r\nIFCONDITION: OS-7\r\nb\r\n/IFCONDITION\r\nc\r\n", kCpUtf16Le,
                                         [](const std::wstring&) { return false; });
  EXPECT_EQ(d.allLines.size(), 5u);
  EXPECT_EQ(d.lines, (std::vector<std::wstring>{L"a", L"c"}));
  EXPECT_EQ(d.encoding, kCpUtf16Le);
}

// Mutated scrambled files must decode and cut without a crash, and every kept
// line must be one of the file's lines.
TEST(DefinitionFile, MutatedFilesNeverBreakTheReader) {
  std::string plain = EncodeUnicode(kCpUtf8, L"<PROGRAMINFO>\r\nNAME: Demo\r\nIFCONDITION: OS-XP\r\nX: 1\r\n/IFCONDITION\r\n"
                                             L"<UPGRADEFILES>\r\na <TO> b\r\n</UPGRADEFILES>\r\n");
  std::string scrambled = ScrambleDefinition("\xEF\xBB\xBF" + plain);
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = scrambled;
    int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      std::size_t at = random() % bytes.size();
      switch (random() % 3) {
        case 0: bytes[at] = static_cast<char>(random()); break;
        case 1: bytes.erase(at, 1 + random() % 16); break;
        default: bytes.insert(at, std::string(1 + random() % 4, static_cast<char>(random()))); break;
      }
      if (bytes.empty()) bytes = "x";
    }
    std::string decoded = DecByteArrayBinary(bytes, false);
    int detected = DetectByteOrderMark(decoded.substr(0, 4));
    int cp = detected == kCpDefault ? kCpUtf8 : detected;
    std::wstring text = DecodeUnicode(cp, decoded.substr(ByteOrderMark(detected).size()));
    DefinitionLines d = ReadDefinitionText(text, cp, [](const std::wstring& l) { return l.size() % 2 == 0; });
    ASSERT_LE(d.lines.size(), d.allLines.size());
    for (const auto& line : d.lines)
      ASSERT_NE(std::find(d.allLines.begin(), d.allLines.end(), line), d.allLines.end());
  }
}

}  // namespace
}  // namespace tovak
