/*
 * Gathers what ChooseInstallFolder needs from the installer state and from this machine's special
 * folders, then leaves the whole decision about the chosen folder to it. A second function gives
 * the text a per-user install shows when the user moves away from the default folder.
 */
#include "engine/setup/install_folder_choice.h"

#include "core/paths.h"
#include "core/text_case.h"
#include "core/text_helpers.h"

namespace tovak {
namespace {

constexpr int kCsidlDesktop = 0x10, kCsidlPersonal = 0x05, kCsidlAppData = 0x1A, kCsidlLocalAppData = 0x1C,
              kCsidlCommonAppData = 0x23, kCsidlProfile = 0x28, kCsidlProgramFiles64 = 0x26;

}  // namespace

FolderChoice ChooseFolderOnMachine(const InstallerState& state, platform::Machine& machine,
                                   const std::wstring& chosen) {
  FolderChoiceInput input;
  input.chosen = chosen;
  input.name = state.NAME;
  input.version = state.VERSION;
  input.initialFolder = state.INITIALFOLDER;
  input.defaultBaseFolder = state.DefaultBaseFolder;
  input.programFilesFolder = state.ProgramFilesFolder;
  // The 64-bit program-files folder comes from the machine at call time, unlike the 32-bit one,
  // which is read from the state.
  input.programFilesFolder64 = machine.system.SpecialFolder(kCsidlProgramFiles64);
  // The six shell folders are pushed in this fixed order, so knownShellFolders always holds six
  // entries, including any the machine returns empty.
  for (int csidl : {kCsidlDesktop, kCsidlPersonal, kCsidlAppData, kCsidlLocalAppData, kCsidlCommonAppData,
                    kCsidlProfile})
    input.knownShellFolders.push_back(machine.system.SpecialFolder(csidl));
  input.systemFolders = {state.WindowsFolder, state.SystemFolder, state.SystemFolder32};
  return ChooseInstallFolder(input);
}

std::wstring PerUserFolderWarning(const InstallerState& state) {
  const std::wstring initial = StripTrailingBackslash(TrimBlanks(state.INITIALBASEPATH));
  // No warning for an install that is not per-user, or when the default base folder is the initial
  // base path.
  if (state.installScope != InstallScope::PerUser || EqualsNoCase(state.DefaultBaseFolder, initial))
    return std::wstring();
  // AdminTreatedAsNonAdmin selects the wording; both texts carry the same advice.
  return state.AdminTreatedAsNonAdmin
             ? L"Warning: It is highly suggested that you install to the default folder.  If you choose a different "
               L"folder, the installation may fail."
             : L"Because you are not an Administrator user, it is highly suggested that you install to the default "
               L"folder.  If you choose a different folder, the installation may fail.";
}

}  // namespace tovak
