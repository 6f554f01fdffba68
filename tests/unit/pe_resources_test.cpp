// The PE resource writer against real images made by the mingw linker from
// tests/fixtures (native build only), and against damaged and foreign input.
// Its results are checked with its own reader, with the layout rules the
// loader relies on, and with objdump, which shares none of its code.
#include "pack/pe_resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

#ifdef TOVAK_PE_FIXTURES
#include <unistd.h>
#endif

namespace tovak::pack {
namespace {

#ifndef _WIN32
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}
#endif

template <class Action>
std::string ErrorOf(Action action) {
  try {
    action();
  } catch (const PeFormatError& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(PeResourceKey, OrdersNamesFirstByCodeUnitThenIds) {
  // Sorted as a resource directory must be; Windows searches it by halves.
  const std::vector<ResourceKey> sorted = {u"A", u"AB", u"ABC", u"Ab", u"a", u"\u00C9T\u00C9", 1, 5, 16, 0xFFFF};
  for (size_t i = 0; i < sorted.size(); ++i)
    for (size_t j = 0; j < sorted.size(); ++j) {
      EXPECT_EQ(sorted[i] < sorted[j], i < j) << sorted[i].ToString() << " vs " << sorted[j].ToString();
      EXPECT_EQ(sorted[i] == sorted[j], i == j) << sorted[i].ToString() << " vs " << sorted[j].ToString();
    }
  EXPECT_EQ(ResourceKey(17).ToString(), "#17");
  EXPECT_EQ(ResourceKey(u"\u00C9T\u00C9").ToString(), "\\u00C9T\\u00C9");
}

TEST(PeDamaged, ForeignBytesAreNoImage) {
  std::string zeroOffset = "MZ" + std::string(62, '\0');  // the PE header would be the DOS header
  std::string pastEnd = zeroOffset;
  pastEnd[0x3c] = '\x3e';  // 64 bytes, header at 62: no room for the signature
  const std::vector<std::string> inputs = {
      "", "MZ", std::string(64, '\0'), zeroOffset, pastEnd, "#!/bin/sh\nexit 0\n" + std::string(100, ' '),
#ifndef _WIN32
      ReadFile("/proc/self/exe"),  // an ELF program
#endif
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input.substr(0, 16));
    EXPECT_THROW(ListResources(input), PeFormatError);
    EXPECT_THROW(SetResource(input, kRtRcData, 17, 0, "x"), PeFormatError);
    EXPECT_THROW(PeChecksum(input), PeFormatError);
  }
  EXPECT_EQ(ErrorOf([] { ListResources("ELF"); }), "not a PE file: no MZ header");
}

#ifdef TOVAK_PE_FIXTURES

// Every byte value, so that no text or terminator handling goes unnoticed.
std::string Payload(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  return bytes;
}

std::string Fixture(const std::string& name) {
  std::string bytes = ReadFile(std::string(TOVAK_PE_FIXTURES) + "/" + name);
  if (bytes.empty()) ADD_FAILURE() << "fixture " << name << " is missing";
  return bytes;
}

// type/name/language/code page -> data; a resource listed twice is a fault.
std::map<std::string, std::string> Listed(const std::string& image) {
  std::map<std::string, std::string> listed;
  for (const ResourceEntry& e : ListResources(image)) {
    const std::string key = e.type.ToString() + "/" + e.name.ToString() + "/" + std::to_string(e.language) + "/" +
                            std::to_string(e.codePage);
    EXPECT_TRUE(listed.emplace(key, e.data).second) << key << " listed twice";
  }
  return listed;
}

uint32_t AlignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// What the loader relies on: section data inside the file and aligned, the
// sections ascending in memory without overlap, SizeOfImage covering the
// last, and the resource directory at the start of a section.
void ExpectSoundLayout(const std::string& image) {
  const PeLayout l = ReadPeLayout(image);
  ASSERT_FALSE(l.sections.empty());
  EXPECT_LE(l.sectionTableOffset + 40 * l.sections.size(), l.sizeOfHeaders);
  std::vector<std::pair<uint32_t, uint32_t>> raw;
  for (size_t i = 0; i < l.sections.size(); ++i) {
    const PeSection& s = l.sections[i];
    SCOPED_TRACE(s.name);
    EXPECT_EQ(s.virtualAddress % l.sectionAlignment, 0u);
    if (i > 0) {
      const PeSection& before = l.sections[i - 1];
      EXPECT_LE(before.virtualAddress + AlignUp(before.virtualSize, l.sectionAlignment), s.virtualAddress);
    }
    if (s.rawSize == 0) continue;
    EXPECT_EQ(s.rawOffset % l.fileAlignment, 0u);
    EXPECT_EQ(s.rawSize % l.fileAlignment, 0u);
    EXPECT_LE(uint64_t{s.rawOffset} + s.rawSize, image.size());
    EXPECT_GE(s.rawOffset, l.sizeOfHeaders);
    raw.emplace_back(s.rawOffset, s.rawOffset + s.rawSize);
  }
  std::sort(raw.begin(), raw.end());
  for (size_t i = 1; i < raw.size(); ++i) EXPECT_LE(raw[i - 1].second, raw[i].first) << "section data overlap";
  const PeSection& last = l.sections.back();
  EXPECT_EQ(l.sizeOfImage, AlignUp(last.virtualAddress + last.virtualSize, l.sectionAlignment));
  if (l.resourceRva == 0) return;
  const auto holder = std::find_if(l.sections.begin(), l.sections.end(),
                                   [&](const PeSection& s) { return s.virtualAddress == l.resourceRva; });
  ASSERT_NE(holder, l.sections.end()) << "the resource directory does not start a section";
  EXPECT_EQ(holder->name, ".rsrc");
  EXPECT_LE(l.resourceSize, holder->virtualSize);
}

std::string TempPath(const std::string& name) {
  static int counter = 0;
  return (std::filesystem::temp_directory_path() /
          ("tovak-pe-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + name))
      .string();
}

// objdump's report on the image; a failed run or a complaint is a failure.
std::string Objdump(const std::string& triplet, const std::string& options, const std::string& image) {
  const std::string path = TempPath("image.exe"), report = path + ".txt", complaints = path + ".err";
  std::ofstream(path, std::ios::binary) << image;
  const std::string command =
      triplet + "-objdump " + options + " '" + path + "' >'" + report + "' 2>'" + complaints + "'";
  const int status = std::system(command.c_str());
  const std::string text = ReadFile(report);
  EXPECT_EQ(status, 0) << command << "\n" << text;
  EXPECT_EQ(ReadFile(complaints), "") << command;
  for (const std::string& file : {path, report, complaints}) std::filesystem::remove(file);
  return text.substr(std::min(text.size(), text.find('\n', 2) + 1));  // without the line that names the file
}

struct FixtureCase {
  const char* file;
  const char* triplet;
};
void PrintTo(const FixtureCase& c, std::ostream* out) { *out << c.file; }

uint32_t Get32(const std::string& image, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(image[offset + i]);
  return value;
}

void Put32(std::string& image, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<char>(value >> (8 * i));
}

class PeFixture : public ::testing::TestWithParam<FixtureCase> {
 protected:
  // Where in the file the resource tree starts, and the offsets within it of
  // the first type's name directory, its first name's language directory and
  // that language's data entry.
  struct Tree {
    size_t root = 0;
    uint32_t names = 0, languages = 0, data = 0;
  };
  Tree FirstPath() const {
    const PeLayout l = ReadPeLayout(image_);
    Tree tree;
    for (const PeSection& s : l.sections)
      if (s.virtualAddress == l.resourceRva) tree.root = s.rawOffset;
    EXPECT_NE(tree.root, 0u);
    tree.names = Get32(image_, tree.root + 16 + 4) & 0x7FFFFFFF;
    tree.languages = Get32(image_, tree.root + tree.names + 16 + 4) & 0x7FFFFFFF;
    tree.data = Get32(image_, tree.root + tree.languages + 16 + 4);
    return tree;
  }

  const std::string image_ = Fixture(GetParam().file);
  std::string Objdump(const std::string& options, const std::string& image) const {
    return pack::Objdump(GetParam().triplet, options, image);
  }
};

INSTANTIATE_TEST_SUITE_P(PeImages, PeFixture,
                         ::testing::Values(FixtureCase{"pe32_fixture.exe", "i686-w64-mingw32"},
                                           FixtureCase{"pe64_fixture.exe", "x86_64-w64-mingw32"}),
                         [](const auto& info) { return std::string(info.param.file).substr(0, 4); });

// --- Reading ---

TEST_P(PeFixture, ListsWhatTheResourceScriptDeclaresInDirectoryOrder) {
  std::vector<std::string> order;
  for (const ResourceEntry& e : ListResources(image_))
    order.push_back(e.type.ToString() + "/" + e.name.ToString() + "/" + std::to_string(e.language));
  EXPECT_EQ(order, (std::vector<std::string>{"INTERMEDIARY/#12/1033", "#10/HELLO/1033", "#10/#5/1033", "#10/#7/1031",
                                             "#10/#7/1033", "#16/#1/1033"}));
  EXPECT_EQ(FindResourceData(image_, kRtRcData, 5), std::string("five\0\x02\x01\x04\x03", 9));
  EXPECT_EQ(FindResourceData(image_, u"INTERMEDIARY", 12), std::string("twelve\0", 7));
  EXPECT_EQ(FindResourceData(image_, kRtRcData, u"HELLO"), std::string("hello\0", 6));
  EXPECT_EQ(FindResourceData(image_, kRtRcData, 7), std::string("sieben, Deutsch\0", 16));  // the first language
  const std::optional<std::string> version = FindResourceData(image_, kRtVersion, 1);
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->substr(6, 8), std::string("V\0S\0_\0V\0", 8));
  EXPECT_EQ(FindResourceData(image_, kRtRcData, 17), std::nullopt);
  EXPECT_EQ(FindResourceData(image_, kRtRcData, u"hello"), std::nullopt);  // names compare exactly
}

TEST_P(PeFixture, ChecksumAgreesWithTheLinkers) {
  EXPECT_NE(ReadPeLayout(image_).checksum, 0u);
  EXPECT_TRUE(ChecksumIsValid(image_));
  std::string changed = image_;
  changed[changed.size() / 2] ^= 0x10;
  EXPECT_FALSE(ChecksumIsValid(changed));
}

// --- Writing ---

TEST_P(PeFixture, AddsAResourceAndKeepsEveryOther) {
  const std::string definition = Payload(1001);
  const std::string out = SetResource(image_, kRtRcData, 17, 0, definition);

  auto expected = Listed(image_);
  expected["#10/#17/0/0"] = definition;
  EXPECT_EQ(Listed(out), expected);
  EXPECT_TRUE(ChecksumIsValid(out));
  ExpectSoundLayout(out);

  const PeLayout before = ReadPeLayout(image_), after = ReadPeLayout(out);
  ASSERT_EQ(after.sections.size(), before.sections.size() + 1);
  const PeSection& added = after.sections.back();
  EXPECT_EQ(added.name, ".rsrc");
  EXPECT_EQ(after.resourceRva, added.virtualAddress);
  EXPECT_EQ(after.resourceSize, added.virtualSize);
  EXPECT_GT(after.resourceSize + after.fileAlignment, added.rawSize);
  EXPECT_EQ(after.sizeOfInitializedData, before.sizeOfInitializedData + added.rawSize);
  const size_t oldEnd = before.sections.back().rawOffset + before.sections.back().rawSize;
  EXPECT_EQ(out.compare(before.sizeOfHeaders, oldEnd - before.sizeOfHeaders, image_, before.sizeOfHeaders,
                        oldEnd - before.sizeOfHeaders),
            0)
      << "only the headers change before the new section";

  const std::string report = Objdump("-p", out);
  EXPECT_NE(report.find("Entry: ID: 0x000011"), std::string::npos) << report;
  EXPECT_NE(report.find("Size: 0x0003e9"), std::string::npos) << report;
  EXPECT_NE(report.find("INTERMEDIARY"), std::string::npos) << report;
  for (size_t at = report.find("Leaf: Addr: "); at != std::string::npos; at = report.find("Leaf: Addr: ", at + 1))
    EXPECT_EQ(std::stoul(report.substr(at + 12, 8), nullptr, 16) % 8, 0u) << "unaligned data at " << report.substr(at);
  // The symbol table moved behind the new section and still reads the same.
  EXPECT_EQ(Objdump("-t", out), Objdump("-t", image_));
}

TEST_P(PeFixture, KeepsTheCodePagesOfTheOtherResources) {
  std::string image = image_;
  Put32(image, FirstPath().root + FirstPath().data + 8, 1252);
  const std::vector<ResourceEntry> before = ListResources(image);
  ASSERT_EQ(before.front().codePage, 1252u);
  const std::vector<ResourceEntry> after = ListResources(SetResource(image, kRtRcData, 17, 0, "x"));
  EXPECT_EQ(after.front().codePage, 1252u);
  EXPECT_EQ(after.front().data, before.front().data);
}

TEST_P(PeFixture, ReplacingReplacesEveryLanguageAndReusesTheSection) {
  const std::string first = SetResource(image_, kRtRcData, 17, 0, "first");
  const std::string grown = SetResource(first, kRtRcData, 17, 0x409, Payload(20000));
  const std::string shrunk = SetResource(grown, kRtRcData, 17, 0, "x");
  const size_t sections = ReadPeLayout(first).sections.size();
  for (const std::string* image : {&grown, &shrunk}) {
    EXPECT_EQ(ReadPeLayout(*image).sections.size(), sections) << "the writer's own section is rewritten in place";
    EXPECT_TRUE(ChecksumIsValid(*image));
    ExpectSoundLayout(*image);
  }
  EXPECT_GT(grown.size(), first.size() + 19000);
  EXPECT_LT(shrunk.size(), grown.size() - 19000);
  auto expected = Listed(image_);
  expected["#10/#17/0/0"] = "x";
  EXPECT_EQ(Listed(shrunk), expected);
  Objdump("-p", shrunk);
  EXPECT_EQ(Objdump("-t", shrunk), Objdump("-t", image_));

  // Both languages of RCDATA 7 give way to the one written.
  const std::string one = SetResource(image_, kRtRcData, 7, 0x409, "only");
  expected = Listed(image_);
  expected.erase("#10/#7/1031/0");
  expected["#10/#7/1033/0"] = "only";
  EXPECT_EQ(Listed(one), expected);
}

TEST_P(PeFixture, WritesNamedEntriesAheadOfIdsInCodeUnitOrder) {
  std::string out = image_;
  const std::vector<std::u16string> names = {u"b", u"ABC", u"\u00C9T\u00C9", u"AB", u"A", u"Ab", u"ZULU"};
  for (const std::u16string& name : names) {
    out = SetResource(out, name, 1, 0, "type");
    out = SetResource(out, kRtRcData, name, 0, "name");
  }
  std::vector<std::string> types, rcdataNames;
  for (const ResourceEntry& e : ListResources(out)) {
    if (types.empty() || types.back() != e.type.ToString()) types.push_back(e.type.ToString());
    if (e.type == kRtRcData) rcdataNames.push_back(e.name.ToString());
  }
  EXPECT_EQ(types, (std::vector<std::string>{"A", "AB", "ABC", "Ab", "INTERMEDIARY", "ZULU", "b", "\\u00C9T\\u00C9",
                                             "#10", "#16"}));
  EXPECT_EQ(rcdataNames, (std::vector<std::string>{"A", "AB", "ABC", "Ab", "HELLO", "ZULU", "b", "\\u00C9T\\u00C9",
                                                   "#5", "#7", "#7"}));
  EXPECT_EQ(FindResourceData(out, u"\u00C9T\u00C9", 1), "type");
  EXPECT_NE(Objdump("-p", out).find("name: [val: "), std::string::npos);
}

TEST(PeWithoutResources, GainsAResourceSection) {
  const std::string image = Fixture("noresource_fixture.exe");
  ASSERT_EQ(ReadPeLayout(image).resourceRva, 0u);
  EXPECT_TRUE(ListResources(image).empty());
  const std::string out = SetResource(image, kRtRcData, 17, 0, Payload(300));
  EXPECT_EQ(Listed(out), (std::map<std::string, std::string>{{"#10/#17/0/0", Payload(300)}}));
  EXPECT_TRUE(ChecksumIsValid(out));
  ExpectSoundLayout(out);
  EXPECT_NE(Objdump("i686-w64-mingw32", "-p", out).find("Entry: ID: 0x000011"), std::string::npos);
  const std::string again = SetResource(out, u"INTERMEDIARY", 12, 0, "again");
  EXPECT_EQ(ReadPeLayout(again).sections.size(), ReadPeLayout(out).sections.size());
  EXPECT_EQ(Listed(again).size(), 2u);
  ExpectSoundLayout(again);
}

// --- What the writer refuses ---

size_t DataDirectory(const std::string& image, int index) { return ReadPeLayout(image).dataDirectoryOffset + 8 * index; }

TEST_P(PeFixture, RefusesWhatItCannotWriteSafely) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"appended data", [](std::string& image) { image += "an appended archive"; }, "overlay"},
      {"a certificate table",
       [](std::string& image) {
         Put32(image, DataDirectory(image, 4), static_cast<uint32_t>(image.size()));
         Put32(image, DataDirectory(image, 4) + 4, 8);
         image += std::string(8, '\x01');
       },
       "signed"},
      {"bytes in use after the section table",
       [](std::string& image) {
         const PeLayout l = ReadPeLayout(image);
         image[l.sectionTableOffset + 40 * l.sections.size() + 3] = 'x';
       },
       "section header"},
      {"headers that end with the section table",
       [](std::string& image) {
         const PeLayout l = ReadPeLayout(image);
         const size_t sizeOfHeaders = l.dataDirectoryOffset - (l.pe32Plus ? 112 : 96) + 60;
         Put32(image, sizeOfHeaders, static_cast<uint32_t>(l.sectionTableOffset + 40 * l.sections.size() + 20));
       },
       "section header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string image = image_;
    c.damage(image);
    EXPECT_EQ(ListResources(image).size(), ListResources(image_).size()) << "reading is still fine";
    const std::string message = ErrorOf([&] { SetResource(image, kRtRcData, 17, 0, "x"); });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
  EXPECT_THROW(SetResource(image_, u"", 1, 0, "x"), PeFormatError);  // a name needs a character
}

// --- Damaged images ---

TEST_P(PeFixture, TruncatedImagesGiveErrors) {
  const PeLayout l = ReadPeLayout(image_);
  const size_t peHeader = l.sectionTableOffset - 24 - (l.pe32Plus ? 240 : 224);
  const PeSection* rsrc = nullptr;
  for (const PeSection& s : l.sections)
    if (s.name == ".rsrc") rsrc = &s;
  ASSERT_NE(rsrc, nullptr);
  const size_t cuts[] = {0, 1, 63, peHeader + 2, peHeader + 30, l.sectionTableOffset - 10, l.sectionTableOffset + 50,
                         rsrc->rawOffset + 8, rsrc->rawOffset + rsrc->rawSize - 1, l.sections.back().rawOffset + 1};
  for (size_t cut : cuts) {
    SCOPED_TRACE(cut);
    const std::string image = image_.substr(0, cut);
    EXPECT_THROW(ListResources(image), PeFormatError);
    EXPECT_THROW(SetResource(image, kRtRcData, 17, 0, "x"), PeFormatError);
  }
  // One byte short: a cut symbol table (or last section) is no longer carried.
  EXPECT_THROW(SetResource(image_.substr(0, image_.size() - 1), kRtRcData, 17, 0, "x"), PeFormatError);
}

TEST_P(PeFixture, BadPeHeaderOffsetsGiveErrors) {
  const uint32_t size = static_cast<uint32_t>(image_.size());
  for (uint32_t offset : {0u, 0x40u, size - 2, size - 23, 0x7FFFFFF0u, 0xFFFFFFFFu}) {
    std::string image = image_;
    Put32(image, 0x3c, offset);
    EXPECT_NE(ErrorOf([&] { ListResources(image); }).find("not a PE file"), std::string::npos) << offset;
    EXPECT_THROW(SetResource(image, kRtRcData, 17, 0, "x"), PeFormatError) << offset;
  }
}

// Damage placed where the tree is, with what each must be reported as.
TEST_P(PeFixture, DamagedResourceTreesGiveErrors) {
  const auto [root, names, languages, data] = FirstPath();
  const uint32_t pastTheTree = ReadPeLayout(image_).resourceSize;  // from the data's start, past the end
  struct Case {
    uint32_t offset;
    uint32_t value;
    const char* message;
  };
  const Case cases[] = {
      {16 + 4, 0x80000000, "reached twice"},             // the first type's directory is the root
      {names + 16 + 4, 0x80000000 | names, "reached twice"},  // a name directory holds itself
      {16 + 4, 0x8FFFFFF0, "outside the resource section"},
      {16, 0x80FFFFF0, "outside the resource section"},      // a type name out of reach
      {16 + 4, 0x00000010, "points to data"},               // data where a directory must be
      {languages + 16 + 4, 0x80000000 | names, "points to a directory"},
      {12, 0x0000FFFF, "outside the resource section"},      // 65535 named entries announced
      {names + 16, 0x00012345, "over 16 bits"},
      {data, 0xFFFFFFF0, "not in the file"},
      {data + 4, 0x7FFFFFFF, "more than the whole file"},
      {data + 4, pastTheTree, "not in the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " = " + std::to_string(c.value));
    std::string image = image_;
    Put32(image, root + c.offset, c.value);
    EXPECT_NE(ErrorOf([&] { ListResources(image); }).find(c.message), std::string::npos)
        << ErrorOf([&] { ListResources(image); });
    EXPECT_THROW(SetResource(image, kRtRcData, 17, 0, "x"), PeFormatError);
  }
}

// Each resource read carries its names; one long name shared by many entries
// (as the writer itself shares equal names) must not multiply without bound.
TEST_P(PeFixture, ALongNameSharedByManyEntriesIsRefusedBeforeItMultiplies) {
  std::string image = image_;
  const std::u16string longType(30000, u'T');
  std::string error = "<no error>";
  for (uint16_t id = 1; id <= 100 && error == "<no error>"; ++id)
    error = ErrorOf([&] { image = SetResource(image, longType, id, 0, "x"); });
  EXPECT_NE(error.find("names add up"), std::string::npos) << error;
}

// Random damage to the headers and the tree: an error that says so, or an
// image that holds the new resource. Anything else (a crash, a sanitizer
// report, another exception) fails.
TEST_P(PeFixture, RandomDamageGivesAnErrorOrAWorkingImage) {
  const PeLayout l = ReadPeLayout(image_);
  size_t treeStart = 0, treeEnd = 0;
  for (const PeSection& s : l.sections)
    if (s.virtualAddress == l.resourceRva) treeStart = s.rawOffset, treeEnd = s.rawOffset + s.rawSize;
  ASSERT_LT(treeStart, treeEnd);
  std::mt19937 random(20240611);
  int refused = 0, written = 0;
  for (int round = 0; round < 400; ++round) {
    std::string image = image_;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; ++i) {
      const size_t offset = random() % 2 ? random() % l.sizeOfHeaders : treeEnd - 1 - random() % (treeEnd - treeStart);
      image[offset] = static_cast<char>(image[offset] ^ (1 + random() % 255));
    }
    try {
      ListResources(image);
      const std::string out = SetResource(image, kRtRcData, 17, 0, "seventeen");
      EXPECT_EQ(FindResourceData(out, kRtRcData, 17), "seventeen") << "round " << round;
      EXPECT_TRUE(ChecksumIsValid(out)) << "round " << round;
      ++written;
    } catch (const PeFormatError&) {
      ++refused;
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(written, 0);
}

#endif  // TOVAK_PE_FIXTURES

}  // namespace
}  // namespace tovak::pack
