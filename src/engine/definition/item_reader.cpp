#include "engine/definition/item_reader.h"

#include "core/definition_items.h"
#include "core/definition_settings.h"
#include "core/install_item_text.h"
#include "core/paths.h"
#include "core/text_case.h"
#include "core/text_helpers.h"

namespace tovak {

void ReadSetupItems(InstallerState& state, UnicodeFile& files, SetupNotices& notices, DefinitionLines& definition) {
  std::vector<std::wstring> dropped;
  try {
    dropped = ReadItems(state, definition.lines, definition.upgrade);
  } catch (const DefinitionProblem& problem) {
    throw FatalFromProblem(problem);
  }
  if (state.uiMode != UiMode::Silent)
    for (const std::wstring& notice : dropped) notices.ShowNotice(notice);
  CompleteFolderTargets(state, files);
}

void CompleteFolderTargets(InstallerState& state, UnicodeFile& files) {
  for (std::size_t k = 0; k < state.InstallFileItems.size(); ++k) {
    InstallFileItem& item = state.InstallFileItems[k];
    if (state.UninstallerItemIndex == 1 && k == 0) continue;
    if (item.TargetPath.empty() || IsWildcardSource(item.SourcePath)) continue;
    if (!files.FolderExists(item.TargetPath)) continue;
    item.TargetPath = EnsureTrailingBackslash(item.TargetPath) + SplitFolderAndName(item.SourcePath).name;
  }
}

bool ItemsAllowPerUserInstall(const InstallerState& state, UnicodeFile& files) {
  if (state.SystemFolderMacroUsed) return false;
  if (state.NABYPASSCHECKS) return true;
  for (const InstallFileItem& item : state.InstallFileItems) {
    const std::wstring& target = item.TargetPath;
    if (TrimBlanks(target).empty() || FindNoCase(target, L"<PROGRAMFOLDER>") != std::wstring::npos) continue;
    const std::wstring folder = SplitFolderAndName(target).folder;
    bool inFonts = state.FONTNONADMIN && !state.FontsFolder.empty() && StartsWithNoCase(folder, state.FontsFolder);
    if (!inFonts && !files.TestFolderWritable(folder, 3)) return false;
  }
  for (const auto* statements : {&state.CreateKeyStatements, &state.DeleteKeyStatements,
                                 &state.DeleteValueStatements, &state.SetValueStatements}) {
    for (const RegistryStatement& statement : *statements) {
      if (!StartsWithNoCase(TrimBlanks(statement.Key), L"HKEY_CURRENT_USER")) return false;
    }
  }
  return true;
}

}  // namespace tovak
