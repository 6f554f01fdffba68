#include "pack/definition_check.h"

#include <algorithm>
#include <optional>

#include "core/definition_settings.h"
#include "core/definition_items.h"
#include "core/setting_lines.h"
#include "core/text_codec.h"
#include "core/version_spec.h"

namespace tovak::pack {
namespace {

// The Windows versions a definition is read on: one of each family Setup
// tells apart, with a 32-bit and a 64-bit Windows 10 for ALL32BIT and ALL64BIT.
struct CheckedWindows {
  const wchar_t* name;
  uint32_t major, minor, build;
  uint16_t servicePack;
  uint8_t productType;  // 1 workstation, 3 server
  bool is64Bit;
};
const CheckedWindows kCheckedWindows[] = {
    {L"2000", 5, 0, 2195, 4, 1, false},         {L"XP", 5, 1, 2600, 3, 1, false},
    {L"Server 2003", 5, 2, 3790, 2, 3, false},  {L"Vista", 6, 0, 6002, 2, 1, false},
    {L"Server 2008", 6, 0, 6002, 2, 3, true},   {L"7", 6, 1, 7601, 1, 1, true},
    {L"Server 2008 R2", 6, 1, 7601, 1, 3, true}, {L"8", 6, 2, 9200, 0, 1, true},
    {L"Server 2012", 6, 2, 9200, 0, 3, true},   {L"8.1", 6, 3, 9600, 0, 1, true},
    {L"Server 2012 R2", 6, 3, 9600, 0, 3, true}, {L"10 32-bit", 10, 0, 17763, 0, 1, false},
    {L"10 64-bit", 10, 0, 17763, 0, 1, true},   {L"Server 2016", 10, 0, 14393, 0, 3, true},
    {L"Server 2019", 10, 0, 17763, 0, 3, true},
};

WindowsVersion VersionOf(const CheckedWindows& w) {
  WindowsVersion v;
  v.major = w.major;
  v.minor = w.minor;
  v.build = w.build;
  v.platformId = kPlatformNt;
  v.servicePackMajor = w.servicePack;
  if (w.servicePack) v.servicePack = L"Service Pack " + std::to_wstring(w.servicePack);
  v.productType = w.productType;
  return v;
}

std::size_t UnitWidth(int encoding) {
  if (encoding == kCpUtf16Le || encoding == kCpUtf16Be) return 2;
  if (encoding == kCpUtf32Le || encoding == kCpUtf32Be) return 4;
  return 1;
}

// The item reader over the unexpanded lines: the system folder is still its macro there.
std::vector<std::wstring> CheckItems(InstallerState& state, std::vector<std::wstring>& lines) {
  state.SystemFolder = L"<SYSTEMFOLDER>";
  UpgradeSection upgrade;
  return ReadItems(state, lines, upgrade);
}

// Setup's reading on one Windows version: the first problem that ends it, if any.
std::optional<DefinitionCheckProblem> CheckOn(const std::vector<std::wstring>& fileLines, const CheckedWindows& windows,
                                              std::vector<std::wstring>& warnings) {
  WindowsVersion version = VersionOf(windows);
  auto matches = [&](const std::wstring& list) { return MatchWindowsList(list, version, windows.is64Bit); };
  std::vector<std::size_t> kept = KeptLineIndices(fileLines, matches);
  std::vector<std::wstring> lines;
  for (std::size_t n : kept) lines.push_back(fileLines[n]);
  InstallerState state;
  SettingsContext context{matches, version.major, version.minor, [] { return 0.0; }};
  try {
    FindSections(state, lines);
    for (int pass : {0, 1})
      for (const auto& w : ReadSettings(pass, state, lines, context)) warnings.push_back(w);
    for (const auto& w : CheckItems(state, lines)) warnings.push_back(w);
  } catch (const DefinitionProblem& p) {
    for (const auto& w : p.warningsBefore) warnings.push_back(w);
    int line = p.line() > 0 ? static_cast<int>(kept[static_cast<std::size_t>(p.line() - 1)]) + 1 : 0;
    return DefinitionCheckProblem{line, p.message(), std::wstring()};
  }
  return std::nullopt;
}

void AddOnce(std::vector<std::wstring>& list, const std::wstring& text) {
  for (const auto& t : list)
    if (t == text) return;
  list.push_back(text);
}

// "" for every checked Windows, "XP, 7" for a few, "every Windows checked but XP" for most.
std::wstring WindowsText(const std::vector<std::wstring>& shownOn) {
  std::vector<std::wstring> names = shownOn;
  std::wstring text;
  if (names.size() == std::size(kCheckedWindows)) return text;
  bool most = names.size() * 2 > std::size(kCheckedWindows);
  if (most) {
    names.clear();
    for (const auto& w : kCheckedWindows)
      if (std::find(shownOn.begin(), shownOn.end(), w.name) == shownOn.end()) names.push_back(w.name);
  }
  for (const auto& name : names) text += (text.empty() ? L"" : L", ") + name;
  return most ? L"every Windows checked but " + text : text;
}

}  // namespace

CrLfBytes ToCrLfLineEnds(const std::string& bytes, int encoding) {
  const std::size_t width = UnitWidth(encoding);
  const bool bigEndian = encoding == kCpUtf16Be || encoding == kCpUtf32Be;
  const std::string lf = width == 1 ? std::string("\n") : EncodeUnicode(encoding, L"\n");
  const std::string cr = width == 1 ? std::string("\r") : EncodeUnicode(encoding, L"\r");
  std::size_t start = DetectByteOrderMark(bytes.substr(0, 4)) == encoding ? ByteOrderMark(encoding).size() : 0;
  CrLfBytes out;
  out.bytes = bytes.substr(0, start);
  auto unitAt = [&](std::size_t at) {
    uint32_t u = 0;
    for (std::size_t k = 0; k < width; ++k)
      u |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + k])) << (8 * (bigEndian ? width - 1 - k : k));
    return u;
  };
  uint32_t previous = 0, last = 0;
  for (std::size_t at = start; at + width <= bytes.size(); at += width) {
    uint32_t unit = unitAt(at);
    if (unit == 0) break;  // Setup's text ends at its first NUL
    if (unit == '\n' && previous != '\r') {
      out.bytes += cr;
      out.converted = true;
    }
    out.bytes.append(bytes, at, width);
    previous = last = unit;
  }
  if (last != '\n') {
    if (last != '\r') out.bytes += cr;
    out.bytes += lf;
    out.converted = true;
  }
  return out;
}

std::wstring DecodeDefinitionText(const std::string& bytes, int encoding) {
  std::string body = DetectByteOrderMark(bytes.substr(0, 4)) == encoding ? bytes.substr(ByteOrderMark(encoding).size()) : bytes;
  std::wstring text = IsUnicodeCodePage(encoding) ? DecodeUnicode(encoding, body) : DecodeCp1252(body);
  std::size_t nul = text.find(L'\0');
  return nul == std::wstring::npos ? text : text.substr(0, nul);
}

std::vector<DefinitionCheckProblem> CheckDefinition(const std::wstring& text, std::vector<std::wstring>& warnings) {
  std::vector<std::wstring> fileLines = CutDefinitionLines(text);
  std::vector<DefinitionCheckProblem> problems;
  std::vector<std::vector<std::wstring>> shownOn;
  std::vector<std::wstring> seenWarnings;
  for (const auto& windows : kCheckedWindows) {
    std::optional<DefinitionCheckProblem> p = CheckOn(fileLines, windows, seenWarnings);
    if (!p) continue;
    std::size_t k = 0;
    while (k < problems.size() && !(problems[k].line == p->line && problems[k].message == p->message)) ++k;
    if (k == problems.size()) {
      problems.push_back(*p);
      shownOn.emplace_back();
    }
    shownOn[k].push_back(windows.name);
  }
  for (std::size_t k = 0; k < problems.size(); ++k) problems[k].windows = WindowsText(shownOn[k]);
  for (const auto& w : seenWarnings) AddOnce(warnings, w);
  return problems;
}

NumberedLines LinesWhenEveryConditionHolds(const std::wstring& text) {
  std::vector<std::wstring> fileLines = CutDefinitionLines(text);
  NumberedLines result;
  for (std::size_t n : KeptLineIndices(fileLines, [](const std::wstring&) { return true; })) {
    result.lines.push_back(fileLines[n]);
    result.fileLines.push_back(static_cast<int>(n) + 1);
  }
  return result;
}

}  // namespace tovak::pack
