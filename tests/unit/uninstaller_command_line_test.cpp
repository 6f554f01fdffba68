/*
 * Tests how the uninstaller reads its command line. ParseUninstallerSwitches finds the definition
 * file path and sets an UninstallerSwitches flag for each switch it sees. ArgumentsOfProgram
 * strips the program's own name off a full command line, and UninstallerHelpText builds the switch
 * help text. The path is what remains after cutting at switches in a fixed order, while the flags
 * are found anywhere in the line, independently of the cut.
 */
#include "core/uninstaller_command_line.h"

#include <gtest/gtest.h>

#include "core/command_line.h"

namespace tovak {
namespace {

// One command line together with the definition path and auto-mode flag it must parse to.
struct LineCase {
  const wchar_t* line;
  const wchar_t* path;
  bool automatic;
};

TEST(UninstallerCommandLine, DefinitionPathIsTheTextBeforeTheFirstSwitchOfItsRank) {
  // The path is the trimmed text before the cut. /SILENT, /VERYSILENT, /QUIET and /AUTO set
  // AutoUninstallMode in any case; /LOG, /NR, /PP, /? and /HELP do not. In the '/LOG /NR' line the
  // cut falls at /NR and /LOG stays in the path.
  const LineCase cases[] = {
      {L"C:\\Apps\\Demo\\Tovakun.dat", L"C:\\Apps\\Demo\\Tovakun.dat", false},
      {L"  C:\\Apps\\Demo\\Tovakun.dat  ", L"C:\\Apps\\Demo\\Tovakun.dat", false},
      {L"C:\\Apps\\Demo\\Tovakun.dat /AUTO", L"C:\\Apps\\Demo\\Tovakun.dat", true},
      {L"C:\\Apps\\Demo\\Tovakun.dat /silent", L"C:\\Apps\\Demo\\Tovakun.dat", true},
      {L"C:\\Apps\\Demo\\Tovakun.dat /VerySilent /NR", L"C:\\Apps\\Demo\\Tovakun.dat", true},
      {L"C:\\Apps\\Demo\\Tovakun.dat /QUIET", L"C:\\Apps\\Demo\\Tovakun.dat", true},
      // The auto switches are cut first: a switch before them stays in the path.
      {L"C:\\Apps\\Demo\\Tovakun.dat /NR /AUTO", L"C:\\Apps\\Demo\\Tovakun.dat /NR", true},
      // Among the auto switches, /AUTO is looked for first wherever it stands.
      {L"C:\\x\\Tovakun.dat /QUIET /AUTO", L"C:\\x\\Tovakun.dat /QUIET", true},
      {L"C:\\x\\Tovakun.dat /LOG /NR", L"C:\\x\\Tovakun.dat /LOG", false},
      {L"C:\\x\\Tovakun.dat /PP", L"C:\\x\\Tovakun.dat", false},
      {L"C:\\x\\Tovakun.dat /?", L"C:\\x\\Tovakun.dat", false},
      {L"C:\\x\\Tovakun.dat /help", L"C:\\x\\Tovakun.dat", false},
      // /NS and /RUNFROMUN end no path.
      {L"C:\\x\\Tovakun.dat /NS", L"C:\\x\\Tovakun.dat /NS", false},
      {L"C:\\x\\Tovakun.dat /RUNFROMUN /PP", L"C:\\x\\Tovakun.dat /RUNFROMUN", false},
      {L"/AUTO", L"", true},
      {L"", L"", false},
  };
  for (const LineCase& c : cases) {
    UninstallerSwitches s = ParseUninstallerSwitches(c.line);
    EXPECT_EQ(s.UninstallSettingsFile, c.path) << c.line;
    EXPECT_EQ(s.AutoUninstallMode, c.automatic) << c.line;
  }
}

TEST(UninstallerCommandLine, SwitchFlagsAreFoundAnywhereInAnyCase) {
  // Lower-case switches in one line set each matching flag, and /ns sets NOSYSRESTMODE even though
  // it never ends the path.
  UninstallerSwitches s = ParseUninstallerSwitches(L"C:\\x\\Tovakun.dat /auto /ns /pr /rb1 /rb2 /nr /log /pp");
  EXPECT_TRUE(s.NOSYSRESTMODE && s.PROMPTREMAINING && s.AUTOFORCEREBOOTONE && s.AUTOFORCEREBOOTTWO);
  EXPECT_TRUE(s.NOREGISTRYPROCESS && s.ProcessLog && s.TempCopy);
  EXPECT_FALSE(s.Help || s.GetSetAcl || s.InUseMode || s.RunFromUninstall);

  UninstallerSwitches none = ParseUninstallerSwitches(L"C:\\x\\Tovakun.dat");
  EXPECT_FALSE(none.NOSYSRESTMODE || none.NOREGISTRYPROCESS || none.TempCopy || none.AutoUninstallMode);
}

TEST(UninstallerCommandLine, TempCopyNeedsTheBlankBeforeItsSwitch) {
  // Only ' /PP', with a blank in front, sets TempCopy; /PP at the start of the line or glued to
  // the path does not count.
  EXPECT_TRUE(ParseUninstallerSwitches(L"C:\\x\\Tovakun.dat /PP").TempCopy);
  EXPECT_FALSE(ParseUninstallerSwitches(L"/PP").TempCopy);
  EXPECT_FALSE(ParseUninstallerSwitches(L"C:\\x\\Tovakun.dat/PP").TempCopy);
}

TEST(UninstallerCommandLine, InUseModeTakesTheRestOfTheLineAsItsFolder) {
  // /WTSn sets HelperTask to n, and everything after /PROCREG: to the end of the line, trimmed and
  // blanks included, is the folder.
  UninstallerSwitches fromSetup =
      ParseUninstallerSwitches(L"/WTS1 /PROCREG:C:\\ProgramData\\Tovak Setup Installer Platform\\InUseProcessing\\1 ");
  EXPECT_TRUE(fromSetup.InUseMode);
  EXPECT_EQ(fromSetup.InUseFolder, L"C:\\ProgramData\\Tovak Setup Installer Platform\\InUseProcessing\\1");
  EXPECT_EQ(fromSetup.HelperTask, 1);
  EXPECT_FALSE(fromSetup.InUseFromUninstall);

  // /PROCUN marks the in-use run as started from an uninstall; these switches are matched in lower
  // case too.
  UninstallerSwitches fromUninstall = ParseUninstallerSwitches(L"/wts2 /procun /procreg:D:\\p\\2");
  EXPECT_EQ(fromUninstall.InUseFolder, L"D:\\p\\2");
  EXPECT_EQ(fromUninstall.HelperTask, 2);
  EXPECT_TRUE(fromUninstall.InUseFromUninstall);

  // An empty /PROCREG: value gives an empty folder rather than a failure.
  EXPECT_EQ(ParseUninstallerSwitches(L"/PROCREG:").InUseFolder, L"");
  EXPECT_TRUE(ParseUninstallerSwitches(L"/GETSETACL").GetSetAcl);
}

TEST(UninstallerCommandLine, BareProgramNameGetsItsExtensionBeforeTheSplit) {
  // A program name without extension is matched as name.exe in any case and may be quoted with a
  // full path; the arguments after it come back as they stand, including unquoted blanks.
  EXPECT_EQ(ArgumentsOfProgram(L"Uninstall-Demo C:\\x\\Tovakun.dat /AUTO", L"Uninstall-Demo"),
            L"C:\\x\\Tovakun.dat /AUTO");
  EXPECT_EQ(ArgumentsOfProgram(L"uninstall-demo.exe C:\\x\\Tovakun.dat", L"Uninstall-Demo"), L"C:\\x\\Tovakun.dat");
  EXPECT_EQ(ArgumentsOfProgram(L"\"C:\\Program Files\\Demo\\Uninstall-Demo.exe\" C:\\Program Files\\Demo\\Tovakun.dat",
                               L"Uninstall-Demo"),
            L"C:\\Program Files\\Demo\\Tovakun.dat");
}

TEST(UninstallerCommandLine, HelpTextListsTheSwitchesLineByLine) {
  // Version parts 2 and 7 print as '2.7'. Sections are separated by CRLF pairs and each switch
  // takes one CRLF line, with nothing after the text of the last line.
  const std::wstring text = UninstallerHelpText(2, 7, L"Demo App");
  EXPECT_EQ(text.rfind(L"This uninstaller was created with Tovak Setup 2.7 (", 0), 0u) << text;
  EXPECT_NE(text.find(L") and is used to uninstall Demo App and any related updates.\r\n\r\nCommand-line switches:\r\n\r\n"
                      L"/SILENT, /QUIET, or /AUTO - "),
            std::wstring::npos);
  EXPECT_NE(text.find(L"\r\n/RB1 - Only allowed for silent/auto uninstalls - specifies to auto-reboot if a reboot is "
                      L"even potentially required\r\n/NR - Do not process any registry instructions"),
            std::wstring::npos);
  EXPECT_EQ(text.substr(text.size() - 4), L"ions");
}

}  // namespace
}  // namespace tovak
