// The folders Setup resolves and the folder macros, against the shell
// folders, registry and environment of the Wine prefix: every value names a
// folder that exists.
#include "engine/definition/macros.h"

#include <gtest/gtest.h>

#include "core/text_case.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_machine.h"

namespace tovak {
namespace {

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

class RealFolderMacros : public ::testing::Test {
 protected:
  RealFolderMacros() : files(real.machine) {
    files.SetLongPathMode(true);
    os.Detect();
    state.IsAdmin = true;
    ResolveSystemFolders(state, real.machine, services);
    ResolveProgramFilesFolders(state, real.machine, services);
  }

  platform::Win32Machine real;
  platform::Win32System& system = real.system;
  platform::Win32Registry& registry = real.registry;
  UnicodeFile files;
  OSInfoReboot os{system};
  Win64Redirection redirection{system};
  ProgramLauncher launcher{files, system, real.programStart, &real.processes};
  NoRunLog noLog;
  Services services{files, os, redirection, launcher, noLog};
  InstallerState state;
};

TEST_F(RealFolderMacros, TheResolvedFoldersExist) {
  const std::pair<const char*, std::wstring*> folders[] = {
      {"Windows", &state.WindowsFolder},         {"system", &state.SystemFolder},
      {"temp", &state.TempFolder},               {"fonts", &state.FontsFolder},
      {"common data", &state.CommonAppDataFolder}, {"work", &state.WorkFolder},
      {"program files", &state.ProgramFilesFolder}, {"common files", &state.CommonFilesFolder},
      {"32-bit system", &state.SystemFolder32}};
  for (const auto& [what, folder] : folders) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(files.FolderExists(*folder)) << Narrow(*folder);
    EXPECT_NE(folder->back(), L'\\');
  }
  wchar_t windows[MAX_PATH] = {}, systemFolder[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  GetSystemDirectoryW(systemFolder, MAX_PATH);
  EXPECT_TRUE(EqualsNoCase(state.WindowsFolder, windows)) << Narrow(state.WindowsFolder);
  EXPECT_TRUE(EqualsNoCase(state.SystemFolder, systemFolder)) << Narrow(state.SystemFolder);
  EXPECT_TRUE(EqualsNoCase(system.WindowsDirectory(), windows));
  EXPECT_TRUE(EqualsNoCase(system.SystemDirectory(), systemFolder));
}

TEST_F(RealFolderMacros, EveryFolderMacroNamesAnExistingFolder) {
  std::vector<std::wstring> lines = {
      L"<WINDOWSFOLDER>", L"<SYSTEMFOLDER>", L"<ROOTDRIVE>", L"<%TEMP%>", L"<&H%SystemRoot%>",
      L"<REGVAL:HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ProgramFilesDir>"};
  // The shell folders a package names: the user's and all users' desktop,
  // Start menu, programs and startup, documents, data, fonts, Windows, system
  // and program folders of both widths.
  const int kFolderNumbers[] = {0x00, 0x02, 0x05, 0x07, 0x0B, 0x14, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1C,
                                0x23, 0x24, 0x25, 0x26, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2E};
  for (int number : kFolderNumbers) {
    wchar_t macro[16];
    swprintf(macro, 16, L"<&H%X>", number);
    lines.push_back(macro);
  }
  const std::vector<std::wstring> macros = lines;
  DefinitionLines definition;
  definition.lines = lines;
  ExpandMacros(state, real.machine, services, definition, 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::wstring& folder = definition.lines[i];
    SCOPED_TRACE(Narrow(macros[i]) + " gave " + Narrow(folder));
    EXPECT_EQ(folder.find(L'<'), std::wstring::npos);
    EXPECT_TRUE(files.FolderExists(folder));
  }
}

TEST_F(RealFolderMacros, TheDateIsToday) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  platform::LocalTime local = real.environment.LocalNow();
  EXPECT_EQ(local.year, now.wYear);
  EXPECT_EQ(local.month, now.wMonth);
  EXPECT_GE(local.day, 1);
  EXPECT_LE(local.hour, 23);
  DefinitionLines definition;
  definition.lines = {L"<FUNCTION:DATESTD>"};
  ExpandMacros(state, real.machine, services, definition, 0);
  EXPECT_EQ(definition.lines[0].substr(0, 5), std::to_wstring(now.wYear) + L"-");
  EXPECT_EQ(definition.lines[0].size(), 10u);
}

}  // namespace
}  // namespace tovak
