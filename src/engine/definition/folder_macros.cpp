#include "engine/definition/folder_macros.h"

#include "core/paths.h"
#include "core/text_helpers.h"
#include "core/text_case.h"

namespace tovak {
namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;

constexpr int kCsidlDesktop = 0x00, kCsidlPrograms = 0x02, kCsidlDocuments = 0x05, kCsidlFavorites = 0x06,
              kCsidlStartup = 0x07, kCsidlStartMenu = 0x0B, kCsidlFonts = 0x14, kCsidlTemplates = 0x15,
              kCsidlCommonStartMenu = 0x16, kCsidlCommonPrograms = 0x17, kCsidlCommonStartup = 0x18,
              kCsidlCommonDesktop = 0x19, kCsidlCommonFavorites = 0x1F, kCsidlCommonAppData = 0x23,
              kCsidlWindows = 0x24, kCsidlSystem = 0x25, kCsidlProgramFiles = 0x26, kCsidlPictures = 0x27,
              kCsidlSystemX86 = 0x29, kCsidlProgramFilesX86 = 0x2A, kCsidlCommonFiles = 0x2B,
              kCsidlCommonFilesX86 = 0x2C, kCsidlCommonTemplates = 0x2D, kCsidlCommonDocuments = 0x2E;

constexpr wchar_t kCurrentVersionKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

std::wstring Or(const std::wstring& value, const std::wstring& fallback) {
  return value.empty() ? fallback : value;
}

std::wstring Shell(platform::Machine& machine, int csidl) {
  return StripTrailingBackslash(machine.system.SpecialFolder(csidl));
}

// A folder named by a registry value, when the value is set and the folder exists.
std::wstring ExistingFolderValue(platform::Machine& machine, Services& services, const RegistryKey& key,
                                 const wchar_t* name) {
  std::wstring folder;
  if (!ReadRegistryAsText(machine.registry, key, name, folder)) return std::wstring();
  folder = StripTrailingBackslash(TrimBlanks(folder));
  return !folder.empty() && services.files.FolderExists(folder) ? folder : std::wstring();
}

// A 64-bit install by a 32-bit Setup, which the shell gave the "(x86)" folders.
void Use64BitProgramFiles(InstallerState& state, platform::Machine& machine, Services& services) {
  const std::wstring programFiles32 = state.ProgramFilesFolder;
  const RegistryKey currentVersion{RegistryRoot::LocalMachine, kCurrentVersionKey, RegistryView::Bits64};
  state.ProgramFilesFolder = ExistingFolderValue(machine, services, currentVersion, L"ProgramFilesDir");
  state.CommonFilesFolder = ExistingFolderValue(machine, services, currentVersion, L"CommonFilesDir");
  if (!state.ProgramFilesFolder.empty() && state.ProgramFilesFolder.find(L"86") == std::wstring::npos) return;
  std::size_t x86 = ToUpper(programFiles32).find(L"(X86)");
  if (x86 == std::wstring::npos) return;
  const std::wstring native = StripTrailingBackslash(TrimBlanks(programFiles32.substr(0, x86)));
  if (native.empty() || !services.files.FolderExists(native)) return;
  state.ProgramFilesFolder = native;
  if (services.files.FolderExists(native + L"\\Common Files")) state.CommonFilesFolder = native + L"\\Common Files";
}

std::wstring InstalledAccessFolder(platform::Machine& machine, Services& services) {
  std::wstring current;
  const RegistryKey curVer{RegistryRoot::ClassesRoot, L"Access.Application\\CurVer"};
  if (!ReadRegistryAsText(machine.registry, curVer, L"", current)) return std::wstring();
  for (int version : {8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20}) {
    if (ToUpper(current) != L"ACCESS.APPLICATION." + std::to_wstring(version)) continue;
    RegistryKey installRoot{RegistryRoot::LocalMachine,
                            L"SOFTWARE\\Microsoft\\Office\\" + std::to_wstring(version) + L".0\\Access\\InstallRoot"};
    std::wstring path;
    ReadRegistryAsText(machine.registry, installRoot, L"Path", path);
    if (path.empty() && services.os.Is64BitWindows()) {
      installRoot.view = RegistryView::Bits64;
      ReadRegistryAsText(machine.registry, installRoot, L"Path", path);
    }
    return StripTrailingBackslash(path);
  }
  return std::wstring();
}

// The folder when the shell gives none: from an older Windows' layout, or
// the user's own folder for an all-users one.
std::wstring FallbackFolder(int csidl, const InstallerState& state, platform::Machine& machine, Services& services) {
  const std::wstring& windows = state.WindowsFolder;
  const std::wstring& programFiles = state.ProgramFilesFolder;
  const std::wstring commonFiles = programFiles.empty() ? std::wstring() : programFiles + L"\\Common Files";
  auto shellOr = [&](int own, const std::wstring& fallback) { return Or(Shell(machine, own), fallback); };
  switch (csidl) {
    case kCsidlDesktop: return windows + L"\\Desktop";
    case kCsidlCommonDesktop: return shellOr(kCsidlDesktop, windows + L"\\Desktop");
    case kCsidlStartMenu: return windows + L"\\Start Menu";
    case kCsidlCommonStartMenu: return shellOr(kCsidlStartMenu, windows + L"\\Start Menu");
    case kCsidlPrograms: return windows + L"\\Start Menu\\Programs";
    case kCsidlCommonPrograms: return shellOr(kCsidlPrograms, windows + L"\\Start Menu\\Programs");
    case kCsidlStartup: return windows + L"\\Start Menu\\Programs\\Startup";
    case kCsidlCommonStartup: return shellOr(kCsidlStartup, windows + L"\\Start Menu\\Programs\\Startup");
    case kCsidlCommonFavorites: return Shell(machine, kCsidlFavorites);
    case kCsidlCommonTemplates: return Shell(machine, kCsidlTemplates);
    case kCsidlFonts: return windows + L"\\Fonts";
    case kCsidlProgramFiles:
    case kCsidlProgramFilesX86: return programFiles;
    case kCsidlCommonFiles: return commonFiles;
    case kCsidlCommonFilesX86: return Or(state.CommonFilesFolder, commonFiles);
    case kCsidlSystemX86: return Or(state.SystemFolder32, state.SystemFolder);
    case kCsidlDocuments: return L"C:\\My Documents";
    case kCsidlCommonDocuments: return Shell(machine, kCsidlDocuments);
    case kCsidlPictures: {
      if (services.files.FolderExists(L"C:\\My Pictures")) return L"C:\\My Pictures";
      const std::wstring documents = Shell(machine, kCsidlDocuments);
      return documents.empty() ? std::wstring() : documents + L"\\My Pictures";
    }
    default: return std::wstring();
  }
}

}  // namespace

bool ReadRegistryAsText(platform::Registry& registry, const RegistryKey& key, const std::wstring& name,
                        std::wstring& text) {
  RegistryValue value;
  if (registry.QueryValue(key, name, value) != 0) return false;
  uint32_t number = 0;
  if (ReadRegistryDword(value, number)) {
    text = std::to_wstring(number);
    return true;
  }
  return ReadRegistryText(value, text);
}

void ResolveSystemFolders(InstallerState& state, platform::Machine& machine, Services& services) {
  platform::System& system = machine.system;
  const std::wstring shellWindows = Shell(machine, kCsidlWindows);
  state.WindowsFolder = shellWindows;
  state.SystemFolder = Shell(machine, kCsidlSystem);
  if (state.WindowsFolder.empty() || state.SystemFolder.empty())
    state.WindowsFolder = Or(StripTrailingBackslash(system.WindowsDirectory()), shellWindows);
  if (state.SystemFolder.empty()) state.SystemFolder = StripTrailingBackslash(system.SystemDirectory());
  state.WindowsFolder = Or(state.WindowsFolder, L"C:\\WINDOWS");
  state.SystemFolder = Or(state.SystemFolder, L"C:\\WINDOWS\\SYSTEM");
  state.SystemFolder32 = services.os.Is64BitWindows() ? StripTrailingBackslash(system.SystemWow64Directory()) : L"";
  state.TempFolder = Or(StripTrailingBackslash(system.TempFolder()), L"C:\\WINDOWS\\TEMP");
  state.FontsFolder = Or(Shell(machine, kCsidlFonts), L"C:\\WINDOWS\\Fonts");
  const std::wstring commonAppData = services.os.Version().major >= 6
                                         ? L"C:\\ProgramData"
                                         : L"C:\\Documents and Settings\\All Users\\Application Data";
  state.CommonAppDataFolder = Or(Shell(machine, kCsidlCommonAppData), commonAppData);
  state.WorkFolder = TrimBlanks(state.TempFolder).empty() ? state.SystemFolder : state.TempFolder;
}

void ResolveProgramFilesFolders(InstallerState& state, platform::Machine& machine, Services& services) {
  state.ProgramFilesFolder = Shell(machine, kCsidlProgramFiles);
  state.CommonFilesFolder = Shell(machine, kCsidlCommonFiles);
  if (state.INSTALLAS64BIT && services.os.Is64BitWindows()) {
    if (state.ProgramFilesFolder.find(L"86") != std::wstring::npos) Use64BitProgramFiles(state, machine, services);
  } else if (state.ProgramFilesFolder.empty()) {
    state.ProgramFilesFolder = ExistingFolderValue(
        machine, services, RegistryKey{RegistryRoot::LocalMachine, kCurrentVersionKey}, L"ProgramFilesDir");
  }
}

void ResolveAccessFolder(InstallerState& state, platform::Machine& machine, Services& services,
                         const std::wstring& checkerFolder) {
  state.AccessFolder = InstalledAccessFolder(machine, services);
  if (state.AccessFolder.empty()) state.AccessFolder = checkerFolder;
}

std::wstring FolderOfNumber(int csidl, const InstallerState& state, platform::Machine& machine, Services& services) {
  if (csidl == kCsidlProgramFiles && !state.ProgramFilesFolder.empty()) return state.ProgramFilesFolder;
  if (csidl == kCsidlCommonFiles && !state.CommonFilesFolder.empty()) return state.CommonFilesFolder;
  std::wstring folder = csidl >= 0 ? Shell(machine, csidl) : std::wstring();
  return folder.empty() ? FallbackFolder(csidl, state, machine, services) : folder;
}

}  // namespace tovak
