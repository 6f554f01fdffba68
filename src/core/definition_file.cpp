/*
 * Turns the stored definition file into lines: DecByteArrayBinary undoes the builder's byte
 * transform after its UTF-16LE marker, ChooseDefinitionCopy picks which copy is read, and
 * ReadDefinitionText cuts the decoded text into lines, drops false Windows condition blocks and
 * copies the upgrade section. The upgrade copy is taken after the conditions, so it holds only
 * kept lines.
 */
#include "core/definition_file.h"

#include "core/text_case.h"
#include "core/text_codec.h"
#include "core/text_helpers.h"

namespace tovak {
namespace {

constexpr std::size_t kPumpEvery = 1 << 16;
constexpr std::size_t kMaxUpgradeLines = 999;

}  // namespace

std::wstring WindowsConditionList(const std::wstring& value) {
  std::wstring upper = ToUpper(value), joined;
  std::size_t start = 0;
  for (;;) {
    std::size_t next = upper.find(L"OS-", start);
    // Worked through: "OS-XP, OS-7" splits into "", "XP," and "7", and joining them gives "XP,7";
    // any text before the first "OS-" is kept too.
    joined += TrimBlanks(upper.substr(start, next == std::wstring::npos ? std::wstring::npos : next - start));
    if (next == std::wstring::npos) return joined;
    start = next + 3;
  }
}

const wchar_t kScrambleMarker[] = L"TovakSetDef1";

uint8_t ScrambleByte(uint8_t b) {
  // Swapping the nibbles and flipping with a value that is its own swap undoes itself.
  return static_cast<uint8_t>(((b << 4) | (b >> 4)) ^ 0x66);
}

std::string ScrambleDefinition(const std::string& plain) {
  std::string out = EncodeUnicode(kCpUtf16Le, kScrambleMarker);
  out.reserve(out.size() + plain.size());
  for (unsigned char c : plain) out += static_cast<char>(ScrambleByte(c));
  return out;
}

std::string DecByteArrayBinary(const std::string& bytes, bool noHeader, const std::function<void()>& pump) {
  std::size_t start = 0;
  if (!noHeader) {
    if (bytes.size() <= kScrambleHeaderBytes) return bytes;
    if (DecodeUnicode(kCpUtf16Le, bytes.substr(0, kScrambleHeaderBytes)) != kScrambleMarker) return bytes;
    start = kScrambleHeaderBytes;
  }
  std::string out(bytes.size() - start, '\0');
  for (std::size_t k = 0; k < out.size(); ++k) {
    out[k] = static_cast<char>(ScrambleByte(static_cast<uint8_t>(bytes[start + k])));
    // The pump runs after bytes 65,535, 131,071 and so on, so a file under 64 KiB never calls it.
    if (pump && k % kPumpEvery == kPumpEvery - 1) pump();
  }
  return out;
}

DefinitionCopy ChooseDefinitionCopy(const DefinitionCopyFacts& f) {
  // With both copies the file wins when the flag file or the builder is there, and otherwise /PS
  // decides; a lone file needs one of those two, and a lone embedded copy is refused under /PS.
  if (f.hasFile && f.hasResource) {
    if (f.flagFile || f.builderPresent) return DefinitionCopy::File;
    return f.preferFile ? DefinitionCopy::File : DefinitionCopy::Resource;
  }
  if (f.hasFile) return (f.builderPresent || f.flagFile) ? DefinitionCopy::File : DefinitionCopy::Missing;
  if (f.hasResource) return f.preferFile ? DefinitionCopy::NothingRead : DefinitionCopy::Resource;
  return DefinitionCopy::Missing;
}

std::vector<std::wstring> CutDefinitionLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  // Example: "a\r\nb\r\nc" gives "a" and "b" only.
  for (std::size_t lf = text.find(L'\n'); lf != std::wstring::npos; lf = text.find(L'\n', start)) {
    // The character before the line feed goes with it; at the very start of a
    // line there is none to drop.
    std::size_t end = lf > start ? lf - 1 : start;
    lines.push_back(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

std::vector<std::size_t> KeptLineIndices(const std::vector<std::wstring>& lines,
                                         const std::function<bool(const std::wstring&)>& windowsMatches) {
  std::vector<std::size_t> kept;
  bool skip = false, inBlock = false;
  // skip turns on at a false condition and off only at a line holding "/IFCONDITION", so a
  // matching condition inside a false block does not end it; inBlock just marks the current line
  // as a condition line to leave out. For "IFCONDITION: OS-XP", "a", "/IFCONDITION", "b", a
  // non-matching Windows keeps index 3, a matching one 1 and 3.
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::wstring upper = ToUpper(TrimBlanks(lines[n]));
    if (StartsWith(upper, L"IFCONDITION:")) {
      std::wstring list = WindowsConditionList(upper.substr(12));
      // An empty list sets no skip, so its block is kept.
      if (!list.empty() && !windowsMatches(list)) skip = true;
      inBlock = true;
    }
    if (upper.find(L"/IFCONDITION") != std::wstring::npos) {
      skip = false;
      inBlock = true;
    }
    if (!skip && !inBlock) {
      kept.push_back(n);
    } else if (inBlock) {
      inBlock = false;
    }
  }
  return kept;
}

std::vector<std::wstring> ApplyWindowsConditions(const std::vector<std::wstring>& lines,
                                                 const std::function<bool(const std::wstring&)>& windowsMatches) {
  std::vector<std::wstring> kept;
  for (std::size_t n : KeptLineIndices(lines, windowsMatches)) kept.push_back(lines[n]);
  return kept;
}

UpgradeSection CopyUpgradeSection(const std::vector<std::wstring>& lines) {
  UpgradeSection section;
  bool copying = false;
  for (const auto& line : lines) {
    std::wstring upper = ToUpper(line);
    // The start tag brings count to 0 and is not stored, as storing starts at 1; the end tag stops
    // copying before the count, so it is neither counted nor stored. Entry k of lines is thus the
    // k-th line after the start tag, and a second section keeps counting on.
    if (upper.find(L"<UPGRADEFILES>") != std::wstring::npos) copying = true;
    if (upper.find(L"</UPGRADEFILES>") != std::wstring::npos) copying = false;
    if (!copying) continue;
    ++section.count;
    if (section.count >= 1 && section.lines.size() < kMaxUpgradeLines) section.lines.push_back(line);
  }
  return section;
}

DefinitionLines ReadDefinitionText(const std::wstring& text, int encoding,
                                   const std::function<bool(const std::wstring&)>& windowsMatches) {
  DefinitionLines result;
  result.encoding = encoding;
  result.allLines = CutDefinitionLines(text);
  result.lines = ApplyWindowsConditions(result.allLines, windowsMatches);
  result.upgrade = CopyUpgradeSection(result.lines);
  return result;
}

}  // namespace tovak
