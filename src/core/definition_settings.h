// The sections of the definition file and the settings of PROGRAMINFO,
// PREREQUISITES, GUI, the message blocks, MISCELLANEOUS (miscellaneous_section.h)
// and the small sections DISCLAIMER, RUNPROGRAMS, UNINSTALLRUNPROGRAMS and PUBLISHERINFO.
//
//   section = start tag, settings and items, end tag      "<PROGRAMINFO>" ... "</PROGRAMINFO>"
//   setting = KEY ":" value                                 found anywhere in the trimmed,
//                                                           upper-cased line unless it must begin it
// Every key is tried on every line of its section; a later line overwrites an
// earlier one; a key standing only inside a longer key of the same section
// ("INSTDIAG:" in "UNINSTDIAG:") does not count. The value is the trimmed line after the key, kept as it is
// ("VERSION: 1" gives " 1") except where a setting says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/definition_problem.h"
#include "core/installer_state.h"

namespace tovak {

struct SettingsContext {
  std::function<bool(const std::wstring&)> windowsMatches;  // MatchWindowsList on the running Windows
  uint32_t windowsMajor = 0;
  uint32_t windowsMinor = 0;
  std::function<double()> randomFraction;  // uniform in [0, 1); empty: seeded from the clock when needed
};

extern const wchar_t kMissingSectionsMessage[];
extern const wchar_t kMissingNameMessage[];
extern const wchar_t kMissingValuesMessage[];  // any other error of the reading

// Locates every section (the last line holding a tag wins). Throws when
// PROGRAMINFO or INSTALL is incomplete.
void FindSections(InstallerState& state, const std::vector<std::wstring>& lines);

// Pass 0 (first) or 1 (full). `lines` may be changed: with UpgradeNotFound,
// lines naming "<UPGRADEFOLDER>" are emptied. Returns the warnings to show
// (reading goes on after them); throws DefinitionProblem for fatal ones.
std::vector<std::wstring> ReadSettings(int pass, InstallerState& state, std::vector<std::wstring>& lines,
                                       const SettingsContext& context);

// NAME without the characters that may not stand in file and key names.
std::wstring MakeProgramId(const std::wstring& name);

}  // namespace tovak
