#include "platform/win32/dll_search.h"
#include "platform/win32/win32_api.h"

#include <string>

#include "core/command_line.h"
#include "core/paths.h"
#include "resource_ids.h"

namespace {

bool HasResource(LPCWSTR type, WORD id) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
  return found != nullptr && SizeofResource(nullptr, found) > 0;
}

// Setup's own folder and file name without ".exe".
tovak::PathParts OwnFolderAndBaseName() {
  std::wstring path(4096, L'\0');
  path.resize(GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size())));
  tovak::PathParts parts = tovak::SplitFolderAndName(path);
  std::size_t dot = parts.name.rfind(L'.');
  if (dot != std::wstring::npos) parts.name.erase(dot);
  return parts;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  tovak::platform::RestrictDllSearchToSystemFolder();
  tovak::PathParts self = OwnFolderAndBaseName();
  tovak::SetupCommandLine commandLine = tovak::ParseCommandLine(GetCommandLineW(), self.folder, self.name);
  if (tovak::WantsHelp(commandLine.switchText)) {
    MessageBoxW(nullptr, tovak::CommandLineHelpText().c_str(), tovak::kCommandLineHelpCaption, MB_OK);
    return 0;
  }
  // Stands in for the install until there is one: a Setup.exe that lost the
  // programs it must install is broken, and the exit code says so.
  const bool complete = HasResource(RT_RCDATA, TOVAK_RES_UNINSTALLER) &&
                        HasResource(TOVAK_RES_TYPE_INTERMEDIARY, TOVAK_RES_INTERMEDIARY);
  return complete ? 0 : 1;
}
