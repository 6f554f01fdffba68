/*
 * Checks the captions of the install wizard: window and screen titles built from the name and
 * version, upgrade instructions, the Russian finish title, and the shortening of the install
 * folder label. English cases compare against literal text, while French and Russian cases compare
 * against the LanguageText entries the captions are built from. MakeSureLocLabelFits is checked
 * both whole and one pass at a time through MakeSureLocLabelFitsOnce.
 */
#include "core/wizard_texts.h"

#include <gtest/gtest.h>

#include "core/language_text.h"
#include "core/wizard_folder_label.h"

namespace tovak {
namespace {

constexpr int kFrench = 200, kPortuguese = 700, kJapanese = 800, kRussian = 1200;

// Sets only the language, name and version. The version carries its leading blank, so the two join
// as "MyApp 1.0".
InstallerState Program(int language, const wchar_t* name = L"MyApp", const wchar_t* version = L" 1.0") {
  InstallerState s;
  s.Language = language;
  s.NAME = name;
  s.VERSION = version;
  return s;
}

TEST(WizardCaptions, EnglishUsesItsOwnLiterals) {
  WizardCaptions c = WizardCaptionsFor(Program(kLanguageEnglish), WizardStyle::Wizard1);
  EXPECT_EQ(c.window, L"MyApp 1.0 Install");
  EXPECT_EQ(c.mainTitle, L"Welcome to the install wizard for MyApp 1.0");
  EXPECT_EQ(c.mainInstructions, L"The wizard will install MyApp 1.0 on your computer in the following folder:");
  EXPECT_EQ(c.moreInstructions, L"When you are ready to install, click the arrow below");
  EXPECT_EQ(c.changeLink, L"Change");
  EXPECT_EQ(c.programs, L"Put in Programs folder");
  EXPECT_EQ(c.allUsers, L"Install this program for all users on this computer");
  EXPECT_EQ(c.reboot, L"Do not restart now - I will restart later");
  EXPECT_FALSE(c.changeHidden);
  EXPECT_FALSE(c.folderLabel.has_value());
  EXPECT_FALSE(c.mainTitleAt12Points);

  // Wizard3 changes only the closing instruction, which then names the Next button. Language 0
  // gets the English captions.
  EXPECT_EQ(WizardCaptionsFor(Program(kLanguageEnglish), WizardStyle::Wizard3).moreInstructions,
            L"When you are ready to install, click the 'Next' button.");
  EXPECT_EQ(WizardCaptionsFor(Program(0), WizardStyle::Wizard1).window, L"MyApp 1.0 Install");
}

TEST(WizardCaptions, OtherLanguagesUseTheirTexts) {
  WizardCaptions french = WizardCaptionsFor(Program(kFrench), WizardStyle::Wizard3);
  EXPECT_EQ(french.window, L"MyApp 1.0 " + LanguageText(kFrench, 2));
  EXPECT_EQ(french.mainTitle, L"MyApp " + LanguageText(kFrench, 3));
  EXPECT_EQ(french.mainInstructions, LanguageText(kFrench, 42));
  EXPECT_EQ(french.moreInstructions, LanguageText(kFrench, 43));
  EXPECT_EQ(french.agree, LanguageText(kFrench, 45));

  // Russian puts its text before the program name in the main title, while the window caption
  // keeps the name first.
  WizardCaptions russian = WizardCaptionsFor(Program(kRussian), WizardStyle::Wizard3);
  EXPECT_EQ(russian.mainTitle, LanguageText(kRussian, 3) + L" MyApp");
  EXPECT_EQ(russian.window, L"MyApp 1.0 " + LanguageText(kRussian, 2));
}

// The 12-point title starts at 31 characters of name plus version, and only for languages up to
// Portuguese (700). Japanese and Russian keep the normal title with the same long name.
TEST(WizardCaptions, LongNamesTakeASmallerTitleUpToPortuguese) {
  struct Case {
    int language;
    const wchar_t* name;
    const wchar_t* version;
    bool smaller;
  };
  const Case cases[] = {
      {kLanguageEnglish, L"Example Application Suites", L" 1.0", false},  // 30 characters with the version
      {kLanguageEnglish, L"Example Application Suites", L" 1.00", true},  // 31
      {kPortuguese, L"Example Application Suite Pro", L" 1.0", true},
      {kJapanese, L"Example Application Suite Pro", L" 1.0", false},
      {kRussian, L"Example Application Suite Pro", L" 1.0", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WizardCaptionsFor(Program(c.language, c.name, c.version), WizardStyle::Wizard3).mainTitleAt12Points,
              c.smaller)
        << c.language << " " << c.version;
}

// For a patch whose original type supports upgrades: mode 1 keeps Change, mode 2 hides it, and
// mode 3 hides it and also shows the old folder as the label, with instructions that say where the
// program was found.
TEST(WizardCaptions, UpgradeFolderModesChangeInstructionsChangeLinkAndFolder) {
  struct Case {
    long long mode;
    bool changeHidden;
    bool showsOldFolder;
    const wchar_t* instructions;
  };
  const Case cases[] = {
      {1, false, false, L"This wizard found Old App on your computer. It will be upgraded and located in:"},
      {2, true, false, L"This wizard found Old App on your computer. It will be upgraded and located in:"},
      {3, true, true, L"This wizard found Old App on your computer in the following folder. It will be upgraded."},
  };
  for (const Case& c : cases) {
    InstallerState s = Program(kLanguageEnglish);
    s.TYPE = ProgramType::Patch;
    s.OriginalType = ProgramType::ApplicationWithUpgradeSupport;
    s.UPGRADEFOLDERMODE = c.mode;
    s.OldName = L"Old App";
    s.OldVersionFolder = L"C:\\Program Files\\Old App";
    WizardCaptions captions = WizardCaptionsFor(s, WizardStyle::Wizard3);
    EXPECT_EQ(captions.mainInstructions, c.instructions) << c.mode;
    EXPECT_EQ(captions.changeHidden, c.changeHidden) << c.mode;
    EXPECT_EQ(captions.folderLabel.has_value(), c.showsOldFolder) << c.mode;
    EXPECT_EQ(captions.folderLabel.value_or(L""), c.showsOldFolder ? L"C:\\Program Files\\Old App" : L"") << c.mode;
  }

  InstallerState patch = Program(kLanguageEnglish);  // a real patch is no upgrade
  // With both types set to Patch, even mode 3 leaves Change shown and sets no folder label.
  patch.TYPE = patch.OriginalType = ProgramType::Patch;
  patch.UPGRADEFOLDERMODE = 3;
  WizardCaptions captions = WizardCaptionsFor(patch, WizardStyle::Wizard3);
  EXPECT_FALSE(captions.changeHidden);
  EXPECT_FALSE(captions.folderLabel.has_value());

  // Mode 3 joins entry 48, the name and a full stop before entry 50, while mode 1 joins entry 49
  // after the name with only a blank.
  EXPECT_EQ(UpgradeInstructions(kFrench, 3, L"Old App"),
            LanguageText(kFrench, 48) + L" Old App. " + LanguageText(kFrench, 50));
  EXPECT_EQ(UpgradeInstructions(kFrench, 1, L"Old App"),
            LanguageText(kFrench, 48) + L" Old App " + LanguageText(kFrench, 49));
}

// OpenProgramCaption in French is entry 32 alone, without the program name that the English
// literal contains.
TEST(WizardScreenTitles, InformationProgressAndOpenProgram) {
  EXPECT_EQ(InformationTitle(kLanguageEnglish, L"MyApp", L" 1.0"), L"MyApp 1.0 Information");
  EXPECT_EQ(ProgressTitle(kLanguageEnglish, L"MyApp"), L"Installing MyApp\r\nPlease wait...");
  EXPECT_EQ(OpenProgramCaption(kLanguageEnglish, L"MyApp"), L"Open the MyApp program when you click OK");
  EXPECT_EQ(OpenProgramCaption(kFrench, L"MyApp"), LanguageText(kFrench, 32));
}

// ComposeFinishTitle puts the name first unless the language is Russian and the text has "...",
// which the name then replaces. russianSplitMissing is set only for Russian text without "...",
// and French text keeps its "..." untouched.
TEST(WizardScreenTitles, FinishTitleAndTheRussianSplit) {
  FinishTitle english = FinishTitleFor(kLanguageEnglish, L"MyApp", L" 1.0");
  EXPECT_EQ(english.text, L"MyApp 1.0 has been successfully installed on your computer!");
  EXPECT_FALSE(english.russianSplitMissing);

  // The program's name takes the place of the "...", with the blank before it.
  FinishTitle russian = ComposeFinishTitle(kRussian, L"MyApp 1.0", L"Программа ... успешно установлена!");
  EXPECT_EQ(russian.text, L"Программа MyApp 1.0 успешно установлена!");
  EXPECT_FALSE(russian.russianSplitMissing);

  // Without "..." the title is composed as elsewhere, and the window is told.
  FinishTitle plain = ComposeFinishTitle(kRussian, L"MyApp 1.0", L"успешно установлена!");
  EXPECT_EQ(plain.text, L"MyApp 1.0 успешно установлена!");
  EXPECT_TRUE(plain.russianSplitMissing);

  // The Russian table's own text has the place for the name.
  FinishTitle table = FinishTitleFor(kRussian, L"MyApp", L" 1.0");
  EXPECT_FALSE(table.russianSplitMissing);
  // FinishTitleFor takes the Russian table entry, so the name appears between blanks and no "..."
  // is left.
  EXPECT_NE(table.text.find(L" MyApp 1.0 "), std::wstring::npos) << table.text;
  EXPECT_EQ(table.text.find(L"..."), std::wstring::npos) << table.text;

  FinishTitle french = ComposeFinishTitle(kFrench, L"MyApp 1.0", L"a ... b");
  EXPECT_EQ(french.text, L"MyApp 1.0 a ... b");
  EXPECT_FALSE(french.russianSplitMissing);
}

// The limit is 52 characters at scale 0, 56 at 2 and 48 at 3. The 70-character folder is 18 over,
// and "Example Company Name Incorporated" (33) becomes "Example Comp..." (15), leaving exactly 52.
// In the 53-character case the 24-character part loses 4 and gains the 3 dots. At scale 3 the
// 51-character folder is 3 over, and "Program Files" (13) becomes "Program..." (10). With only
// one-letter parts there is nothing to take, so the 58-character label comes back unchanged.
TEST(WizardFolderLabel, LongFoldersAreShortenedToTheLimit) {
  struct Case {
    const char* what;
    std::wstring folder;
    int scale;
    std::wstring label;
  };
  const Case cases[] = {
      // 18 over the limit of 52: taken from the first part longer than 30 alone.
      {"70 characters", L"C:\\Program Files\\Example Company Name Incorporated\\Example Application", 0,
       L"C:\\Program Files\\Example Comp...\\Example Application"},
      // 48 over: the long parts give up 26 and 16, the next one the rest.
      {"100 characters",
       L"C:\\Program Files\\Example Company Name Incorporated Worldwide\\Example Desktop Application Suite\\Tools", 0,
       L"C:\\Prog...\\Example Compan...\\Example Deskto...\\Tools"},
      // One long part: the second pass takes from it again.
      {"one long part", L"C:\\Example Very Long Folder Name Of A Company That Makes Desktop Software Tools For All\\x",
       0, L"C:\\Example Very Long Folder Name Of A Company T...\\x"},
      // One over: the label must not grow by its "...".
      {"one over", L"C:\\Program Files\\Example Company Name Inc\\Example App", 0,
       L"C:\\Program Files\\Example Company Name...\\Example App"},
      {"limit 56 at scale 2", L"C:\\Program Files\\Example Company Name Inc\\Example App", 2,
       L"C:\\Program Files\\Example Company Name Inc\\Example App"},
      {"limit 48 at scale 3", L"C:\\Program Files\\Example Company Name\\Example App12", 3,
       L"C:\\Program...\\Example Company Name\\Example App12"},
      {"no part long enough",
       L"C:\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l\\m\\n\\o\\p\\q\\r\\s\\t\\u\\v\\w\\x\\y\\z\\0\\1", 0,
       L"C:\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l\\m\\n\\o\\p\\q\\r\\s\\t\\u\\v\\w\\x\\y\\z\\0\\1"},
  };
  for (const Case& c : cases) {
    std::wstring label = MakeSureLocLabelFits(c.folder, kLanguageEnglish, c.scale);
    EXPECT_EQ(label, c.label) << c.what;
  }
}

// The 89-character folder is 37 over. One pass cuts its long part from 84 to 58 characters (63 in
// all, still 11 over), and a second pass cuts it to 47, giving exactly 52, which is what
// MakeSureLocLabelFits returns.
TEST(WizardFolderLabel, TheSecondPassFinishesWhatTheFirstCouldNot) {
  const std::wstring folder =
      L"C:\\Example Very Long Folder Name Of A Company That Makes Desktop Software Tools For All\\x";
  std::wstring first = MakeSureLocLabelFitsOnce(folder, kLanguageEnglish, 0);
  EXPECT_EQ(first, L"C:\\Example Very Long Folder Name Of A Company That Makes D...\\x");
  EXPECT_EQ(MakeSureLocLabelFitsOnce(first, kLanguageEnglish, 0), MakeSureLocLabelFits(folder, kLanguageEnglish, 0));
  EXPECT_EQ(MakeSureLocLabelFits(folder, kLanguageEnglish, 0).size(), 52u);
}

// Language 0 and Portuguese get the same shortened label as English, while Japanese and Russian
// keep the folder whole.
TEST(WizardFolderLabel, OnlyLanguagesUpToPortugueseAreShortened) {
  const std::wstring folder = L"C:\\Program Files\\Example Company Name Incorporated\\Example Application";
  const std::wstring shortened = L"C:\\Program Files\\Example Comp...\\Example Application";
  EXPECT_EQ(MakeSureLocLabelFits(folder, 0, 0), shortened);
  EXPECT_EQ(MakeSureLocLabelFits(folder, kPortuguese, 0), shortened);
  EXPECT_EQ(MakeSureLocLabelFits(folder, kJapanese, 0), folder);
  EXPECT_EQ(MakeSureLocLabelFits(folder, kRussian, 0), folder);
}

}  // namespace
}  // namespace tovak
