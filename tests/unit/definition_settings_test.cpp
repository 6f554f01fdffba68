/*
 * Checks how a definition file's text becomes InstallerState. ReadBoth splits the text into lines,
 * lets FindSections mark each section's lines, then runs ReadSettings pass 0 and pass 1 against a
 * Windows 7 context. A bad file surfaces as a DefinitionProblem, whose message ReadBoth returns.
 * Each test compares that result with a message or an empty string, then checks the fields the
 * passes filled.
 */
#include "core/definition_settings.h"
#include "support/test_helpers.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tovak {
namespace {

using testing::Lines;


// The OS-list check answers true only for "7", so an IFCONDITION OS-7 block is read and an OS-XP
// block is skipped, as the custom prerequisite test expects.
const SettingsContext kWindows7{[](const std::wstring& list) { return list == L"7"; }, 6, 1, {}};

// Reads both passes as Setup does; the problem of a bad file, if any.
std::wstring ReadBoth(const std::wstring& text, InstallerState& state, std::vector<std::wstring>* warnings = nullptr) {
  std::vector<std::wstring> lines = Lines(text);
  try {
    FindSections(state, lines);
    // Pass 1 runs on the state pass 0 left; pass 0's warnings are dropped and only pass 1's are
    // handed back.
    ReadSettings(0, state, lines, kWindows7);
    std::vector<std::wstring> w = ReadSettings(1, state, lines, kWindows7);
    if (warnings) *warnings = w;
  } catch (const DefinitionProblem& p) {
    EXPECT_EQ(p.exitCode(), 2);
    return p.message();
  }
  return L"";
}

// The smallest text that reads without a problem: a NAME inside PROGRAMINFO plus an empty INSTALL
// section.
const wchar_t kMinimal[] = L"<PROGRAMINFO>\nNAME:Demo\n</PROGRAMINFO>\n<INSTALL>\n</INSTALL>\n";

TEST(DefinitionSettings, BadFilesEndWithTheirMessage) {
  struct Case {
    std::wstring text;
    std::wstring message;
  };
  const std::wstring install = L"<INSTALL>\n</INSTALL>\n";
  // Ends on an open PREREQUISITES tag so each case appends its setting lines and the closing tag.
  const std::wstring pre = L"<PROGRAMINFO>\nNAME:Demo\n</PROGRAMINFO>\n" + install + L"<PREREQUISITES>\n";
  const Case cases[] = {
      {L"<PROGRAMINFO>\nNAME:Demo\n</PROGRAMINFO>\n", kMissingSectionsMessage},
      {L"<PROGRAMINFO>\nNAME:Demo\n" + install, kMissingSectionsMessage},
      {L"", kMissingSectionsMessage},
      {L"<PROGRAMINFO>\nVERSION:1\n</PROGRAMINFO>\n" + install, kMissingNameMessage},
      {L"<PROGRAMINFO>\nMY NAME:Demo\n</PROGRAMINFO>\n" + install, kMissingNameMessage},  // NAME must begin the line
      {pre + L"HD:100\n</PREREQUISITES>\n",
       L"HD: setting must specify B,K,M, or G (for bytes, kilobytes, megabytes, gigabytes) after number"},
      {pre + L"RAM:2\n</PREREQUISITES>\n",
       L"RAM: setting must specify B,K,M, or G (for bytes, kilobytes, megabytes, gigabytes) after number"},
      {pre + L"CPU:2K\n</PREREQUISITES>\n", L"CPU: setting must specify M or G (for megahertz or gigahertz) after number"},
      {pre + L"VIDEORES:800*600\n</PREREQUISITES>\n", L"VIDEORES: setting must be in format like 800x600, etc."},
      {pre + L"IEVERSION:6\n</PREREQUISITES>\n",
       L"IEVERSION is no longer supported in Tovak Setup. Its functionality is implemented elsewhere. Please read the "
       L"Version Changes section of Tovak Setup Help for v6.0."},
      {pre + L"ADMINBYNONADMINBACKUP:1\nHD:1G\n</PREREQUISITES>\n",
       L"Tovakset.dat error: The ADMINBYNONADMINBACKUP setting can only be a 0, 2, or 3. See help for further info."},
      {pre + L"CUSTOMPREREQUISITE: x\n" + [] {
         // A hundred REQUIRES lines put the closing /CUSTOMPREREQUISITE far below its opening
         // line; though that closing line is present, the expected result is the missing-closing
         // message.
         std::wstring filler;
         for (int i = 0; i < 100; ++i) filler += L"REQUIRES: a\n";
         return filler;
       }() + L"/CUSTOMPREREQUISITE\n</PREREQUISITES>\n",
       L"TOVAKSET.DAT ERROR: You are missing a closing /CUSTOMPREREQUISITE line in the <PREREQUISITES> section."},
  };
  for (const auto& c : cases) {
    InstallerState state;
    EXPECT_EQ(ReadBoth(c.text, state), c.message) << "case " << (&c - cases);
  }
}

TEST(DefinitionSettings, ProgramInfo) {
  InstallerState s;
  // Set before reading; the /SILENT in it is what makes uiMode Silent below.
  s.SwitchText = L"/SILENT /UO";
  ASSERT_EQ(ReadBoth(L"<PROGRAMINFO>\n"
                     L"NAME: My App! 2.0 \n"
                     L"VERSION: 2.0\n"
                     L"Any words before TYPE:APPWITHUPGRADE\n"  // the key counts anywhere in the line
                     L"UPGRADEFOLDERMODE:7\n"
                     L"INSTALLAS64BIT:1\nPROCESSREGISTRYAS64BIT:0\n"
                     L"UPGRADETHIS: Old App <RUN> \\run.exe /x\n"
                     L"PATCHTHIS: Other\n"
                     L"INITIALFOLDER: \\Vendor\\App\n"
                     L"</PROGRAMINFO>\n<INSTALL>\n</INSTALL>\n",
                     s),
            L"");
  EXPECT_EQ(s.NAME, L"My App! 2.0");
  EXPECT_EQ(s.VERSION, L" 2.0");  // trimmed, then one blank in front so that NAME + VERSION reads well
  EXPECT_EQ(s.TYPE, ProgramType::UpgradeOnly);
  EXPECT_EQ(s.UPGRADEFOLDERMODE, 1);
  EXPECT_TRUE(s.INSTALLAS64BIT);
  EXPECT_FALSE(s.PROCESSREGISTRYAS64BIT);
  // UPGRADETHIS and PATCHTHIS each add a target; the <RUN> part is split off, trimmed and loses
  // its leading backslash.
  ASSERT_EQ(s.UpgradeTargets.size(), 2u);
  EXPECT_EQ(s.UpgradeTargets[0].name, L"Old App");
  EXPECT_EQ(s.UpgradeTargets[0].programToRun, L"run.exe /x");
  EXPECT_EQ(s.UpgradeTargets[1].name, L"Other");
  // ProgramId keeps only the letters and digits of NAME, so "My App! 2.0" gives "MyApp20", and the
  // uninstaller name wraps it as Uninstall-MyApp20.exe.
  EXPECT_EQ(s.ProgramId, L"MyApp20");
  EXPECT_EQ(s.UninstallerName, L"Uninstall-MyApp20.exe");
  EXPECT_EQ(s.uiMode, UiMode::Silent);
  EXPECT_EQ(s.INITIALFOLDER, L"\\Vendor\\App");
}

TEST(DefinitionSettings, PatchFormatAndMissingUninstaller) {
  InstallerState s;
  // With TYPE:patch and PATCH5XFORMATFLAG:1, the trimmed VERSION text becomes NAME and VERSION
  // ends up empty.
  EXPECT_EQ(ReadBoth(L"<PROGRAMINFO>\nNAME:x\nVERSION: Real Name \nTYPE:patch\nPATCH5XFORMATFLAG:1\n</PROGRAMINFO>\n"
                     L"<INSTALL>\n</INSTALL>\n",
                     s),
            L"");
  EXPECT_EQ(s.NAME, L"Real Name");
  EXPECT_EQ(s.VERSION, L"");
  std::vector<std::wstring> warnings;
  InstallerState t;
  // UNINSTALLSUPPORT:0 is expected to give exactly one warning from pass 1 and no uninstaller
  // name.
  EXPECT_EQ(ReadBoth(L"<PROGRAMINFO>\nNAME:x\nUNINSTALLSUPPORT:0\n</PROGRAMINFO>\n<INSTALL>\n</INSTALL>\n", t, &warnings), L"");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind(L"WARNING: No uninstall program", 0), 0u);
  EXPECT_EQ(t.UninstallerName, L"");
}

TEST(DefinitionSettings, SectionsLastTagWinsAndCommentsCount) {
  InstallerState s;
  std::vector<std::wstring> lines = Lines(L"<PROGRAMINFO>\nNAME:a\n</PROGRAMINFO>\n<INSTALL>\nx\n# the <INSTALL> part\n</INSTALL>\n");
  FindSections(s, lines);
  EXPECT_EQ(s.Install.start, 6);
  EXPECT_EQ(s.Install.end, 7);
  EXPECT_EQ(s.Links.start, 0);
}

TEST(DefinitionSettings, PrerequisitesAndCustomBlocks) {
  InstallerState s;
  ASSERT_EQ(ReadBoth(std::wstring(kMinimal) +
                         L"<PREREQUISITES>\nHD: 200m\nVIDEORES: 1024 x 768\nNOINSTALLOS: XP,7SP1\nCPUCOUNT:2.5\n"
                         L"CUSTOMPREREQUISITE: Runtime\n"
                         L"REQUIRES: vcredist\nFILE: <SYSTEMFOLDER>\\msvcr.dll\n"
                         L"REGISTRY: HKLM\\Software\\Rt<VALUE>Version<TYPE>DWORD<IF>>=5\n"
                         L"IFCONDITION: OS-XP\nRUNFILE: xp-only.exe\n/IFCONDITION\n"
                         L"IFCONDITION: OS-7\nWEBPAGE: http://example.invalid/rt\n/IFCONDITION\n"
                         L"/CUSTOMPREREQUISITE\nRAM: 1G\n</PREREQUISITES>\n",
                     s),
            L"");
  EXPECT_EQ(s.HD, L"200M");
  EXPECT_EQ(s.RAM, L"1G");  // reading goes on after the block
  EXPECT_EQ(s.VIDEORESWIDTH, 1024);
  EXPECT_EQ(s.VIDEORESHEIGHT, 768);
  EXPECT_EQ(s.CPUCOUNT, 2);  // halves round to even
  EXPECT_EQ(s.NOINSTALLOS, L"XP,7SP1");
  ASSERT_EQ(s.CustomPrerequisites.size(), 1u);
  const CustomPrerequisite& p = s.CustomPrerequisites[0];
  EXPECT_EQ(p.requires_, std::vector<std::wstring>{L"vcredist"});
  ASSERT_EQ(p.registry.size(), 1u);
  // The key keeps the blank that followed REGISTRY:, while the parts after <VALUE>, <TYPE> and
  // <IF> come out as written.
  EXPECT_EQ(p.registry[0].key, L" HKLM\\Software\\Rt");
  EXPECT_EQ(p.registry[0].valueName, L"Version");
  EXPECT_EQ(p.registry[0].type, L"DWORD");
  EXPECT_EQ(p.registry[0].condition, L">=5");
  EXPECT_EQ(p.runFile, L"");  // inside a false condition
  EXPECT_EQ(p.webPage, L"http://example.invalid/rt");
  EXPECT_EQ(p.sysFolderMode, 1);
}

TEST(DefinitionSettings, GuiMessagesAndSmallSections) {
  InstallerState s;
  // WIZARDLEFTIMAGE is joined to this folder and upper-cased, giving C:\Pkg\LEFT.BMP.
  s.SourceFolder = L"C:\\Pkg";
  ASSERT_EQ(ReadBoth(std::wstring(kMinimal) +
                         L"<GUI>\nGUITYPE: wizard5\nUSELANGUAGE: French\nWIZARDLEFTIMAGE: left.bmp\nDESKTOPCHECKVALUE:0\n"
                         L"MSGONSTARTUP: Hello\n  world  \n/ENDMSGONSTARTUP\nMSGONSUCCESSEND: Done\n</GUI>\n"
                         L"<DISCLAIMER>\nDISCLAIMERTYPE: 2\nFRENCH<USE>fr.txt\nRead this.\n</DISCLAIMER>\n"
                         L"<RUNPROGRAMS>\n\\setup2.exe /q <NOWAIT>\n\\\\server\\x.exe <NARUNASNA>\n\n</RUNPROGRAMS>\n"
                         L"<UNINSTALLRUNPROGRAMS>\n  cleanup.exe  \n</UNINSTALLRUNPROGRAMS>\n"
                         L"<PUBLISHERINFO>\nPUBLISHER: My Company\nSUPPORTURL: http://support.yourcompany.example/\n"
                         L"PUBLISHERURL: https://tovak.example\n</PUBLISHERINFO>\n",
                     s),
            L"");
  // A GUITYPE of wizard5 is stored as WIZARD3, with the requested look kept in WizardLook.
  EXPECT_EQ(s.GUITYPE, L"WIZARD3");
  EXPECT_EQ(s.WizardLook, L"WIZARD5");
  // French is language 2, the same index DisclaimerFiles uses for the FRENCH<USE> line.
  EXPECT_EQ(s.USELANGUAGE, 2);
  EXPECT_EQ(s.WIZARDLEFTIMAGE, L"C:\\Pkg\\LEFT.BMP");
  EXPECT_FALSE(s.DESKTOPCHECKVALUE);
  // Block lines up to /ENDMSGONSTARTUP are trimmed and joined with CR LF.
  EXPECT_EQ(s.MSGONSTARTUP, L"Hello\r\nworld");
  EXPECT_EQ(s.MSGONSUCCESSEND, L" Done");  // no block: the GUI value as read
  EXPECT_EQ(s.DisclaimerType, 2);
  EXPECT_EQ(s.DisclaimerFiles[2], L"fr.txt");
  // Only lines that are neither DISCLAIMERTYPE nor a <USE> line become text, each ending in CR LF.
  EXPECT_EQ(s.DisclaimerText, L"Read this.\r\n");
  // The empty line yields no item; the first item loses its leading backslash and <NOWAIT> clears
  // wait, while the UNC path keeps both backslashes.
  ASSERT_EQ(s.RunProgramItems.size(), 2u);
  EXPECT_EQ(s.RunProgramItems[0].command, L"setup2.exe /q");
  EXPECT_FALSE(s.RunProgramItems[0].wait);
  EXPECT_EQ(s.RunProgramItems[1].command, L"\\\\server\\x.exe");
  EXPECT_TRUE(s.RunProgramItems[1].runAsNonAdmin);
  EXPECT_EQ(s.UninstallRunLines, std::vector<std::wstring>{L"cleanup.exe"});
  // PUBLISHER and SUPPORTURL with these values are expected to read as empty, while PUBLISHERURL
  // is kept.
  EXPECT_EQ(s.PUBLISHER, L"");
  EXPECT_EQ(s.SUPPORTURL, L"");
  EXPECT_EQ(s.PUBLISHERURL, L"https://tovak.example");

  InstallerState autoGui;
  ASSERT_EQ(ReadBoth(kMinimal, autoGui), L"");
  // With no GUI section the type is still WIZARD3 and the look follows the context's Windows
  // version.
  EXPECT_EQ(autoGui.GUITYPE, L"WIZARD3");
  EXPECT_EQ(autoGui.WizardLook, L"WIZARD4");  // Windows 7: major 6, minor 1
}

}  // namespace
}  // namespace tovak
