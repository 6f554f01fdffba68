/*
 * Decides, without touching the machine, how two file versions compare and what the file phase
 * does with existing files and components. CompareVersions splits each side into four digit parts,
 * pads each pair to a common width and compares them as text; the other functions turn targets,
 * modes and flags into yes-or-no choices.
 */
#include "core/file_install_rules.h"

#include <algorithm>
#include <array>
#include <cwctype>

#include "core/paths.h"
#include "core/text_case.h"

namespace tovak {
namespace {

using VersionParts = std::array<std::wstring, 4>;

// The digits of one part without blanks; anything after them is ignored.
std::wstring PartDigits(const std::wstring& part) {
  // A part of only blanks leaves start at npos, so the part is empty; digits end at the first
  // non-digit, so " 12a" gives "12".
  std::size_t start = part.find_first_not_of(L" \t");
  std::wstring digits;
  for (std::size_t i = start; i != std::wstring::npos && i < part.size() && std::iswdigit(part[i]); ++i)
    digits += part[i];
  return digits;
}

VersionParts SplitVersion(std::wstring text) {
  if (text.find(L'.') == std::wstring::npos) text += L".0";
  VersionParts parts;
  std::size_t start = 0;
  // At most four parts are read; text after the fourth dot is ignored and a missing part stays
  // empty.
  for (std::size_t i = 0; i < parts.size() && start <= text.size(); ++i) {
    std::size_t dot = text.find(L'.', start);
    std::size_t end = dot == std::wstring::npos ? text.size() : dot;
    parts[i] = PartDigits(text.substr(start, end - start));
    if (dot == std::wstring::npos) break;
    start = dot + 1;
  }
  // An empty first part reads as 0, so ".5" gives "0" and "5".
  if (parts[0].empty()) parts[0] = L"0";
  return parts;
}

std::wstring Padded(const std::wstring& part, std::size_t width) {
  // The width is the larger size of the pair, so it is never below part.size().
  return std::wstring(width - part.size(), L'0') + part;
}

std::wstring WithoutLeadingZeros(const std::wstring& number) {
  std::size_t first = number.find_first_not_of(L'0');
  // All zeros, or nothing, give "0".
  return first == std::wstring::npos ? L"0" : number.substr(first);
}

}  // namespace

VersionComparison CompareVersions(const std::wstring& source, const std::wstring& target) {
  VersionParts s = SplitVersion(source), t = SplitVersion(target);
  VersionComparison result;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Example: "1.10" against "1.9" pads the second parts to "10" and "09", so the source is
    // Newer; the numbers become "110" and "109".
    std::size_t width = std::max(s[i].size(), t[i].size());
    std::wstring a = Padded(s[i], width), b = Padded(t[i], width);
    result.sourceNumber += a;
    result.targetNumber += b;
    // Equal widths: the text order is the numeric order.
    if (result.order == VersionOrder::Equal && a != b) result.order = a > b ? VersionOrder::Newer : VersionOrder::Older;
  }
  result.sourceNumber = WithoutLeadingZeros(result.sourceNumber);
  result.targetNumber = WithoutLeadingZeros(result.targetNumber);
  return result;
}

std::wstring VersionText(const uint16_t parts[4]) {
  return std::to_wstring(parts[0]) + L"." + std::to_wstring(parts[1]) + L"." + std::to_wstring(parts[2]) + L"." +
         std::to_wstring(parts[3]);
}

PlainFileAction DecidePlainFile(bool targetExists, int overwriteMode, bool patchInstall) {
  if (!targetExists) return PlainFileAction::Copy;
  // An existing file is replaced only with overwrite mode 1 or in a patch install.
  return overwriteMode == 1 || patchInstall ? PlainFileAction::Overwrite : PlainFileAction::Keep;
}

bool ReplacesComponent(VersionOrder order) { return order == VersionOrder::Newer; }

bool WantsRegistration(bool inProgramFolder, int registerMode) {
  // Inside the program folder modes 2 to 4 register and mode 0 does not; elsewhere every mode but
  // 1 registers, 0 included.
  if (inProgramFolder) return registerMode >= 2 && registerMode <= 4;
  return registerMode != 1;
}

bool IsComponentPath(const std::wstring& path) {
  std::wstring upper = ToUpper(path);
  // The extension is looked for anywhere in the upper-cased path, not only at its end.
  return upper.find(L".DLL") != std::wstring::npos || upper.find(L".OCX") != std::wstring::npos;
}

bool IsInFolder(const std::wstring& path, const std::wstring& folder) {
  std::wstring base = StripTrailingBackslash(folder);
  if (base.empty() || !StartsWithNoCase(path, base)) return false;
  // The next character must be a backslash, so "C:\Apps\x" does not lie in "C:\App".
  return path.size() == base.size() || path[base.size()] == L'\\';
}


}  // namespace tovak
