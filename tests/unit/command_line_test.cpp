#include "core/command_line.h"

#include <gtest/gtest.h>

namespace tovak {
namespace {

TEST(CommandLine, SourceFolderAndSwitches) {
  struct Case {
    const wchar_t* commandLine;
    const wchar_t* sourceFolder;
    const wchar_t* switchText;
    bool pathGiven;
  };
  const Case cases[] = {
      {L"\"C:\\Dl\\Setup.exe\"", L"C:\\Dl", L"", false},
      {L"\"C:\\Dl\\Setup.exe\"   /SILENT  ", L"C:\\Dl", L"/SILENT", false},
      {L"Setup /PASSIVE /NORESTART", L"C:\\Dl", L"/PASSIVE /NORESTART", false},  // started without ".exe"
      {L"C:\\Dl\\Setup.exe C:\\Pkg\\TOVAKSET.DAT /SILENT", L"C:\\Pkg", L"/SILENT", true},
      {L"\"C:\\Dl\\Setup.exe\" C:\\Pkg\\tovakset.dat", L"C:\\Pkg", L"", true},
      // A quoted path with blanks: the quotation marks belong to neither part.
      {L"\"C:\\Dl\\Setup.exe\" \"C:\\My Package\\Tovakset.dat\" /SILENT", L"C:\\My Package", L"/SILENT", true},
      // Switches before the path become part of the folder text.
      {L"\"C:\\Dl\\Setup.exe\" /SILENT C:\\Pkg\\Tovakset.dat", L"/SILENT C:\\Pkg", L"", true},
  };
  for (const auto& c : cases) {
    SetupCommandLine r = ParseCommandLine(c.commandLine, L"C:\\Dl", L"Setup");
    EXPECT_EQ(r.sourceFolder, c.sourceFolder) << "case " << (&c - cases);
    EXPECT_EQ(r.switchText, c.switchText) << "case " << (&c - cases);
    EXPECT_EQ(r.definitionPathGiven, c.pathGiven) << "case " << (&c - cases);
  }
  SetupCommandLine nul = ParseCommandLine(std::wstring(L"\"C:\\Dl\\Setup.exe\" /QUIET\0/PASSIVE", 36), L"C:\\Dl", L"Setup");
  EXPECT_EQ(nul.switchText, L"/QUIET");
}

TEST(CommandLine, SwitchesAndModes) {
  EXPECT_EQ(UiModeFromSwitches(L"/silent"), UiMode::Silent);
  EXPECT_EQ(UiModeFromSwitches(L"/VERYSILENT"), UiMode::Silent);
  EXPECT_EQ(UiModeFromSwitches(L"/PASSIVE /SILENT"), UiMode::Silent);
  EXPECT_EQ(UiModeFromSwitches(L"/quiet"), UiMode::Silent);
  EXPECT_EQ(UiModeFromSwitches(L"/PASSIVE"), UiMode::Passive);
  EXPECT_EQ(UiModeFromSwitches(L""), UiMode::Normal);
  EXPECT_TRUE(IsDiagMode(L"/diag"));
  EXPECT_FALSE(IsDiagMode(L"/DIAG /SILENT"));
  EXPECT_TRUE(HasSwitch(L"/DATDIAG2", L"/DATDIAG"));  // a switch holding another sets both
  EXPECT_TRUE(WantsHelp(L"/?"));
  EXPECT_TRUE(WantsHelp(L"/help"));
  EXPECT_FALSE(WantsHelp(L"/SILENT"));
}

TEST(CommandLine, FolderSwitch) {
  struct Case {
    const wchar_t* switches;
    const wchar_t* folder;
    bool given;
  };
  const Case cases[] = {
      {L"/D=\"C:\\My Apps\\Demo\" /SILENT", L"C:\\My Apps\\Demo", true},
      {L"/SILENT /d=C:\\Apps\\Demo /NORESTART", L"C:\\Apps\\Demo", true},
      {L"/D= C:\\Apps\\Demo ", L"C:\\Apps\\Demo", true},
      {L"/D=\"C:\\Unclosed /SILENT", L"\"C:\\Unclosed", true},
      {L"/SILENT", L"", false},
  };
  for (const auto& c : cases) {
    bool given = false;
    EXPECT_EQ(FolderFromSwitches(c.switches, given), c.folder) << "case " << (&c - cases);
    EXPECT_EQ(given, c.given) << "case " << (&c - cases);
  }
}

TEST(CommandLine, HelpAndHotKeyTexts) {
  std::wstring help = CommandLineHelpText();
  EXPECT_NE(help.find(L"\r\n\r\nCommand-line switches:\r\n\r\n/PASSIVE - Perform passive install"), std::wstring::npos);
  EXPECT_NE(help.find(L"/D=\"some path\" - For non-patch installs"), std::wstring::npos);
  EXPECT_EQ(help.substr(help.rfind(L"\r\n") + 2), L"/DIAG - Create and show a diagnostic log");
  WindowsVersion v;
  v.major = 10;
  EXPECT_TRUE(RestorePointHotKeyFor(v).forceRestorePoint);
  EXPECT_NE(RestorePointHotKeyFor(v).message.find(L"Windows 8 and greater"), std::wstring::npos);
  v.major = 5, v.minor = 0;  // Windows 2000
  EXPECT_FALSE(RestorePointHotKeyFor(v).forceRestorePoint);
  v.minor = 1;
  EXPECT_EQ(RestorePointHotKeyFor(v).message, L"An attempt will be made to create a System Restore point prior to install.");
  v.major = 6, v.minor = 1, v.servicePackMajor = 0;
  EXPECT_TRUE(NeedsCompatibilityAssistantValue(v));
  v.servicePackMajor = 1;
  EXPECT_FALSE(NeedsCompatibilityAssistantValue(v));
}

}  // namespace
}  // namespace tovak
