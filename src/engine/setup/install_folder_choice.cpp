#include "engine/setup/install_folder_choice.h"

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
  input.programFilesFolder64 = machine.system.SpecialFolder(kCsidlProgramFiles64);
  for (int csidl : {kCsidlDesktop, kCsidlPersonal, kCsidlAppData, kCsidlLocalAppData, kCsidlCommonAppData,
                    kCsidlProfile})
    input.knownShellFolders.push_back(machine.system.SpecialFolder(csidl));
  input.systemFolders = {state.WindowsFolder, state.SystemFolder, state.SystemFolder32};
  return ChooseInstallFolder(input);
}

}  // namespace tovak
