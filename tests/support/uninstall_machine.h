// The in-memory machine as the uninstaller's item removal sees it: an
// installed program in "C:\Program Files\App" on a machine with the usual
// folders, and a run state that knows them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/component_registration.h"
#include "engine/uninstall/uninstall_run_state.h"
#include "services/desktop_user.h"
#include "support/memory_startup.h"

namespace tovak {

struct UninstallMachineFixture {
  UninstallMachineFixture() {
    mm.runLog.target = &lines;
    for (const wchar_t* folder :
         {L"C:\\Windows\\system32", L"C:\\Windows\\Fonts", L"C:\\Program Files\\App", L"C:\\Program Files\\Common Files",
          L"C:\\ProgramData", L"C:\\Users\\user\\Desktop", L"C:\\Users\\user\\Documents",
          L"C:\\Users\\user\\AppData\\Roaming", L"C:\\Users\\user\\AppData\\Local"})
      mm.m.files.AddFolder(folder);
    installState.SystemFolder = L"C:\\Windows\\system32";
    state.ProgramFolder = L"C:\\Program Files\\App";
    state.WindowsFolder = L"C:\\Windows";
    state.SystemFolder = L"C:\\Windows\\system32";
    state.FontsFolder = L"C:\\Windows\\Fonts";
    state.ProgramFilesFolder = L"C:\\Program Files";
    state.CommonFilesFolder = L"C:\\Program Files\\Common Files";
    state.CommonAppDataFolder = L"C:\\ProgramData";
    // The known folders of the user "user" and of all users, as Windows 10 names them.
    FindProfileFolders(state, mm.m.machine);
    mm.os.Detect();
  }
  // 64-bit Windows with the uninstaller as the 32-bit process it is.
  void Use64BitWindows() {
    mm.m.system.SetBitness(platform::MachineBitness::Windows64Process32);
    mm.m.files.AddFolder(L"C:\\Windows\\SysWOW64");
    mm.os.Detect();
    state.SystemFolder32 = L"C:\\Windows\\SysWOW64";
    state.ProgramFilesFolder64 = L"C:\\Program Files";
    state.ProgramFilesFolder = L"C:\\Program Files (x86)";
  }
  bool Exists(const std::wstring& path) const { return mm.m.files.Exists(path); }
  std::optional<uint32_t> SharedCount(const std::wstring& path, platform::RegistryView view) {
    RegistryValue value;
    uint32_t count = 0;
    if (mm.m.registry.QueryValue({platform::RegistryRoot::LocalMachine, kSharedDllsKey, view}, path, value) !=
            platform::kOk ||
        !ReadRegistryDword(value, count))
      return std::nullopt;
    return count;
  }
  void SetSharedCount(const std::wstring& path, uint32_t count, platform::RegistryView view) {
    const platform::RegistryKey key{platform::RegistryRoot::LocalMachine, kSharedDllsKey, view};
    bool created = false;
    mm.m.registry.CreateKey(key, created);
    mm.m.registry.SetValue(key, path, DwordValue(count));
  }

  MemoryStartupMachine mm;
  platform::Machine& machine = mm.machine;
  Services& services = mm.services;
  Win64Redirection& redirection = mm.redirection;
  InstallerState installState;
  ComponentRegistration components{installState, machine, services};
  std::vector<std::wstring> log;
  LinesRunLog lines{log};
  UninstallRunState state;
  DesktopUser* actingUser = nullptr;  // the desktop user the run acts for; none
};

}  // namespace tovak
