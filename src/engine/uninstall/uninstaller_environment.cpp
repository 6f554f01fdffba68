/*
 * Works out the machine's folders, the native Program Files folder for a 64-bit install, and the
 * window language. Each folder is tried first from the shell by its special-folder id, then from
 * Windows' own call, then from a fixed path, and is stripped of its trailing backslash. Language
 * comes from the system language id, or else from the registry locale, passed with the definition
 * facts to UninstallerLanguageBase.
 */
#include "engine/uninstall/uninstaller_environment.h"

#include "core/paths.h"
#include "core/text_case.h"
#include "core/text_helpers.h"
#include "core/uninstaller_text.h"

namespace tovak {
namespace {

// Shell special-folder ids passed to SpecialFolder.
constexpr int kCsidlFonts = 0x14, kCsidlLocalAppData = 0x1C, kCsidlCommonAppData = 0x23, kCsidlWindows = 0x24,
              kCsidlSystem = 0x25, kCsidlProgramFiles = 0x26;

// An empty value counts as missing, so Or(Or(a, b), c) gives the first non-empty of the three.
std::wstring Or(const std::wstring& value, const std::wstring& fallback) { return value.empty() ? fallback : value; }

std::wstring Shell(platform::Machine& machine, int csidl) {
  return StripTrailingBackslash(machine.system.SpecialFolder(csidl));
}

// The user's locale as a language id: the default user's, overridden by the
// current user's resource locale when that can be read.
int LocaleLangId(platform::Registry& registry) {
  int id = 0;
  const platform::RegistryKey keys[] = {
      {platform::RegistryRoot::Users, L".DEFAULT\\Control Panel\\International", platform::RegistryView::Default},
      {platform::RegistryRoot::CurrentUser, L"Control Panel\\Desktop", platform::RegistryView::Default}};
  const wchar_t* const names[] = {L"Locale", L"ResourceLocale"};
  // Both values are tried in order, and a later successful read replaces the earlier one. If
  // neither reads, the id stays 0.
  for (int i = 0; i < 2; ++i) {
    RegistryValue value;
    std::wstring text;
    if (registry.QueryValue(keys[i], names[i], value) == platform::kOk && ReadRegistryText(value, text))
      id = LocaleValueToLangId(text);
  }
  return id;
}

}  // namespace

UninstallerFolders SetUpUninstallerFolders(platform::Machine& machine, Services& services) {
  platform::System& system = machine.system;
  UninstallerFolders f;
  // Example: the shell gives nothing and WindowsDirectory gives "D:\WIN\", so the result is
  // "D:\WIN".
  f.Windows = Or(Or(Shell(machine, kCsidlWindows), StripTrailingBackslash(system.WindowsDirectory())), L"C:\\WINDOWS");
  f.System =
      Or(Or(Shell(machine, kCsidlSystem), StripTrailingBackslash(system.SystemDirectory())), L"C:\\WINDOWS\\SYSTEM");
  f.Fonts = Or(Shell(machine, kCsidlFonts), L"C:\\WINDOWS\\Fonts");
  const bool vista = services.os.Version().major >= 6;
  f.CommonAppData = Or(Shell(machine, kCsidlCommonAppData),
                       vista ? L"C:\\ProgramData" : L"C:\\Documents and Settings\\All Users\\Application Data");
  // LocalAppData and ProgramFiles have no fallback and stay empty when the shell gives none.
  f.LocalAppData = Shell(machine, kCsidlLocalAppData);
  f.Temp = Or(StripTrailingBackslash(system.TempFolder()), L"C:\\WINDOWS\\TEMP");
  f.ProgramFiles = Shell(machine, kCsidlProgramFiles);
  // System32 is set only on 64-bit Windows and is otherwise left as constructed.
  if (services.os.Is64BitWindows()) f.System32 = StripTrailingBackslash(services.os.SystemFolder32());
  return f;
}

std::wstring ProgramFilesOfInstall(platform::Machine& machine, Services& services, const std::wstring& programFiles,
                                   int mode64Bit) {
  // Example: "C:\Program Files (x86)" with 64BITMODE 1 contains "86" and goes on to the 64-bit
  // view. A folder without "86", or any other mode, comes back unchanged.
  if ((mode64Bit != 1 && mode64Bit != 2) || programFiles.find(L"86") == std::wstring::npos) return programFiles;
  RegistryValue value;
  std::wstring native;
  const platform::RegistryKey key{platform::RegistryRoot::LocalMachine, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                  platform::RegistryView::Bits64};
  if (machine.registry.QueryValue(key, L"ProgramFilesDir", value) == platform::kOk &&
      ReadRegistryText(value, native) && !native.empty())
    return StripTrailingBackslash(native);
  // Example: "C:\Program Files (x86)" becomes "C:\Program Files" when that folder exists;
  // otherwise the given folder comes back.
  std::size_t x86 = ToUpper(programFiles).find(L"(X86)");
  if (x86 != std::wstring::npos) {
    std::wstring before = StripTrailingBackslash(TrimBlanks(programFiles.substr(0, x86)));
    if (services.files.FolderExists(before)) return before;
  }
  return programFiles;
}

int ChooseUninstallerLanguage(platform::Machine& machine, const UninstallDefinitionFacts& facts) {
  // 0 means the environment gave no language, so the registry locale is read instead.
  int langId = machine.environment.SystemLanguageId();
  if (langId == 0) langId = LocaleLangId(machine.registry);
  return UninstallerLanguageBase(facts.UNINSTDIAG, facts.LANGUAGE, langId);
}

}  // namespace tovak
