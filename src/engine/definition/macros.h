// Setup's macro passes over the definition file, and the install-time folder
// macros in the records read from it, with the ends they come to when they
// fail: "correctfolders error" (exit code 4) and "programpaths error" (5).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/definition_file.h"
#include "core/installer_state.h"
#include "core/macros.h"
#include "engine/definition/folder_macros.h"
#include "engine/setup/setup_exit.h"

namespace tovak {

// The macro values of this machine for this run: the shell folders with
// their fallbacks (a folder that does not exist gives "<FOLDERNOTFOUND>"),
// the registry in the view of the run's registry processing, and the
// environment of `environmentOf` (the desktop user Setup acts for) or, when
// null, Setup's own.
class MachineMacroValues final : public MacroValues {
 public:
  MachineMacroValues(const InstallerState& state, platform::Machine& machine, Services& services,
                     DesktopUser* environmentOf = nullptr);
  FolderMacroValue FolderNumber(int csidl) override;
  bool RegistryText(MacroRoot root, const std::wstring& key, const std::wstring& name, std::wstring& text) override;
  std::wstring Environment(const std::wstring& name) override;

 private:
  const InstallerState& state_;
  platform::Machine& machine_;
  Services& services_;
  DesktopUser* environmentOf_;
};

// The simple macros' values and the facts of this run.
MacroFacts MacroFactsOf(const InstallerState& state, platform::Machine& machine, Services& services);

// ExpandMacros: pass 0 rewrites the definition lines (as the desktop user
// when ImpersonateUser is set), pass 1 the upgrade section's lines (as
// Setup's own account). Sets SystemFolderMacroUsed where the lines use
// machine-wide folders. Any error ends Setup: throws FatalCondition, exit 4.
void ExpandMacros(InstallerState& state, platform::Machine& machine, Services& services, DefinitionLines& definition,
                  int pass);
// The same over `lines` with `values`.
void ExpandMacrosWith(InstallerState& state, std::vector<std::wstring>& lines, const MacroFacts& facts,
                      MacroValues& values);

// SubstituteProgramPaths: "<PROGRAMFOLDER>", "<UPGRADEFOLDER>" and
// "<ACCESSFOLDER>" in the records, once the install folder is known. Any
// error ends Setup: throws FatalCondition, exit 5.
void SubstituteProgramPaths(InstallerState& state, Services& services);

FatalCondition CorrectFoldersFailure(int32_t errorNumber);
FatalCondition ProgramPathsFailure();

}  // namespace tovak
