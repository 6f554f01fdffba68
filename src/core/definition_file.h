// The definition file as the package builder leaves it and Setup finds it:
// which copy is read, the builder's scrambling, the cutting into lines, the
// Windows condition blocks and the raw copy of the upgrade section.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tovak {

// The builder's mark at the start of a scrambled file: 12 characters, stored
// as UTF-16LE in the first 24 bytes.
extern const wchar_t kScrambleMarker[];
constexpr std::size_t kScrambleHeaderBytes = 24;

// The scramble transform of one byte; applied twice it gives the byte back.
uint8_t ScrambleByte(uint8_t byte);

// The builder's side: the marker followed by every byte transformed.
std::string ScrambleDefinition(const std::string& plain);

// Setup's side. With noHeader false, bytes that do not start with the marker
// (or are no longer than it) are returned as they are; otherwise the bytes
// after the marker come back transformed. `pump` is called now and then so a
// window stays responsive while a large file is decoded.
std::string DecByteArrayBinary(const std::string& bytes, bool noHeader,
                               const std::function<void()>& pump = nullptr);

// Which copy of the definition file Setup reads.
enum class DefinitionCopy {
  File,
  Resource,
  Missing,       // no usable copy: Setup ends with exit code 1
  NothingRead,   // only the embedded copy, but "/PS" asks for a file: nothing is read
};

struct DefinitionCopyFacts {
  bool hasFile = false;         // "Tovakset.dat" in the current directory
  bool hasResource = false;     // RCDATA 17 in Setup.exe
  bool builderPresent = false;  // the package builder's registry key
  bool flagFile = false;        // "bp-tovaksetflag.dat" in the current directory
  bool preferFile = false;      // "/PS" on the command line
};

DefinitionCopy ChooseDefinitionCopy(const DefinitionCopyFacts& facts);

// Cuts text at every line feed, dropping the line feed and the one character
// before it (the carriage return of CR LF); text after the last line feed is
// not a line.
std::vector<std::wstring> CutDefinitionLines(const std::wstring& text);

// The Windows list of an "IFCONDITION:" value: "OS-XP, OS-7" gives "XP,7",
// the pieces between the "OS-" prefixes, trimmed and joined.
std::wstring WindowsConditionList(const std::wstring& value);

// Keeps the lines outside false "IFCONDITION:" blocks; the condition lines
// themselves are never kept. `windowsMatches` tests a Windows list without
// its "OS-" prefixes ("XP,7").
std::vector<std::wstring> ApplyWindowsConditions(const std::vector<std::wstring>& lines,
                                                 const std::function<bool(const std::wstring&)>& windowsMatches);
// The same choice as 0-based indices into `lines`: entry k is where kept line
// k + 1 stands in the file, so a problem found on a kept line can name the
// file's own line.
std::vector<std::size_t> KeptLineIndices(const std::vector<std::wstring>& lines,
                                         const std::function<bool(const std::wstring&)>& windowsMatches);

// The raw lines from "<UPGRADEFILES>" up to "</UPGRADEFILES>": at most 999
// kept, and a count that is -1 without such a section and counts the start
// line as 0.
struct UpgradeSection {
  std::vector<std::wstring> lines;
  int count = -1;
};
UpgradeSection CopyUpgradeSection(const std::vector<std::wstring>& lines);

// The definition file after reading: the lines of the text before and after
// the conditions, its encoding and the upgrade section.
struct DefinitionLines {
  std::vector<std::wstring> allLines;  // before the conditions ("/DATDIAG")
  std::vector<std::wstring> lines;     // kept ("/DATDIAG2"); DefinitionLines
  int encoding = 0;
  UpgradeSection upgrade;
  bool fromResource = false;  // read from the copy embedded in Setup.exe, not from a folder package
};

// Steps after decoding: `text` is the decoded definition text, `encoding` its code page.
DefinitionLines ReadDefinitionText(const std::wstring& text, int encoding,
                                   const std::function<bool(const std::wstring&)>& windowsMatches);

}  // namespace tovak
