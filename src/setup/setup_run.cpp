#include "setup/setup_run.h"

#include <string>

#include "core/command_line.h"
#include "core/definition_settings.h"
#include "core/paths.h"
#include "core/version_spec.h"
#include "engine/definition_loader.h"
#include "engine/setup_exit.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_system.h"
#include "services/os_info_reboot.h"
#include "services/unicode_file.h"

namespace tovak::setup {
namespace {

// Until the Notice1 window exists, its text is shown in a plain message box.
class MessageBoxNotices final : public SetupNotices {
 public:
  void ShowNotice(const std::wstring& text) override { MessageBoxW(nullptr, text.c_str(), L"Setup", MB_OK | MB_ICONINFORMATION); }
  void ShowMessageBox(const std::wstring& text, const std::wstring& caption) override {
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
  }
};

PathParts OwnFolderAndBaseName() {
  std::wstring path(4096, L'\0');
  path.resize(GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size())));
  PathParts parts = SplitFolderAndName(path);
  std::size_t dot = parts.name.rfind(L'.');
  if (dot != std::wstring::npos) parts.name.erase(dot);
  return parts;
}

void ReadCommandLine(InstallerState& state, platform::System& system) {
  PathParts self = OwnFolderAndBaseName();
  state.SetupFolder = self.folder;
  state.SetupBaseName = self.name;
  SetupCommandLine commandLine = ParseCommandLine(system.CommandLine(), self.folder, self.name);
  state.SourceFolder = StripTrailingBackslash(commandLine.sourceFolder);
  state.SwitchText = commandLine.switchText;
  state.DefinitionPathGiven = commandLine.definitionPathGiven;
  state.DiagMode = IsDiagMode(state.SwitchText);
  state.uiMode = UiModeFromSwitches(state.SwitchText);
  if (state.DefinitionPathGiven) system.SetCurrentDirectory(state.SourceFolder);
}

// The first half of start-up: the definition file and its first settings pass.
// What comes after it (language, macros, the machine checks, the windows and
// the install) belongs to the steps that follow this one.
void LoadDefinition(InstallerState& state, UnicodeFile& files, platform::System& system, const OSInfoReboot& os) {
  auto windowsMatches = [&os](const std::wstring& list) {
    return MatchWindowsList(list, os.Version(), os.Is64BitWindows());
  };
  DefinitionLoadInput input{state.SourceFolder, state.SwitchText, false, windowsMatches};
  DefinitionLines definition = LoadDefinitionFile(files, system, input);
  FindSections(state, definition.lines);
  SettingsContext context{windowsMatches, os.Version().major, os.Version().minor, nullptr};
  ReadSettings(0, state, definition.lines, context);
}

int EndSetup(const InstallerState& state, UnicodeFile& files, platform::System& system) {
  DeleteSetupTemporaryFiles(files, SetupTemporaryFiles(system.TempFolder(), state.UninstallerName, std::wstring()));
  files.CloseFile(UnicodeFile::kAllSlots);
  return state.ExitCode;
}

}  // namespace

int RunSetup() {
  platform::Win32FileSystem fileSystem;
  platform::Win32System system;
  UnicodeFile files({fileSystem, system});
  files.SetLongPathMode(true);
  OSInfoReboot os(system);
  os.Detect();
  InstallerState state;
  ReadCommandLine(state, system);
  if (WantsHelp(state.SwitchText)) {
    MessageBoxW(nullptr, CommandLineHelpText().c_str(), kCommandLineHelpCaption, MB_OK);
    return EndSetup(state, files, system);
  }
  MessageBoxNotices notices;
  try {
    LoadDefinition(state, files, system, os);
  } catch (const DefinitionProblem& problem) {
    ReportFatal(state, FatalFromProblem(problem), notices, files, system.TempFolder());
  }
  return EndSetup(state, files, system);
}

}  // namespace tovak::setup
