/*
 * Holds checks that run around the start of an install. Each one either returns quietly or throws
 * a FatalCondition that carries the long text, the short text and the exit code that end Setup.
 * They read the shared InstallerState: NAME and VERSION for the uninstall keys, the disclaimer
 * entries, HD against the install folder's drive, and the old version's folder. MakeInstallFolder
 * also writes back the folder levels it had to create. CompleteInstallFolder only tidies a typed
 * folder.
 */
#include "engine/setup/install_checks.h"

#include "core/command_line.h"
#include "core/language_text.h"
#include "core/paths.h"
#include "core/text_case.h"
#include "core/text_helpers.h"
#include "engine/machine_measures.h"
#include "engine/setup/requirement_amounts.h"

namespace tovak {
namespace {

constexpr int kDefaultDisclaimer = 29;

// Fail never returns, so callers can rely on control stopping at the call.
[[noreturn]] void Fail(const std::wstring& text, const std::wstring& shortText, int exitCode) {
  FatalCondition fatal;
  fatal.text = text;
  fatal.shortText = shortText;
  fatal.exitCode = exitCode;
  throw fatal;
}

// A per-machine install checks LocalMachine before CurrentUser. The 64-bit view is added only on
// 64-bit Windows, so a per-machine run there gives four keys: LM/32, LM/64, CU/32 and CU/64.
std::vector<platform::RegistryKey> UninstallKeys(const InstallerState& state, Services& services) {
  using platform::RegistryRoot;
  using platform::RegistryView;
  const std::wstring path = L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\" + state.NAME + state.VERSION;
  std::vector<RegistryRoot> roots{RegistryRoot::CurrentUser};
  if (state.installScope == InstallScope::PerMachine) roots.insert(roots.begin(), RegistryRoot::LocalMachine);
  std::vector<RegistryView> views{RegistryView::Bits32};
  if (services.os.Is64BitWindows()) views.push_back(RegistryView::Bits64);
  std::vector<platform::RegistryKey> keys;
  for (RegistryRoot root : roots)
    for (RegistryView view : views) keys.push_back({root, path, view});
  return keys;
}

}  // namespace

void CheckAlreadyInstalled(InstallerState& state, platform::Machine& machine, Services& services) {
  std::vector<platform::RegistryKey> keys = UninstallKeys(state, services);
  // With /CLEAR, the keys are deleted before the check, so the loop below sees them after the
  // delete.
  if (HasSwitch(state.SwitchText, L"/CLEAR")) {
    for (const platform::RegistryKey& key : keys) machine.registry.DeleteKey(key);
  }
  for (const platform::RegistryKey& key : keys) {
    // Any key that opens counts as an existing install, and the first one found throws.
    if (machine.registry.OpenKey(key) != platform::kOk) continue;
    Fail(L"This program appears to already have been installed on your computer.  You must first uninstall the "
         L"program before you can re-install it.",
         L"This appears to already have been installed on your computer.", exit_code::kAlreadyInstalled);
  }
}

void CheckDisclaimerFile(InstallerState& state, Services& services) {
  const int language = state.Language / 100;
  std::wstring name = language > 0 && language < kDefaultDisclaimer ? state.DisclaimerFiles[language] : L"";
  if (name.empty()) name = state.DisclaimerFiles[kDefaultDisclaimer];
  // When the package names neither a language file nor a DEFAULT file, there is nothing to check.
  if (name.empty()) return;
  const std::wstring folder = StripTrailingBackslash(state.SourceFolder);
  const std::wstring path = name[0] == L'\\' ? folder + name : folder + L"\\" + name;
  if (services.files.FileExists(path)) return;
  FatalCondition fatal;
  fatal.text = L"The license/disclaimer file specified for this language cannot be found. You cannot install this "
               L"program.";
  fatal.exitCode = exit_code::kLicenceMissing;
  // Unlike the other failures in this file, this one is marked quietWhenPassive.
  fatal.quietWhenPassive = true;
  throw fatal;
}

std::wstring CompleteInstallFolder(const InstallerState& state, const std::wstring& text) {
  std::wstring folder = TrimBlanks(text);
  if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  if (!folder.empty() && EqualsNoCase(folder, StripTrailingBackslash(state.ProgramFilesFolder)))
    folder += L"\\" + (state.INITIALFOLDER.empty() ? state.NAME + state.VERSION : state.INITIALFOLDER);
  return folder;
}

void CheckDiskSpace(InstallerState& state, platform::Machine& machine, Services& services) {
  if (state.HD.empty() || state.InstallFolder.empty()) return;
  uint64_t total = 0, free = 0;
  // The drive comes from the first character, so "D:\Apps\X" is measured on "D:\".
  const std::wstring drive = state.InstallFolder.substr(0, 1) + L":\\";
  Amount measured;
  // If DiskSpace fails, measured keeps its default Amount, and the test still runs against it.
  if (services.files.DiskSpace(drive, total, free)) measured = AmountOf(free);
  // A non-zero result lets the install go on; zero falls through to the failure.
  if (AmountTest(measured, state.HD, AmountKind::DiskSpace) != 0) return;
  const std::wstring freeText = AmountText(measured, machine.environment.DecimalSeparator());
  // English or an unset language gets the full English message; any other language gets its text
  // 66 followed by the HD amount.
  const std::wstring text =
      state.Language == kLanguageEnglish || state.Language == 0
          ? L"Error: The drive you selected does not have enough disk space to install this program. This program "
            L"requires " + state.HD + L"B of space.  The drive you selected has " + freeText +
                L"B of space. Please select a different drive."
          : LanguageText(state.Language, 66) + L" " + state.HD + L"B HD disk space.";
  Fail(text,
       L"Not enough disk space to install. " + state.HD + L"B of space is required, but your default drive only has " +
           freeText + L"B of space.",
       exit_code::kDiskSpace);
}

void MakeInstallFolder(InstallerState& state, Services& services) {
  UnicodeFile& files = services.files;
  const std::wstring& folder = state.InstallFolder;
  if (files.FolderExists(folder)) return;
  std::vector<std::wstring> missing;
  // Walks up from the deepest level while the level is missing. For "C:\A\B" with "C:\A" missing,
  // it records "C:\A\B" and then "C:\A", and stops at the cut position 2 so it never reaches the
  // drive root.
  for (std::wstring level = folder; !level.empty() && !files.FolderExists(level);) {
    missing.push_back(level);
    std::size_t cut = level.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut < 3) break;
    level.resize(cut);
  }
  // A failed creation is tried once more before Setup ends.
  if (!files.CreateFolderPath(folder, false, 0, false) && !files.CreateFolderPath(folder, false, 0, false)) {
    Fail(L"Error: Could not create the installation folder " + folder + L". Install has been cancelled and will "
         L"now end.",
         L"Could not create the installation folder.", exit_code::kCritical);
  }
  // The missing levels are stored only after the folder exists.
  state.InstallFolderCreatedLevels = missing;
}

void CheckUpgradeFolder(InstallerState& state) {
  // An upgrade here is a Patch run whose original type was not Patch.
  const bool upgrade = state.TYPE == ProgramType::Patch && state.OriginalType != ProgramType::Patch;
  if (!upgrade || !state.UPGRADELEAVEOLD || state.OldVersionFolder.empty()) return;
  if (!EqualsNoCase(state.InstallFolder, StripTrailingBackslash(state.OldVersionFolder))) return;
  // UPGRADEFOLDERMODE 1 shows the language's text 51; any other mode shows the English explanation
  // of both settings.
  Fail(state.UPGRADEFOLDERMODE == 1
           ? LanguageText(state.Language, 51)
           : L"ERROR: A version already resides in this folder location and is not set to be removed.  You must "
             L"either allow the folder to be changed via the UPGRADEFOLDERMODE setting or allow the old version to "
             L"be removed via the UPGRADELEAVEOLD setting.",
       L"A version already resides in this folder location. Folder location is: " + state.InstallFolder,
       exit_code::kVersionInFolder);
}

}  // namespace tovak
