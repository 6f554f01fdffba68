// Reads and rewrites the resources of a Windows program (PE32 or PE32+) held
// in memory, on any platform. The package builder uses it to give a copy of
// Setup.exe the package's definition file as one more resource; everything
// else in the program stays as it was.
//
// All input is treated as hostile: a damaged or truncated file gives a
// PeFormatError that says what is wrong with it, never a read outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tovak::pack {

constexpr uint16_t kRtIcon = 3;
constexpr uint16_t kRtRcData = 10;
constexpr uint16_t kRtGroupIcon = 14;
constexpr uint16_t kRtVersion = 16;
constexpr uint16_t kRtManifest = 24;

class PeFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A resource type or name: a number, or a UTF-16 string. Windows upper-cases
// the string it is asked for before it looks, so a name meant to be found by
// FindResourceW is written in capitals, as resource compilers store them.
class ResourceKey {
 public:
  // Implicit, so that keys read as they do in a resource script: 17, u"HELLO".
  ResourceKey() = default;
  ResourceKey(uint16_t id) : id_(id) {}
  ResourceKey(std::u16string name) : isName_(true), name_(std::move(name)) {}
  template <std::size_t N>
  ResourceKey(const char16_t (&name)[N]) : ResourceKey(std::u16string(name)) {}

  bool IsName() const { return isName_; }
  uint16_t Id() const { return id_; }
  const std::u16string& Name() const { return name_; }
  // "#17", or the name with anything outside printable ASCII as \uXXXX.
  std::string ToString() const;

  bool operator==(const ResourceKey& other) const;
  bool operator!=(const ResourceKey& other) const { return !(*this == other); }
  // The order of a resource directory: names first, by UTF-16 code unit, then
  // numbers ascending. Windows looks entries up by binary search in it.
  bool operator<(const ResourceKey& other) const;

 private:
  bool isName_ = false;
  uint16_t id_ = 0;
  std::u16string name_;
};

struct ResourceEntry {
  ResourceKey type;
  ResourceKey name;
  uint16_t language = 0;
  uint32_t codePage = 0;
  std::string data;
};

// Every resource of the image, in the order of its resource directory. An
// image without resources gives none.
std::vector<ResourceEntry> ListResources(const std::string& image);

// The data of the first language of type/name, if the image has it. (Not
// called FindResource: <windows.h> makes that name a macro.)
std::optional<std::string> FindResourceData(const std::string& image, const ResourceKey& type,
                                            const ResourceKey& name);

// A copy of the image in which type/name exists once, in `language`, with
// `data`: every language it had before is replaced. All other resources keep
// their bytes, languages and code pages. The resource directory is written
// anew, into the resource section when that section ends the file, else into
// a new section ".rsrc" after the last one (the old one stays, renamed
// ".oldrsrc", unused). The checksum is recomputed.
//
// Refused with a PeFormatError: signed images (the signature would no longer
// match), images with data after the last section other than a COFF symbol
// table (an appended archive would be lost or moved), and images without room
// for one more section header when a new section is needed.
std::string SetResource(const std::string& image, const ResourceKey& type, const ResourceKey& name,
                        uint16_t language, const std::string& data);

// The PE checksum of the image: its 16-bit words summed with the carries
// folded back in, the checksum field itself counted as zero, plus the length.
uint32_t PeChecksum(const std::string& image);
// Whether the checksum field holds PeChecksum(image).
bool ChecksumIsValid(const std::string& image);

// The parts of the headers that placing a section depends on, for checks.
struct PeSection {
  std::string name;  // up to the first NUL of the 8-byte field
  uint32_t virtualAddress = 0;
  uint32_t virtualSize = 0;
  uint32_t rawOffset = 0;
  uint32_t rawSize = 0;
  uint32_t characteristics = 0;
};

struct PeLayout {
  bool pe32Plus = false;
  uint32_t fileAlignment = 0;
  uint32_t sectionAlignment = 0;
  uint32_t sizeOfHeaders = 0;
  uint32_t sizeOfImage = 0;
  uint32_t sizeOfInitializedData = 0;
  uint32_t checksum = 0;
  uint32_t resourceRva = 0;
  uint32_t resourceSize = 0;
  uint32_t symbolTableOffset = 0;
  size_t sectionTableOffset = 0;
  size_t dataDirectoryOffset = 0;  // of entry 0; 8 bytes an entry
  uint32_t dataDirectoryCount = 0;
  std::vector<PeSection> sections;
};

PeLayout ReadPeLayout(const std::string& image);

}  // namespace tovak::pack
