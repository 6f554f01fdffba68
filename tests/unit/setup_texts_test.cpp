// Setup's string table as its resource script holds it (the tests read the
// same script that Setup.exe carries): every language has every text the
// windows show and no other, English word for word, and each language's texts
// keep the shape the windows compose them into.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "core/language_text.h"
#include "support/string_table_script.h"

namespace tovak {
namespace {

// One base per language, each 100 apart. A language's entry n is held under id base + n, so entry
// 21 of base 300 is id 321.
constexpr int kBases[] = {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200};

// The English table, word for word.
const std::map<int, std::wstring> kEnglish = {
    {1, L"Welcome to"},
    {2, L"Setup Program"},
    {3, L"Setup"},
    {4, L"Select the folder in which you wish to install this program."},
    {7, L"Drive:"},
    {8, L"Folder:"},
    {9, L"Selected Folder:"},
    {10, L"Install Now!"},
    {11, L"Cancel"},
    {12, L"Put in Programs folder"},
    {13, L"Place shortcut on Start Menu"},
    {14, L"Place shortcut on Desktop"},
    {15, L"Restore Defaults"},
    {16, L"Create Folder?"},
    {17, L"The folder you selected does not exist.  Would you like to create this folder and install to it?"},
    {18, L"Yes"},
    {19, L"No"},
    {20, L"Installing"},
    {21, L".  Please wait..."},
    {22, L"Notice"},
    {23, L"OK"},
    {24, L"Don't remove Installation LOG file"},
    {25, L"Information"},
    {28, L"Cancel Setup"},
    {29, L"Install"},
    {30, L"Install Successful"},
    {31, L"has been successfully installed on your computer!"},
    {32, L"Open the program when you click OK"},
    {33, L"OK"},
    {34, L"Setup Error! Did you extract your files?  This setup program could not access one or more of the files it needed.  If you received this program as a .ZIP file, make sure you EXTRACT all of the files to the same folder before running Setup."},
    {35, L"WARNING: No uninstall program was detected in this setup package.  This means that you will be unable to uninstall this program if you choose to install it."},
    {36, L"One or more of the files that need to be installed already exist in the folder you specified to install to.  You will need to choose a different folder to install to."},
    {37, L"Setup error: An error occurred while trying to install."},
    {38, L"Setup error: One or more of the links could not be created."},
    {39, L"Setup error: There was a problem in setting one or more of the links.  Installation will now continue."},
    {40, L"Not valid"},
    {41, L"Do not restart now - I will restart later"},
    {42, L"The wizard will install the program on your computer in the following folder"},
    {43, L"When you are ready to install, click the arrow below"},
    {44, L"Change"},
    {45, L"I have read this, understand it, and agree to it"},
    {46, L"I do not agree to this"},
    {47, L"Your computer must be restarted in order for this program to work correctly. When you click OK, your computer will restart. Please save any open documents before clicking OK."},
    {48, L"This wizard found"},
    {49, L"on your computer. It will be upgraded and located in:"},
    {50, L"It will be upgraded."},
    {51, L"You must choose a different folder for installation because a previous version already exists in that folder and that version will remain on your computer."},
    {52, L"Error: No previous installation could be found to upgrade.  This installation is an upgrade for prior versions.  One of these prior versions could not be found on your computer and so thus there is nothing to upgrade."},
    {53, L"This program is not compatible with your version of Windows and cannot be installed."},
    {54, L"This update patch appears to already be installed."},
    {55, L"Nothing found to update/patch."},
    {56, L"This patch can be removed later if you so choose."},
    {57, L"Once applied, this patch cannot be removed."},
    {58, L"Click 'Next' to apply this patch to"},
    {59, L"The update patch was installed successfully."},
    {60, L"Description"},
    {61, L"Next"},
    {62, L"Back"},
    {63, L"Open the README file when you click OK"},
    {64, L"ERROR: It appears that you are not an administrator.  In order to install this program, you must have administrator-level rights.  To install it, run this program as an administrator."},
    {66, L"Error: To install this program, your computer must have:"},
    {67, L"Display resolution"},
    {72, L"You have cancelled the installation.  The program is not installed."},
    {73, L"Missing Requirement"},
    {74, L"To install this program your computer must have"},
    {75, L"You can easily download and install this component by clicking the button below.  You will be taken to a download webpage where you can then download it.  Once downloaded, install the component and then restart this installation program."},
    {76, L"This installation program will end once the web page opens."},
    {77, L"You can easily download and install this component by clicking the button below.  It will then automatically be downloaded and installed."},
    {78, L"This component takes several minutes to download and install."},
    {79, L"Required component download and installation was successful!  Click 'OK' to start program installation."},
    {80, L"ERROR: For some reason, the download and installation did not succeed or there is some other problem.  Please download and install the component manually from the Internet.  Installation will now end."},
    {81, L"Install this program for only me to use"},
    {82, L"Install this program for all users on this computer"},
    {83, L"In order to update this software, it is important that one or more of your open programs be closed."},
    {84, L"It is recommended that you allow this setup program to close them for you, but if you need to save anything in any open program, please do so now before clicking \"Yes.\""},
    {85, L"Do you want this setup program to close them for you automatically before proceeding?"},
    {86, L"To start installation of this missing component, click the button below."},
};

// The expected ids are every base plus every entry number of kEnglish, so a gap in kEnglish, such
// as 5 or 6, must be a gap in every language too. The table must hold exactly those ids, and none
// of its texts may be empty.
TEST(SetupTexts, EveryLanguageHoldsTheEntriesTheWindowsShowAndNoOthers) {
  std::set<int> expected;
  for (int base : kBases)
    for (const auto& entry : kEnglish) expected.insert(base + entry.first);
  std::set<int> held;
  for (const auto& [id, text] : test::SetupStringTable()) {
    held.insert(id);
    EXPECT_FALSE(text.empty()) << id;
  }
  EXPECT_EQ(held, expected);
}

TEST(SetupTexts, EnglishWordForWord) {
  // kEnglish is the reference: each English entry must match character for character, and the
  // entry number is printed on failure.
  for (const auto& [n, text] : kEnglish) EXPECT_EQ(LanguageText(kLanguageEnglish, n), text) << n;
}

// "Installing NAME" + entry 21 is the progress text, and the wizard takes
// entry 21 from its third character on; the close-programs question names
// the Yes button; the finish title puts NAME + VERSION after entry 31, or for
// Russian where "..." stands, cutting the character before it.
TEST(SetupTexts, ComposedTextsKeepTheirShape) {
  for (int base : kBases) {
    const std::wstring wait = LanguageText(base, 21);
    // rfind with position 0 tests that the text starts with a full stop and two blanks.
    EXPECT_EQ(wait.rfind(L".  ", 0), 0u) << base;
    // The size check keeps wait[3] in range, and wait[3] must not be blank. The wizard's cut from
    // index 2 then begins with exactly one blank before the words.
    EXPECT_GT(wait.size(), 3u) << base;
    EXPECT_NE(wait[3], L' ') << base;
    // Entry 84 must quote the language's own Yes caption, entry 18, as English does with "clicking
    // \"Yes.\"".
    EXPECT_NE(LanguageText(base, 84).find(LanguageText(base, 18)), std::wstring::npos) << base;
    // Only Russian may carry "..." in entry 31, since only there does the finish title put the
    // name in its place.
    if (base != kLanguageRussian) {
      EXPECT_EQ(LanguageText(base, 31).find(L"..."), std::wstring::npos) << base;
    }
  }
  const std::wstring success = LanguageText(kLanguageRussian, 31);
  // The search includes the blank after "...", the spot where NAME + VERSION go.
  const std::size_t name = success.find(L"... ");
  ASSERT_NE(name, std::wstring::npos);
  // Keeps name - 2 in range for the checks that follow.
  ASSERT_GT(name, 1u);
  EXPECT_EQ(success[name - 1], L' ');
  // The character cut before "..." must be a single blank with a non-blank before it, and no
  // further "..." may follow the first.
  EXPECT_NE(success[name - 2], L' ');
  EXPECT_EQ(success.find(L"...", name + 3), std::wstring::npos);
}

// The buttons are 1215 twips wide.
TEST(SetupTexts, ButtonTextsAreShort) {
  // Entries 11, 18, 19, 23, 29, 33, 44, 61 and 62 are button captions (Cancel, Yes, No, OK,
  // Install, OK, Change, Next, Back in English). Each may be at most 12 characters in every
  // language, and the failing id is printed.
  for (int base : kBases)
    for (int n : {11, 18, 19, 23, 29, 33, 44, 61, 62}) EXPECT_LE(LanguageText(base, n).size(), 12u) << base + n;
}

TEST(SetupTexts, OnlyTheTextsOfTheLanguageAreReachable) {
  EXPECT_EQ(LanguageText(kLanguageEnglish, 101), L"");  // would be French entry 1
  // Entry 0 does not exist in any language.
  EXPECT_EQ(LanguageText(kLanguageEnglish, 0), L"");
  // Entry 5 is absent from kEnglish and so from every language, even for a base that exists.
  EXPECT_EQ(LanguageText(900, 5), L"");
  // A language of 0 still yields the English first text.
  EXPECT_EQ(LanguageText(0, 1), L"Welcome to");
  // Japanese entry 18, the Yes caption, must hold exactly the two characters given.
  EXPECT_EQ(LanguageText(kLanguageJapanese, 18), L"\x306F\x3044");
}

TEST(SetupTexts, WithoutASourceEveryTextIsEmpty) {
  // The text is fetched and the shared source restored before anything is checked, so later tests
  // read the script again whatever this one finds.
  SetLanguageTextSource(nullptr);
  const std::wstring text = LanguageText(kLanguageEnglish, 1);
  SetLanguageTextSource(&test::SetupTableString);
  EXPECT_EQ(text, L"");
}

}  // namespace
}  // namespace tovak
