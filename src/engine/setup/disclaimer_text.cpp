/*
 * Finds and reads the licence text shown before an install. The run's language selects an entry of
 * DisclaimerFiles, with the DEFAULT entry as the fallback, and BesideFolder joins the chosen name
 * to Setup's source folder. Reading the file turns any exception into the FatalCondition that ends
 * Setup.
 */
#include "engine/setup/disclaimer_text.h"

#include <exception>

#include "core/paths.h"
#include "core/text_codec.h"
#include "core/text_helpers.h"
#include "engine/setup/setup_exit.h"

namespace tovak {
namespace {

constexpr int kDefaultEntry = 29;  // the DEFAULT line of the disclaimer section

}  // namespace

std::wstring BesideFolder(const std::wstring& folder, const std::wstring& name) {
  if (name.empty()) return std::wstring();
  const std::wstring base = StripTrailingBackslash(folder);
  // A name that already starts with a backslash is not given a second one, so "\lic.txt" beside
  // "C:\Src\" gives "C:\Src\lic.txt".
  return name[0] == L'\\' ? base + name : base + L"\\" + name;
}

std::wstring DisclaimerFilePath(const InstallerState& state) {
  // The language counts in hundreds, so Language 300 picks entry 3. Zero, negative values and
  // anything from 2900 up pick no entry and fall to DEFAULT.
  const int language = state.Language / 100;
  std::wstring name = language > 0 && language < kDefaultEntry ? state.DisclaimerFiles[language] : L"";
  if (name.empty()) name = state.DisclaimerFiles[kDefaultEntry];
  return BesideFolder(state.SourceFolder, name);
}

std::wstring ReadDisclaimerFile(Services& services, const std::wstring& path) {
  std::wstring text;
  try {
    int codePage = 0;
    bool bom = false;
    for (const std::wstring& line : SplitTextLines(services.files.GetContents(path, codePage, kCpDefault, bom)))
      text += line + L"\r\n";
  } catch (const std::exception&) {
    // Every file slot is closed before the throw, so no file is left open when Setup ends.
    services.files.CloseFile(UnicodeFile::kAllSlots);
    FatalCondition fatal;
    fatal.text = L"The file: " + path +
                 L" that contains information about the program cannot be accessed or is having trouble being read "
                 L"correctly.  You cannot install this program.";
    fatal.exitCode = exit_code::kLicenceMissing;
    throw fatal;
  }
  return text;
}

}  // namespace tovak
