// Text files through the file layer, on the in-memory and (under Windows) the real machine.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "support/file_layer_fixture.h"

namespace tovak::testing {
namespace {

using TextFiles = FileLayerTest;
TOVAK_ON_EVERY_MACHINE(TextFiles);

// Opens with kCpDefault so the encoding is detected, optionally reports it, then collects lines
// until end of file and closes the slot; a final line break adds no empty last line.
std::vector<std::wstring> ReadAllLines(UnicodeFile& layer, const std::wstring& path, int* detected = nullptr) {
  int slot = layer.FreeFileSlot(), cp = 0;
  bool bom = false;
  layer.OpenForInput(path, slot, cp, kCpDefault, bom);
  if (detected) *detected = cp;
  std::vector<std::wstring> lines;
  std::wstring line;
  while (!layer.AtEndOfFile(slot)) {
    layer.ReadLine(slot, line);
    lines.push_back(line);
  }
  layer.CloseFile(slot);
  return lines;
}

TEST_P(TextFiles, EncodingIsDetectedFromTheFirstBytes) {
  struct Case {
    std::string bytes;
    int codePage;
    bool bom;
    std::vector<std::wstring> lines;
  };
  // Each case gives raw bytes, the code page and mark flag expected from opening them, and the
  // lines read back; FF FE alone is UTF-16 LE with no lines, one more zero byte gives a single
  // empty line, two give UTF-32 LE, and without a mark the C3 A9 pair is read as UTF-8 after 2000
  // 'a' bytes but as two ANSI characters after 2048.
  const Case cases[] = {
      {std::string("\xFF\xFE", 2), kCpUtf16Le, true, {}},
      {std::string("\xFF\xFE\0", 3), kCpUtf16Le, true, {L""}},
      {std::string("\xFF\xFE\0\0", 4), kCpUtf32Le, true, {}},
      {std::string("\xFE\xFF\0a\0\r\0\n\0b", 10), kCpUtf16Be, true, {L"a", L"b"}},
      {std::string("\0\0\xFE\xFF\0\0\0a", 8), kCpUtf32Be, true, {L"a"}},
      {std::string("\xEF\xBB\xBFz\xC3\xA9", 6), kCpUtf8, true, {L"z\u00E9"}},
      {std::string(2048, 'a') + "\xC3\xA9", kCpAnsi, false, {std::wstring(2048, L'a') + L"\u00C3\u00A9"}},
      {std::string(2000, 'a') + "\xC3\xA9", kCpUtf8, false, {std::wstring(2000, L'a') + L"\u00E9"}},
  };
  for (const auto& c : cases) {
    std::wstring path = P(L"detect.txt");
    machine().Put(path, c.bytes);
    // Starting detected at -5 shows that OpenForInput wrote a value.
    int slot = layer().FreeFileSlot(), detected = -5;
    bool bom = false;
    layer().OpenForInput(path, slot, detected, kCpDefault, bom);
    EXPECT_EQ(detected, c.codePage) << "case " << (&c - cases);
    EXPECT_EQ(bom, c.bom) << "case " << (&c - cases);
    layer().CloseFile(slot);
    // The same file is opened a second time, through ReadAllLines, to check the decoded lines.
    EXPECT_EQ(ReadAllLines(layer(), path), c.lines) << "case " << (&c - cases);
  }
}

TEST_P(TextFiles, LinesEndAtCrLfCrOrLfWhateverTheChunks) {
  std::string longLine(999, 'x');  // its CR is the last byte of the first chunk, its LF the first of the next
  // CRLF, a bare LF and a bare CR each end a line, and "last", with no line break, is still
  // returned.
  machine().Put(P(L"lines.txt"), "a\r\nb\nc\rd\r\n" + longLine + "\r\nlast");
  EXPECT_EQ(ReadAllLines(layer(), P(L"lines.txt")),
            (std::vector<std::wstring>{L"a", L"b", L"c", L"d", std::wstring(999, L'x'), L"last"}));
  machine().Put(P(L"final.txt"), "a\r\n");
  // A single trailing CRLF gives one line, not a second empty one.
  EXPECT_EQ(ReadAllLines(layer(), P(L"final.txt")), std::vector<std::wstring>{L"a"});
}

TEST_P(TextFiles, WrittenInEveryEncodingAndReadBack) {
  const std::wstring text = L"Gr\u00FC\u00DFe \u20AC";
  // The text is written in all six encodings, each to its own file named by its code page.
  for (int cp : {kCpAnsi, kCpUtf8, kCpUtf16Le, kCpUtf16Be, kCpUtf32Le, kCpUtf32Be}) {
    std::wstring path = P(L"enc" + std::to_wstring(cp) + L".txt");
    int slot = layer().FreeFileSlot();
    layer().OpenForOutput(path, slot, cp, true);
    layer().WriteText(slot, text);
    // An empty WriteText still ends a line, so an empty line is read back between the two texts.
    layer().WriteText(slot, L"");
    layer().WriteText(slot, L"second");
    layer().CloseFile(slot);
    std::string bytes = machine().Get(path);
    // Each file starts with the mark ByteOrderMark returns for its code page.
    EXPECT_EQ(bytes.substr(0, ByteOrderMark(cp).size()), ByteOrderMark(cp)) << cp;
    int detected = 0;
    EXPECT_EQ(ReadAllLines(layer(), path, &detected), (std::vector<std::wstring>{text, L"", L"second"})) << cp;
    EXPECT_EQ(detected, cp == kCpAnsi ? kCpAnsi : cp) << cp;
  }
}

TEST_P(TextFiles, AppendingKeepsTheEncodingOfWhatIsThere) {
  // An existing file without a mark keeps its single-byte encoding although UTF-16 LE is asked
  // for, and each WriteText ends with CRLF.
  machine().Put(P(L"ansi.log"), "old\r\n");
  int slot = layer().FreeFileSlot();
  layer().OpenForAppend(P(L"ansi.log"), slot, kCpUtf16Le, true);
  layer().WriteText(slot, L"new");
  layer().CloseFile(slot);
  EXPECT_EQ(machine().Get(P(L"ansi.log")), "old\r\nnew\r\n");

  machine().Put(P(L"empty.log"), "");
  layer().OpenForAppend(P(L"empty.log"), slot, kCpUtf16Le, true);
  layer().WriteText(slot, L"x");
  layer().CloseFile(slot);
  // An empty file takes the requested UTF-16 LE: the mark FF FE, then x, CR and LF as two bytes
  // each, 8 bytes in all.
  EXPECT_EQ(machine().Get(P(L"empty.log")), std::string("\xFF\xFEx\0\r\0\n\0", 8));

  layer().OpenForAppend(P(L"new.log"), slot, kCpUtf8, true);
  layer().WriteText(slot, L"\u00E9");
  layer().CloseFile(slot);
  // The second open detects UTF-8 from the mark, so "z" is written as UTF-8 after "é".
  layer().OpenForAppend(P(L"new.log"), slot, kCpDefault, true);  // a second append adds no second mark
  layer().WriteText(slot, L"z");
  layer().CloseFile(slot);
  EXPECT_EQ(machine().Get(P(L"new.log")), "\xEF\xBB\xBF\xC3\xA9\r\nz\r\n");
}

TEST_P(TextFiles, WholeFilesAndTheirContents) {
  layer().SetDefaultCodePage(kCpUtf16Le);
  layer().WriteWholeFile(P(L"whole.dat"), L"one\r\ntwo", kCpDefault, true);
  // kCpDefault takes the default UTF-16 LE: 2 mark bytes plus 8 characters × 2 = 18, so no line
  // break is added.
  EXPECT_EQ(machine().Get(P(L"whole.dat")).size(), 2u + 16u);
  int cp = 0;
  bool bom = false;
  EXPECT_EQ(layer().GetContents(P(L"whole.dat"), cp, kCpDefault, bom), L"one\r\ntwo");
  EXPECT_EQ(cp, kCpUtf16Le);
  EXPECT_TRUE(bom);
  machine().Put(P(L"zero.dat"), std::string("ab\0cd", 5));
  // Reading stops at the first NUL byte, so "ab\0cd" yields "ab".
  EXPECT_EQ(layer().GetContents(P(L"zero.dat"), cp, kCpDefault, bom), L"ab");
  for (int mark : {kCpUtf8, kCpUtf16Le, kCpUtf16Be, kCpUtf32Le, kCpUtf32Be}) {
    machine().Put(P(L"mark.dat"), ByteOrderMark(mark));  // a writer that stopped after the mark
    // A file holding only a mark reads as empty text, and its code page is still reported.
    EXPECT_EQ(layer().GetContents(P(L"mark.dat"), cp, kCpDefault, bom), L"") << mark;
    EXPECT_EQ(cp, mark);
  }
  // A missing file raises NumberedError with file-not-found rather than returning empty text.
  try {
    layer().GetContents(P(L"missing.dat"), cp, kCpDefault, bom);
    FAIL() << "no error for a missing file";
  } catch (const NumberedError& e) {
    EXPECT_EQ(e.number(), kErrFileNotFound);
  }
}

TEST_P(TextFiles, PathsOfAnyLength) {
  // The lengths lie just below, at and above the 260-character path limit.
  for (std::size_t length : {259u, 260u, 300u, 400u}) {
    std::wstring path = PathOfLength(length);
    ASSERT_EQ(path.size(), length);
    layer().SetDestinationPrefixing(true);
    ASSERT_TRUE(layer().CreateFolderPath(SplitFolderAndName(path).folder, false, 0, false)) << length;
    layer().WriteWholeFile(path, L"long", kCpUtf8, true);
    int cp = 0;
    bool bom = false;
    EXPECT_EQ(layer().GetContents(path, cp, kCpDefault, bom), L"long") << length;
    // 7 bytes = the 3-byte UTF-8 mark + 4 bytes of "long", with no line break after it.
    EXPECT_EQ(layer().FileSize(path), 7) << length;
    EXPECT_TRUE(layer().FileExists(path)) << length;
    EXPECT_TRUE(layer().UniRemoveFile(path)) << length;
    EXPECT_FALSE(layer().FileExists(path)) << length;
  }
}

TEST_P(TextFiles, BinaryReadAndWrite) {
  int slot = layer().FreeFileSlot();
  uint32_t written = 0;
  layer().OpenForBinaryOutput(P(L"b.bin"), slot);
  // The bytes include a NUL, and written reports how many went out.
  layer().WriteBytes(slot, std::string("\0\1\2\3", 4), written);
  layer().CloseFile(slot);
  EXPECT_EQ(written, 4u);
  layer().OpenForBinaryInput(P(L"b.bin"), slot);
  EXPECT_EQ(layer().OpenFileSize(slot), 4);
  // A count of 0 here returns all four bytes.
  EXPECT_EQ(layer().ReadBytes(slot, 0), std::string("\0\1\2\3", 4));
  layer().CloseFile(slot);
}

TEST_P(TextFiles, EveryTakenSlotIsCountedAndAFullTableRaises) {
  std::vector<int> taken;
  // Every slot is filled; slots are handed out lowest first, so numbers run from 1 to kSlotCount.
  for (int i = 0; i < UnicodeFile::kSlotCount; ++i) {
    int slot = layer().FreeFileSlot();
    layer().OpenForOutput(P(L"s" + std::to_wstring(i)), slot, kCpAnsi, false);
    taken.push_back(slot);
  }
  EXPECT_EQ(taken.front(), 1);
  EXPECT_EQ(taken.back(), UnicodeFile::kSlotCount);
  // With no slot free, FreeFileSlot raises instead of returning a number.
  EXPECT_THROW(layer().FreeFileSlot(), NumberedError);
  layer().CloseFile(5);
  // After slot 5 is closed, it is the lowest free one again.
  EXPECT_EQ(layer().FreeFileSlot(), 5);
  // kAllSlots closes every open slot, so numbering starts again at 1.
  layer().CloseFile(UnicodeFile::kAllSlots);
  EXPECT_EQ(layer().FreeFileSlot(), 1);
}

// An open file cannot be deleted: a file the guard closed can.
TEST_P(TextFiles, ASlotGuardClosesItsFileOnceOnEveryWayOut) {
  const auto open = [this](SlotGuard& guard, const wchar_t* name) {
    layer().OpenForOutput(P(name), guard.Number(), kCpAnsi, false);
  };
  // Deleting only succeeds once the file is closed, so closed(name) shows whether a guard released
  // its file.
  const auto closed = [this](const wchar_t* name) { return layer().DeleteFileLong(P(name), true); };
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"scope end", [&] {
         {
           SlotGuard guard(layer());
           open(guard, L"a.txt");
           EXPECT_FALSE(closed(L"a.txt"));
         }
         EXPECT_TRUE(closed(L"a.txt"));
       }},
      {"exception", [&] {
         try {
           SlotGuard guard(layer());
           open(guard, L"a.txt");
           // The guard is destroyed while the stack unwinds, before the catch block runs, so the
           // file is already closed there.
           throw NumberedError(kErrOperation, L"test", L"a step failed");
         } catch (const NumberedError&) {
           EXPECT_TRUE(closed(L"a.txt"));
         }
       }},
      {"moved on", [&] {
         SlotGuard kept;
         {
           SlotGuard guard(layer());
           open(guard, L"a.txt");
           // After a move construction and then a move assignment, only kept owns the slot.
           SlotGuard between(std::move(guard));
           kept = std::move(between);
         }
         EXPECT_FALSE(closed(L"a.txt"));  // the moved-from guards closed nothing
         layer().WriteText(kept.Number(), L"still open");
       }},
      {"closed early, its number taken again", [&] {
         SlotGuard second;
         {
           SlotGuard first(layer());
           open(first, L"a.txt");
           const int number = first.Number();
           // Closing early frees the number, and the new guard gets the same one; first's later
           // destruction must leave that slot open.
           first.Close();
           EXPECT_TRUE(closed(L"a.txt"));
           second = SlotGuard(layer());
           EXPECT_EQ(second.Number(), number);
           open(second, L"b.txt");
         }
         EXPECT_FALSE(closed(L"b.txt"));  // the first guard's end left the second's file open
         layer().WriteText(second.Number(), L"still open");
       }},
      {"assigned over", [&] {
         SlotGuard held(layer());
         open(held, L"a.txt");
         SlotGuard other(layer());
         open(other, L"b.txt");
         // Move-assigning closes the file held.dat's guard owned, a.txt, and takes over b.txt.
         held = std::move(other);
         EXPECT_TRUE(closed(L"a.txt"));
         EXPECT_FALSE(closed(L"b.txt"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.run();
    // After each case no slot is left open, b.txt is closed or was never made, and a.txt is
    // removed for the next case.
    EXPECT_EQ(layer().FreeFileSlot(), 1);
    EXPECT_TRUE(closed(L"b.txt") || !layer().FileExists(P(L"b.txt")));
    layer().DeleteFileLong(P(L"a.txt"), true);
  }
}

TEST_P(TextFiles, BytesToTextAndRepresentability) {
  int detected = 0;
  // The FF FE mark selects UTF-16 LE.
  EXPECT_EQ(layer().BytesToText(std::string("\xFF\xFEh\0i\0", 6), kCpDefault, detected), L"hi");
  EXPECT_EQ(detected, kCpUtf16Le);
  // With no mark, a valid UTF-8 sequence leads to UTF-8.
  EXPECT_EQ(layer().BytesToText("caf\xC3\xA9", kCpDefault, detected), L"caf\u00E9");
  EXPECT_EQ(detected, kCpUtf8);
  // A code page given explicitly is used as is, so 1252 maps E9 to é.
  EXPECT_EQ(layer().BytesToText("a\xE9", 1252, detected), L"a\u00E9");
  // A full-width backslash has no byte of its own in an ANSI code page; it must
  // not silently become a real backslash in a path.
  EXPECT_FALSE(layer().CanEncode(L"C:\\a\uFF3Cb", kCpAnsi));
  EXPECT_TRUE(layer().CanEncode(L"C:\\a\uFF3Cb", kCpUtf8));
  EXPECT_TRUE(layer().CanEncode(L"Gr\u00FC\u00DFe", kCpAnsi));
  layer().SetDefaultCodePage(kCpAnsi);
  // A path the ANSI code page can hold keeps ANSI, while one with characters it lacks gets UTF-8.
  EXPECT_EQ(layer().OwnFileCodePage(L"C:\\Program Files\\Gr\u00FC\u00DFe"), kCpAnsi);
  EXPECT_EQ(layer().OwnFileCodePage(L"C:\\Program Files\\\u65E5\u672C"), kCpUtf8);
  layer().SetDefaultCodePage(kCpUtf16Le);
  // With the default set to UTF-16 LE, that code page is returned for the same characters.
  EXPECT_EQ(layer().OwnFileCodePage(L"\u65E5\u672C"), kCpUtf16Le);
}

}  // namespace
}  // namespace tovak::testing
