/*
 * Reads a PE image held in a string, flattens its resource tree into a list of entries, and for
 * SetResource writes the whole tree anew into a copy of the file. ParseHeaders fills a PeLayout
 * plus the COFF and optional header offsets, and TreeReader walks the tree. Rewrite then chooses a
 * place with Place, rescues any trailing COFF symbol table with ReadTail, and builds the section
 * with TreeWriter. It then copies the kept prefix, appends the section and the symbol table, and
 * patches the headers. Every read goes through Get16/Get32, which throw PeFormatError rather than
 * read past the string. The checksum is written last, because it covers every other byte.
 */
#include "pack/pe_resources.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace tovak::pack {
namespace {

// In a directory entry's name field this bit marks a string offset, and in its value field a
// subdirectory offset. It is masked off to get the offset itself.
constexpr uint32_t kHighBit = 0x80000000u;
constexpr size_t kSectionHeaderSize = 40;
// Each COFF symbol record takes 18 bytes, so the string table starts 18 × count bytes after the
// symbol table.
constexpr uint64_t kSymbolSize = 18;
// Indices into the optional header's data directory array, each entry being 8 bytes: RVA, then
// size.
constexpr uint32_t kResourceDirectory = 2;
constexpr uint32_t kCertificateDirectory = 4;
// Characteristics given to a newly added section: initialized data, readable.
constexpr uint32_t kInitializedData = 0x00000040;
constexpr uint32_t kMemRead = 0x40000000;
// The largest value a 32-bit field holds, used as the ceiling for every RVA, size and file offset
// this code writes.
constexpr uint64_t kMaxImage = 0xFFFFFFFFull;
// Exactly eight characters, so copying eight bytes fills the whole name field with no NUL.
const char kDeadSectionName[] = ".oldrsrc";

[[noreturn]] void Fail(const std::string& what) { throw PeFormatError(what); }

// 24 bytes hold "0x", sixteen hex digits and the NUL.
std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

// Whether `length` bytes at `offset` lie inside `size` bytes, without overflow.
bool Fits(uint64_t size, uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; }

// Rounds up to a multiple, e.g. AlignUp(0x1234, 0x200) = 0x1400; alignment must be nonzero, which
// CheckRewritable ensures for the header alignments.
uint64_t AlignUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// Little-endian and bounds-checked; every header read goes through this, so truncated input ends
// in a PeFormatError.
uint16_t Get16(const std::string& bytes, uint64_t offset) {
  if (!Fits(bytes.size(), offset, 2)) Fail("the file ends inside a header (at offset " + Hex(offset) + ")");
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

// The second Get16 checks offset + 2, so a 32-bit read is checked as a whole.
uint32_t Get32(const std::string& bytes, uint64_t offset) {
  return Get16(bytes, offset) | static_cast<uint32_t>(Get16(bytes, offset + 2)) << 16;
}

// Not bounds-checked: callers write only inside a string already sized to hold the field.
void Put16(std::string& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, size_t offset, uint32_t value) {
  Put16(bytes, offset, static_cast<uint16_t>(value & 0xFFFF));
  Put16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

// ---------------------------------------------------------------- headers

// Where the fields that a rewrite touches live, besides what PeLayout tells.
struct Headers {
  PeLayout layout;
  size_t coffOffset = 0;      // the COFF header, after the signature
  size_t optionalOffset = 0;  // the optional header
  // Number of 18-byte symbol records, which ReadTail needs to find the string table.
  uint32_t symbolCount = 0;
};

// Offsets inside the optional header. These fields sit at the same place in PE32 and PE32+, so one
// set serves both formats.
constexpr size_t kSizeOfInitializedData = 8;
constexpr size_t kSectionAlignment = 32;
constexpr size_t kFileAlignment = 36;
constexpr size_t kSizeOfImage = 56;
constexpr size_t kSizeOfHeaders = 60;
constexpr size_t kCheckSum = 64;

// The magic decides the fixed part (96 or 112 bytes). NumberOfRvaAndSizes is its last four bytes,
// and the data directories follow it. The resource entry is read only when the count covers index
// 2, so resourceRva stays 0, meaning "no resources", otherwise.
void ReadOptionalHeader(const std::string& image, Headers& h, uint16_t optionalSize) {
  const size_t at = h.optionalOffset;
  if (optionalSize < 2) Fail("the optional header is missing");
  const uint16_t magic = Get16(image, at);
  if (magic != 0x10b && magic != 0x20b) Fail("unknown optional header magic " + Hex(magic));
  PeLayout& l = h.layout;
  l.pe32Plus = magic == 0x20b;
  const size_t fixedSize = l.pe32Plus ? 112 : 96;
  if (optionalSize < fixedSize) Fail("the optional header is too short (" + std::to_string(optionalSize) + " bytes)");
  l.sizeOfInitializedData = Get32(image, at + kSizeOfInitializedData);
  l.sectionAlignment = Get32(image, at + kSectionAlignment);
  l.fileAlignment = Get32(image, at + kFileAlignment);
  l.sizeOfImage = Get32(image, at + kSizeOfImage);
  l.sizeOfHeaders = Get32(image, at + kSizeOfHeaders);
  l.checksum = Get32(image, at + kCheckSum);
  l.dataDirectoryCount = Get32(image, at + fixedSize - 4);
  l.dataDirectoryOffset = at + fixedSize;
  // E.g. a 224-byte PE32 optional header has room for (224 - 96) / 8 = 16 directories.
  if (l.dataDirectoryCount > (optionalSize - fixedSize) / 8)
    Fail("the optional header claims " + std::to_string(l.dataDirectoryCount) + " data directories but has room for " +
         std::to_string((optionalSize - fixedSize) / 8));
  if (l.dataDirectoryCount > kResourceDirectory) {
    l.resourceRva = Get32(image, l.dataDirectoryOffset + 8 * kResourceDirectory);
    l.resourceSize = Get32(image, l.dataDirectoryOffset + 8 * kResourceDirectory + 4);
  }
}

// The whole table is checked once up front, so the per-field reads cannot fail. Sections with no
// raw data are not checked against the file.
void ReadSectionTable(const std::string& image, PeLayout& l, uint16_t count) {
  if (!Fits(image.size(), l.sectionTableOffset, uint64_t{count} * kSectionHeaderSize))
    Fail("the section table runs past the end of the file");
  for (size_t i = 0; i < count; ++i) {
    const size_t at = l.sectionTableOffset + i * kSectionHeaderSize;
    PeSection s;
    s.name = image.substr(at, 8);
    // find gives npos for a name filling all 8 bytes, and min then keeps the full 8.
    s.name.resize(std::min(s.name.find('\0'), s.name.size()));
    s.virtualSize = Get32(image, at + 8);
    s.virtualAddress = Get32(image, at + 12);
    s.rawSize = Get32(image, at + 16);
    s.rawOffset = Get32(image, at + 20);
    s.characteristics = Get32(image, at + 36);
    // Holding this here lets later substr calls on any section's raw data stay inside the file.
    if (s.rawSize != 0 && !Fits(image.size(), s.rawOffset, s.rawSize))
      Fail("section " + s.name + ": its data runs past the end of the file");
    l.sections.push_back(s);
  }
}

// After MZ and the PE offset at 0x3c, the COFF header is read at fixed offsets: section count at
// +2, symbol table pointer at +8, symbol count at +12, optional header size at +16. The optional
// header starts at +20.
Headers ParseHeaders(const std::string& image) {
  // 64 bytes guarantees the 0x3c field is inside the file.
  if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z') Fail("not a PE file: no MZ header");
  const uint32_t peOffset = Get32(image, 0x3c);
  // 24 = the 4-byte signature plus the 20-byte COFF header.
  if (!Fits(image.size(), peOffset, 24))
    Fail("not a PE file: the PE header offset " + Hex(peOffset) + " lies outside the file");
  if (image.compare(peOffset, 4, std::string("PE\0\0", 4)) != 0)
    Fail("not a PE file: no PE signature at " + Hex(peOffset));
  Headers h;
  h.coffOffset = peOffset + 4;
  const uint16_t sectionCount = Get16(image, h.coffOffset + 2);
  h.layout.symbolTableOffset = Get32(image, h.coffOffset + 8);
  h.symbolCount = Get32(image, h.coffOffset + 12);
  const uint16_t optionalSize = Get16(image, h.coffOffset + 16);
  h.optionalOffset = h.coffOffset + 20;
  if (!Fits(image.size(), h.optionalOffset, optionalSize)) Fail("the optional header runs past the end of the file");
  ReadOptionalHeader(image, h, optionalSize);
  // The table follows the declared optional header size, not the fixed part read above.
  h.layout.sectionTableOffset = h.optionalOffset + optionalSize;
  ReadSectionTable(image, h.layout, sectionCount);
  return h;
}

// The part of a section that the loader fills from the file.
uint64_t MappedSize(const PeSection& s) { return s.virtualSize == 0 ? s.rawSize : std::min(s.virtualSize, s.rawSize); }

// Returns the first section, in table order, whose file-backed part holds all of [rva, rva +
// length). E.g. VA 0x3000 with 0x1000 raw bytes holds rva 0x3F00 for 0x100 bytes but not for
// 0x200.
const PeSection* SectionHolding(const PeLayout& l, uint64_t rva, uint64_t length) {
  for (const PeSection& s : l.sections) {
    if (rva < s.virtualAddress) continue;
    const uint64_t into = rva - s.virtualAddress;
    if (Fits(MappedSize(s), into, length)) return &s;
  }
  return nullptr;
}

// ---------------------------------------------------------------- reading the tree

struct DirectoryStamp {
  // Read from the root and written unchanged into every directory of the new tree.
  uint32_t characteristics = 0;
  uint32_t timeDateStamp = 0;
  uint32_t version = 0;  // major and minor, as stored
};

struct Resources {
  DirectoryStamp stamp;
  std::vector<ResourceEntry> entries;
};

// Indexed by level 0 to 2, for error messages only.
const char* const kLevelNames[] = {"type", "name", "language"};

// Walks the three levels type -> name -> language. Offsets in the tree are
// relative to its start; everything it points at must lie in the section's
// file data. Each directory may be reached once, which rules out loops and
// keeps a hostile tree from multiplying its entries.
class TreeReader {
 public:
  // base is the tree's file offset; span is how many of the section's file-backed bytes follow it,
  // and bounds every tree-relative offset.
  TreeReader(const std::string& image, const PeLayout& layout, size_t base, uint64_t span)
      : image_(image), layout_(layout), base_(base), span_(span) {}

  // path is reused across the walk, each level overwriting its own key; each leaf pushes a copy.
  // entries_ is moved out, so Read is meant to run once.
  Resources Read() {
    Resources result;
    Need(0, 16, "root directory");
    result.stamp = {Get32(image_, base_), Get32(image_, base_ + 4), Get32(image_, base_ + 8)};
    ResourceEntry path;
    ReadDirectory(0, 0, path);
    result.entries = std::move(entries_);
    return result;
  }

 private:
  // Checks tree-relative offsets against the span, not against the whole file.
  void Need(uint64_t offset, uint64_t length, const char* what) const {
    if (!Fits(span_, offset, length))
      Fail(std::string("resource ") + what + " at offset " + Hex(offset) + " lies outside the resource section");
  }

  // The recursion goes only as deep as level 2, so it has at most three levels. The named and id
  // counts are summed in 32 bits, so 65535 + 65535 does not wrap.
  void ReadDirectory(uint32_t offset, int level, ResourceEntry& path) {
    if (!seen_.insert(offset).second) Fail("resource directory at offset " + Hex(offset) + " is reached twice");
    Need(offset, 16, "directory");
    const uint32_t count = Get16(image_, base_ + offset + 12) + Get16(image_, base_ + offset + 14);
    // The 64-bit operands keep 8 × count and offset + 16 from overflowing.
    Need(offset + 16ull, 8ull * count, "directory entries");
    for (uint32_t i = 0; i < count; ++i) {
      const size_t entry = base_ + offset + 16 + 8 * i;
      const ResourceKey key = ReadKey(Get32(image_, entry), level);
      const uint32_t value = Get32(image_, entry + 4);
      const bool isDirectory = (value & kHighBit) != 0;
      // Levels 0 and 1 must point to directories, and level 2 must point to data entries.
      if (isDirectory != (level < 2))
        Fail(std::string("resource ") + kLevelNames[level] + " entry " + key.ToString() + " points to " +
             (isDirectory ? "a directory" : "data") + " where the tree has none");
      if (level == 0) path.type = key;
      if (level == 1) path.name = key;
      if (level < 2) {
        ReadDirectory(value & ~kHighBit, level + 1, path);
      } else {
        // ReadKey refuses names at level 2, so Id() here is the real language.
        path.language = key.Id();
        ReadData(value, path);
      }
    }
  }

  // With the high bit clear the field is a numeric id that must fit 16 bits. With it set, the
  // field is the offset of a 16-bit length followed by that many UTF-16 units, all inside the
  // span.
  ResourceKey ReadKey(uint32_t field, int level) const {
    if ((field & kHighBit) == 0) {
      if (field > 0xFFFF) Fail(std::string("resource ") + kLevelNames[level] + " id " + Hex(field) + " is over 16 bits");
      return ResourceKey(static_cast<uint16_t>(field));
    }
    if (level == 2) Fail("a resource language is given as a name");
    const uint32_t offset = field & ~kHighBit;
    Need(offset, 2, "name");
    const uint16_t length = Get16(image_, base_ + offset);
    Need(offset + 2ull, 2ull * length, "name");
    std::u16string name(length, u'\0');
    for (uint16_t i = 0; i < length; ++i) name[i] = static_cast<char16_t>(Get16(image_, base_ + offset + 2 + 2 * i));
    return ResourceKey(std::move(name));
  }

  // A data entry holds RVA, size and code page, plus a reserved word. The RVA is image-relative,
  // not tree-relative, so the bytes are found through the section table.
  void ReadData(uint32_t offset, ResourceEntry& path) {
    Need(offset, 16, "data entry");
    const uint32_t rva = Get32(image_, base_ + offset);
    const uint32_t size = Get32(image_, base_ + offset + 4);
    path.codePage = Get32(image_, base_ + offset + 8);
    dataTotal_ += size;
    // The running total caps the copied data at the file size, however many entries point at the
    // same bytes.
    if (dataTotal_ > image_.size()) Fail("the resources' data add up to more than the whole file");
    // Every resource carries its own copy of its names; a tree that shares
    // one long name among many entries must not make that unbounded.
    namesTotal_ += path.type.Name().size() + path.name.Name().size();
    if (namesTotal_ > 2 * image_.size() + 65536) Fail("the resource names add up to far more than the whole file");
    const PeSection* section = SectionHolding(layout_, rva, size);
    if (section == nullptr)
      Fail("resource " + path.type.ToString() + "/" + path.name.ToString() + ": its data at RVA " + Hex(rva) + " (" +
           std::to_string(size) + " bytes) is not in the file");
    // Safe to substr: SectionHolding confirmed the range lies within rawSize, and ReadSectionTable
    // confirmed the raw data lies in the file.
    path.data = image_.substr(section->rawOffset + (rva - section->virtualAddress), size);
    entries_.push_back(path);
  }

  // Held by reference: the image and layout must outlive the reader.
  const std::string& image_;
  const PeLayout& layout_;
  const size_t base_;
  const uint64_t span_;
  // Offsets of directories already visited.
  std::set<uint32_t> seen_;
  uint64_t dataTotal_ = 0;
  uint64_t namesTotal_ = 0;
  std::vector<ResourceEntry> entries_;
};

// With no resource RVA, the result has no entries and a zero stamp. Requiring 16 file-backed bytes
// at the RVA puts the root header inside the section. The span runs to the end of the mapped data;
// resourceSize is not used.
Resources ReadResources(const std::string& image, const PeLayout& l) {
  if (l.resourceRva == 0) return {};
  const PeSection* section = SectionHolding(l, l.resourceRva, 16);
  if (section == nullptr)
    Fail("the resource directory at RVA " + Hex(l.resourceRva) + " is not in any section's file data");
  const uint64_t into = l.resourceRva - section->virtualAddress;
  return TreeReader(image, l, section->rawOffset + into, MappedSize(*section) - into).Read();
}

// ---------------------------------------------------------------- writing the tree

using LanguageDirectory = std::map<uint16_t, const ResourceEntry*>;
using NameDirectory = std::map<ResourceKey, LanguageDirectory>;
using TypeDirectory = std::map<ResourceKey, NameDirectory>;

// A 16-byte header plus 8 bytes per entry.
uint64_t DirectorySize(size_t entries) { return 16 + 8 * uint64_t{entries}; }

// Writes the tree as linkers do: all directories (root, then every type's,
// then every name's), the 16-byte data entries, the names as length-prefixed
// UTF-16, and the data, each piece on an 8-byte boundary.
class TreeWriter {
 public:
  // rva is where the tree will be loaded; data entries need absolute RVAs computed from it.
  TreeWriter(const DirectoryStamp& stamp, uint32_t rva) : stamp_(stamp), rva_(rva) {}

  // Plan sizes the buffer and sets the cursors first. The root sits at offset 0 with its entries
  // from 16, and each type entry points to a name directory that WriteNames fills, recursing into
  // languages and data. std::map iteration gives the sorted order the loader searches.
  std::string Write(const TypeDirectory& types) {
    Plan(types);
    WriteHeader(0, types);
    uint32_t entry = 16;
    for (const auto& [type, names] : types) {
      WriteEntry(entry, type, kHighBit | WriteNames(names));
      entry += 8;
    }
    return std::move(out_);
  }

 private:
  // Regions, in order: root, all name directories, all language directories, 16-byte data entries,
  // strings. E.g. one type with two names of one language each: root 24, name directory 32 (ends
  // 56), language directories 24 + 24 (end 104), two data entries (end 136), then strings.
  void Plan(const TypeDirectory& types) {
    const uint64_t nameDirectories = DirectorySize(types.size());
    uint64_t languageDirectories = nameDirectories, leaves = 0;
    for (const auto& [type, names] : types) {
      languageDirectories += DirectorySize(names.size());
      // The map stores each distinct name once, so repeated names share one string; offsets are
      // filled in below.
      if (type.IsName()) strings_[type.Name()] = 0;
      for (const auto& [name, languages] : names) {
        if (name.IsName()) strings_[name.Name()] = 0;
        leaves += languages.size();
      }
    }
    uint64_t end = languageDirectories;
    for (const auto& [type, names] : types)
      for (const auto& name : names) end += DirectorySize(name.second.size());
    const uint64_t dataEntries = end;
    end += 16 * leaves;
    // Strings are laid out back to back in map order, each as a 2-byte length plus 2 bytes per
    // unit.
    for (auto& [name, offset] : strings_) {
      offset = static_cast<uint32_t>(end);
      end += 2 + 2 * uint64_t{name.size()};
    }
    // Checked before the casts to 32 bits below.
    if (end > kMaxImage) Fail("the resource directory would exceed 4 GiB");
    nameDirectories_ = static_cast<uint32_t>(nameDirectories);
    languageDirectories_ = static_cast<uint32_t>(languageDirectories);
    leaves_ = static_cast<uint32_t>(dataEntries);
    // Zero-filled to the padded end of the directory part; data is appended past it by WriteData.
    out_.assign(AlignUp(end, 8), '\0');
  }

  // Counts named keys for the header's two 16-bit counts. operator< puts names first, matching the
  // named-then-id entry order the header declares.
  template <class Directory>
  void WriteHeader(uint32_t at, const Directory& entries) {
    size_t named = 0;
    for (const auto& entry : entries) named += KeyOf(entry.first).IsName() ? 1 : 0;
    if (named > 0xFFFF || entries.size() - named > 0xFFFF) Fail("more than 65535 resources in one directory");
    Put32(out_, at, stamp_.characteristics);
    Put32(out_, at + 4, stamp_.timeDateStamp);
    Put32(out_, at + 8, stamp_.version);
    Put16(out_, at + 12, static_cast<uint16_t>(named));
    Put16(out_, at + 14, static_cast<uint16_t>(entries.size() - named));
  }

  // These overloads let WriteHeader treat a language directory's uint16_t keys as numeric ids.
  static ResourceKey KeyOf(const ResourceKey& key) { return key; }
  static ResourceKey KeyOf(uint16_t language) { return ResourceKey(language); }

  // A name's string is rewritten at its planned offset each time it is used, with the same bytes
  // when shared. The entry's name field is that offset with the high bit set.
  void WriteEntry(uint32_t at, const ResourceKey& key, uint32_t value) {
    if (key.IsName()) {
      const uint32_t offset = strings_.at(key.Name());
      Put16(out_, offset, static_cast<uint16_t>(key.Name().size()));
      for (size_t i = 0; i < key.Name().size(); ++i) Put16(out_, offset + 2 + 2 * i, key.Name()[i]);
      Put32(out_, at, kHighBit | offset);
    } else {
      Put32(out_, at, key.Id());
    }
    Put32(out_, at + 4, value);
  }

  // Takes the next slot from the name-directory cursor, then writes its entries; each entry's
  // language directory is written before the next entry. The returned offset goes into the
  // parent's entry with the high bit set.
  uint32_t WriteNames(const NameDirectory& names) {
    const uint32_t at = nameDirectories_;
    nameDirectories_ += DirectorySize(names.size());
    WriteHeader(at, names);
    uint32_t entry = at + 16;
    for (const auto& [name, languages] : names) {
      WriteEntry(entry, name, kHighBit | WriteLanguages(languages));
      entry += 8;
    }
    return at;
  }

  uint32_t WriteLanguages(const LanguageDirectory& languages) {
    const uint32_t at = languageDirectories_;
    languageDirectories_ += DirectorySize(languages.size());
    WriteHeader(at, languages);
    uint32_t entry = at + 16;
    for (const auto& [language, resource] : languages) {
      // A data entry offset is stored without the high bit, which marks a leaf.
      WriteEntry(entry, ResourceKey(language), WriteData(*resource));
      entry += 8;
    }
    return at;
  }

  // Takes the next 16-byte data entry slot and pads out_ to 8 bytes before appending. E.g. rva_
  // 0x5000 and a padded size of 0x88 record the RVA 0x5088. The Fits check keeps rva_ + end within
  // 32 bits.
  uint32_t WriteData(const ResourceEntry& resource) {
    const uint32_t at = leaves_;
    leaves_ += 16;
    out_.resize(AlignUp(out_.size(), 8), '\0');
    if (!Fits(kMaxImage - rva_, out_.size(), resource.data.size())) Fail("the resources would exceed 4 GiB");
    Put32(out_, at, rva_ + static_cast<uint32_t>(out_.size()));
    Put32(out_, at + 4, static_cast<uint32_t>(resource.data.size()));
    Put32(out_, at + 8, resource.codePage);
    out_ += resource.data;
    return at;
  }

  const DirectoryStamp stamp_;
  const uint32_t rva_;
  std::string out_;
  std::map<std::u16string, uint32_t> strings_;
  // Cursors: the next free name directory, language directory and data entry offsets.
  uint32_t nameDirectories_ = 0;
  uint32_t languageDirectories_ = 0;
  uint32_t leaves_ = 0;
};

// Duplicates in a damaged tree collapse to the first of them.
std::string BuildResourceSection(const Resources& resources, uint32_t rva) {
  TypeDirectory types;
  // The maps hold pointers into resources.entries, which must outlive the Write call.
  for (const ResourceEntry& e : resources.entries) types[e.type][e.name].emplace(e.language, &e);
  return TreeWriter(resources.stamp, rva).Write(types);
}

// ---------------------------------------------------------------- placing the section

uint64_t RawEnd(const PeLayout& l) {
  // Zero when no section has raw data.
  uint64_t end = 0;
  for (const PeSection& s : l.sections)
    if (s.rawSize != 0) end = std::max<uint64_t>(end, uint64_t{s.rawOffset} + s.rawSize);
  return end;
}

// Where the file's own content ends: the headers, then the sections' data.
uint64_t ContentEnd(const PeLayout& l, uint64_t fileSize) {
  // SizeOfHeaders is clipped to the file size, so a header claiming more than the file cannot push
  // the end past it.
  return std::max(RawEnd(l), std::min<uint64_t>(l.sizeOfHeaders, fileSize));
}

uint64_t SectionTableEnd(const PeLayout& l) { return l.sectionTableOffset + kSectionHeaderSize * l.sections.size(); }

// Each section's end is rounded up to the section alignment, with rawSize standing in for a zero
// virtualSize; SizeOfImage is the floor. E.g. VA 0x4000 with size 0x1234 and alignment 0x1000 ends
// at 0x6000.
uint64_t VirtualEnd(const PeLayout& l) {
  uint64_t end = l.sizeOfImage;
  for (const PeSection& s : l.sections) {
    const uint32_t size = s.virtualSize != 0 ? s.virtualSize : s.rawSize;
    end = std::max(end, s.virtualAddress + AlignUp(size, l.sectionAlignment));
  }
  return AlignUp(end, l.sectionAlignment);
}

// What follows the sections' data and must follow them again: the COFF symbol
// table with its string table, which the COFF header finds by file offset.
// Zero padding may be dropped; any other byte is someone's appended data.
struct Tail {
  // Zero when there is no symbol table to carry along.
  uint64_t symbolOffset = 0;
  std::string symbols;
};

// Only a symbol table at or after rawEnd is kept. Its string table follows the records, and the 4
// bytes there give its size including themselves (at least 4). E.g. table 0x9000, 10 symbols, so
// strings at 0x90B4; a size field of 0x20 ends it at 0x90D4. A table ending exactly at EOF gets no
// string table.
Tail ReadTail(const std::string& image, const Headers& h, uint64_t rawEnd) {
  Tail tail;
  uint64_t symbolsEnd = rawEnd;
  const uint64_t at = h.layout.symbolTableOffset;
  if (at != 0 && at >= rawEnd) {
    const uint64_t strings = at + kSymbolSize * h.symbolCount;
    uint64_t stringsSize = 0;
    if (strings != image.size()) stringsSize = Fits(image.size(), strings, 4) ? std::max(Get32(image, strings), 4u) : 4;
    symbolsEnd = strings + stringsSize;
    if (!Fits(image.size(), at, symbolsEnd - at)) Fail("the COFF symbol table runs past the end of the file");
    tail.symbolOffset = at;
    tail.symbols = image.substr(at, symbolsEnd - at);
  }
  // Jumping i to the block's last byte lets ++i step past the symbols; every other byte after
  // rawEnd must be zero.
  for (uint64_t i = rawEnd; i < image.size(); ++i) {
    if (i == tail.symbolOffset && !tail.symbols.empty()) i = symbolsEnd - 1;
    else if (image[i] != '\0')
      Fail("the file has data after its last section (an overlay at " + Hex(i) + ") that would be lost");
  }
  return tail;
}

// The old resource section can take the new tree in place when it holds the
// tree alone (by its name, and as no other directory points into it) and
// nothing in the file or the image comes after it.
const PeSection* ReusableSection(const std::string& image, const PeLayout& l) {
  const PeSection* rsrc = nullptr;
  for (const PeSection& s : l.sections)
    if (s.name == ".rsrc" && s.virtualAddress == l.resourceRva && s.rawSize != 0 && l.resourceRva != 0) rsrc = &s;
  // Raw data starting inside the section table area is not reused.
  if (rsrc == nullptr || rsrc->rawOffset < SectionTableEnd(l)) return nullptr;
  const uint64_t span = std::max(rsrc->virtualSize, rsrc->rawSize);
  for (const PeSection& s : l.sections) {
    if (&s == rsrc) continue;
    const uint64_t virtualSize = s.virtualSize != 0 ? s.virtualSize : s.rawSize;
    // Any other section reaching past the resource section's start, in the image or in the file,
    // means the section is not last and cannot grow.
    if (s.virtualAddress + virtualSize > rsrc->virtualAddress) return nullptr;
    if (s.rawSize != 0 && uint64_t{s.rawOffset} + s.rawSize > rsrc->rawOffset) return nullptr;
  }
  // The certificate entry is skipped because it holds a file offset, not an RVA; the resource
  // entry is skipped because it is being replaced.
  for (uint32_t i = 0; i < l.dataDirectoryCount; ++i) {
    if (i == kResourceDirectory || i == kCertificateDirectory) continue;
    const uint32_t rva = Get32(image, l.dataDirectoryOffset + 8 * i);
    if (rva >= rsrc->virtualAddress && rva - rsrc->virtualAddress < span) return nullptr;
  }
  return rsrc;
}

// Alignments must be nonzero powers of two with file ≤ section, as AlignUp and the placement need.
// Any nonzero word in the certificate entry counts as signed.
void CheckRewritable(const std::string& image, const PeLayout& l) {
  if (!IsPowerOfTwo(l.fileAlignment) || !IsPowerOfTwo(l.sectionAlignment) || l.fileAlignment > l.sectionAlignment)
    Fail("the file alignment " + Hex(l.fileAlignment) + " and section alignment " + Hex(l.sectionAlignment) +
         " are not usable");
  if (l.dataDirectoryCount <= kResourceDirectory) Fail("the optional header has no slot for a resource directory");
  if (l.dataDirectoryCount > kCertificateDirectory &&
      (Get32(image, l.dataDirectoryOffset + 8 * kCertificateDirectory) != 0 ||
       Get32(image, l.dataDirectoryOffset + 8 * kCertificateDirectory + 4) != 0))
    Fail("the file is signed (it has a certificate table); a changed file would no longer match its signature");
}

// The new 40-byte header must end before SizeOfHeaders (clipped to the file) and before any
// section's raw data, and those bytes must be zero. The 16-bit section count caps the table.
void CheckHeaderRoom(const std::string& image, const PeLayout& l) {
  const uint64_t tableEnd = SectionTableEnd(l);
  uint64_t limit = std::min<uint64_t>(l.sizeOfHeaders, image.size());
  for (const PeSection& s : l.sections)
    if (s.rawSize != 0) limit = std::min<uint64_t>(limit, s.rawOffset);
  if (l.sections.size() >= 0xFFFF) Fail("the section table is full");
  if (tableEnd + kSectionHeaderSize > limit)
    Fail("no room for another section header: the section table ends at " + Hex(tableEnd) +
         " and the headers' room at " + Hex(limit));
  for (uint64_t i = tableEnd; i < tableEnd + kSectionHeaderSize; ++i)
    if (image[i] != '\0') Fail("no room for another section header: the bytes after the section table are in use");
}

// The section that will hold the tree, and where its data go in the file.
struct Placement {
  size_t headerOffset = 0;  // of its section header
  bool isNew = false;
  uint32_t rva = 0;
  uint64_t rawOffset = 0;
  // Raw size of the reused section, 0 for a new one; subtracted from SizeOfInitializedData.
  uint32_t oldRawSize = 0;
};

// A reused section keeps its RVA and raw offset, and its header index comes from the pointer
// difference. A new section goes after the last header, at VirtualEnd in the image and at
// ContentEnd rounded to the file alignment in the file.
Placement Place(const std::string& image, const PeLayout& l) {
  Placement p;
  if (const PeSection* reused = ReusableSection(image, l)) {
    p.headerOffset = l.sectionTableOffset + kSectionHeaderSize * (reused - l.sections.data());
    p.rva = reused->virtualAddress;
    p.rawOffset = reused->rawOffset;
    p.oldRawSize = reused->rawSize;
    return p;
  }
  CheckHeaderRoom(image, l);
  p.isNew = true;
  p.headerOffset = l.sectionTableOffset + kSectionHeaderSize * l.sections.size();
  const uint64_t rva = VirtualEnd(l);
  if (rva >= kMaxImage) Fail("the image has no address space left for another section");
  p.rva = static_cast<uint32_t>(rva);
  p.rawOffset = AlignUp(ContentEnd(l, image.size()), l.fileAlignment);
  return p;
}

// Only a new header gets a name, RVA and characteristics; a reused one keeps them. The other
// fields of a new header stay as the zero bytes CheckHeaderRoom required.
void WriteSectionHeader(std::string& out, const Placement& p, uint64_t virtualSize, uint64_t rawSize) {
  if (p.isNew) {
    out.replace(p.headerOffset, 8, std::string(".rsrc\0\0\0", 8));
    Put32(out, p.headerOffset + 12, p.rva);
    Put32(out, p.headerOffset + 36, kInitializedData | kMemRead);
  }
  Put32(out, p.headerOffset + 8, static_cast<uint32_t>(virtualSize));
  Put32(out, p.headerOffset + 16, static_cast<uint32_t>(rawSize));
  Put32(out, p.headerOffset + 20, static_cast<uint32_t>(p.rawOffset));
}

// Tools that find the resources by section name rather than by the data
// directory would otherwise show the abandoned tree.
void RenameOldSection(std::string& out, const PeLayout& l) {
  // Matches by name and RVA only, so every such header is renamed. The new header lies past
  // l.sections and is never touched.
  for (size_t i = 0; i < l.sections.size(); ++i)
    if (l.sections[i].name == ".rsrc" && l.sections[i].virtualAddress == l.resourceRva)
      out.replace(l.sectionTableOffset + kSectionHeaderSize * i, 8, kDeadSectionName, 8);
}

// SizeOfImage becomes the end of this section, which both placements put last in the image. E.g.
// SizeOfInitializedData 0x3000, with a reused section of 0x1000 raw bytes replaced by 0x1400,
// gives 0x3400; the clamp keeps it within 32 bits. The directory size is the unpadded tree size.
void UpdateOptionalHeader(std::string& out, const Headers& h, const Placement& p, uint64_t size, uint64_t rawSize) {
  const PeLayout& l = h.layout;
  const uint64_t imageSize = AlignUp(p.rva + size, l.sectionAlignment);
  if (imageSize > kMaxImage) Fail("the image would exceed 4 GiB");
  Put32(out, h.optionalOffset + kSizeOfImage, static_cast<uint32_t>(imageSize));
  const int64_t initialized = int64_t{l.sizeOfInitializedData} - p.oldRawSize + static_cast<int64_t>(rawSize);
  Put32(out, h.optionalOffset + kSizeOfInitializedData,
        static_cast<uint32_t>(std::clamp<int64_t>(initialized, 0, kMaxImage)));
  Put32(out, l.dataDirectoryOffset + 8 * kResourceDirectory, p.rva);
  Put32(out, l.dataDirectoryOffset + 8 * kResourceDirectory + 4, static_cast<uint32_t>(size));
}

std::string Rewrite(const std::string& image, const Headers& h, const Resources& resources) {
  const PeLayout& l = h.layout;
  const Placement p = Place(image, l);
  // A reused section is cut at its old raw offset, so the old tree is dropped. For a new section
  // everything up to the content end is kept.
  const uint64_t keep = p.isNew ? ContentEnd(l, image.size()) : p.rawOffset;
  // The tail scan starts after the bytes being replaced, so the old section's own data is not
  // taken for an overlay.
  const Tail tail = ReadTail(image, h, p.isNew ? keep : p.rawOffset + p.oldRawSize);
  const std::string section = BuildResourceSection(resources, p.rva);
  const uint64_t rawSize = AlignUp(section.size(), l.fileAlignment);
  if (p.rawOffset + rawSize + tail.symbols.size() > kMaxImage) Fail("the file would exceed 4 GiB");

  std::string out = image.substr(0, keep);
  // Zero-fills any gap up to the aligned raw offset, then pads the section to a multiple of the
  // file alignment.
  out.resize(p.rawOffset, '\0');
  out += section;
  out.resize(p.rawOffset + rawSize, '\0');
  if (tail.symbolOffset != 0) {
    // The symbol table now sits right after the section, so the COFF pointer is set to its new
    // offset.
    Put32(out, h.coffOffset + 8, static_cast<uint32_t>(out.size()));
    out += tail.symbols;
  }
  if (p.isNew) {
    Put16(out, h.coffOffset + 2, static_cast<uint16_t>(l.sections.size() + 1));
    RenameOldSection(out, l);
  }
  WriteSectionHeader(out, p, section.size(), rawSize);
  UpdateOptionalHeader(out, h, p, section.size(), rawSize);
  // Written last: PeChecksum re-parses out and covers every other byte.
  Put32(out, h.optionalOffset + kCheckSum, PeChecksum(out));
  return out;
}

// Names need 1 to 65535 units because the tree stores their length in 16 bits; numeric keys need
// no check.
void CheckKey(const ResourceKey& key) {
  if (key.IsName() && (key.Name().empty() || key.Name().size() > 0xFFFF))
    Fail("a resource name must have 1 to 65535 characters");
}

}  // namespace

// ---------------------------------------------------------------- API

std::string ResourceKey::ToString() const {
  if (!isName_) return "#" + std::to_string(id_);
  std::string text;
  for (char16_t c : name_) {
    if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      text += escape;
    }
  }
  return text;
}

bool ResourceKey::operator==(const ResourceKey& other) const {
  return isName_ == other.isName_ && (isName_ ? name_ == other.name_ : id_ == other.id_);
}

bool ResourceKey::operator<(const ResourceKey& other) const {
  // A name sorts before any number.
  if (isName_ != other.isName_) return isName_;
  return isName_ ? name_ < other.name_ : id_ < other.id_;
}

std::vector<ResourceEntry> ListResources(const std::string& image) {
  return ReadResources(image, ParseHeaders(image).layout).entries;
}

// Returns the first match in the order the tree was read, whatever its language.
std::optional<std::string> FindResourceData(const std::string& image, const ResourceKey& type,
                                            const ResourceKey& name) {
  for (ResourceEntry& e : ListResources(image))
    if (e.type == type && e.name == name) return std::move(e.data);
  return std::nullopt;
}

// Checks the keys, then refuses images that cannot be rewritten before reading the tree. Every
// language of type/name is removed and one entry with code page 0 is added. Where it is appended
// does not matter, as TreeWriter sorts by key.
std::string SetResource(const std::string& image, const ResourceKey& type, const ResourceKey& name,
                        uint16_t language, const std::string& data) {
  CheckKey(type);
  CheckKey(name);
  const Headers h = ParseHeaders(image);
  CheckRewritable(image, h.layout);
  Resources resources = ReadResources(image, h.layout);
  auto& entries = resources.entries;
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const ResourceEntry& e) { return e.type == type && e.name == name; }),
                entries.end());
  entries.push_back({type, name, language, 0, data});
  return Rewrite(image, h, resources);
}

// Bytes past the end read as 0, so an odd trailing byte forms a word with a zero high byte; the
// four checksum bytes also read as 0.
uint32_t PeChecksum(const std::string& image) {
  const uint64_t field = ParseHeaders(image).optionalOffset + kCheckSum;
  const auto byte = [&](uint64_t i) -> uint32_t {
    return i >= image.size() || (i >= field && i < field + 4) ? 0 : static_cast<uint8_t>(image[i]);
  };
  uint64_t sum = 0;
  for (uint64_t i = 0; i < image.size(); i += 2) {
    sum += byte(i) | byte(i + 1) << 8;
    // Folding the carry back at each step keeps the sum within 17 bits.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  // The file length is added after the final fold, and the result is truncated to 32 bits.
  return static_cast<uint32_t>(sum + image.size());
}

bool ChecksumIsValid(const std::string& image) { return ParseHeaders(image).layout.checksum == PeChecksum(image); }

PeLayout ReadPeLayout(const std::string& image) { return ParseHeaders(image).layout; }

}  // namespace tovak::pack
