/*
 * Checks, through tables of cases, the layout arithmetic of the install wizard: the scale a screen
 * and request settle on, how much wider buttons grow per language and scale, the twip rectangles
 * of the window, pictures and progress bar, the left edges of each button row on each screen, and
 * where the shortcut check boxes stack. Each function under test takes plain values and returns a
 * struct, so no window is needed. All positions and sizes are in twips.
 */
#include "core/wizard_layout.h"

#include <gtest/gtest.h>

#include "core/wizard_check_boxes.h"

namespace tovak {
namespace {

// Language codes as passed to UILangChangeFor, SecondButtonSetOn and CheckBoxLayoutFor; the cases
// also use 100 and 0, which the failure messages call English.
constexpr int kFrench = 200, kGerman = 400, kItalian = 500, kJapanese = 800, kKorean = 900, kChineseTrad = 1000,
              kChineseSimp = 1100, kRussian = 1200;

// Requests 0, 2 and 3 are kept where the screen allows, 1 means automatic, and 4 settles on 3
// while also dropping bold from the agree options. A 1000x800 screen is too small for 3 or 4 and
// settles on 0 with nothing dropped.
TEST(WizardLayoutScale, ScreenRequestAndLinkBoxesSettleTheScale) {
  struct Case {
    long long requested;
    int width, height;
    unsigned major;
    bool linkBox, programs, startMenu, desktop;
    int scale;
    bool hidePrograms, loseBold;
  };
  // Before Vista (major 5) only the width counts: 1400 gives 2, 1401 gives 3. From major 6 on,
  // 1920x1080 stays at 2, while one more pixel of height (1081) or width (1921) gives 3. With the
  // link box and all three boxes shown, a request of 0 becomes 2, and a 775-wide screen reaches 0
  // only by hiding the Programs box; with one box fewer, 775 gives 0 without hiding.
  const Case cases[] = {
      {3, 1000, 800, 6, false, true, false, true, 0, false, false},  // a small screen wins over the request
      {4, 1000, 800, 6, false, true, false, true, 0, false, false},
      {3, 1280, 1024, 6, false, true, false, true, 3, false, false},
      {4, 1280, 1024, 6, false, true, false, true, 3, false, true},
      {0, 1920, 1200, 6, false, true, false, true, 0, false, false},
      {2, 2560, 1440, 6, false, true, false, true, 2, false, false},
      // automatic before Windows Vista: by width alone
      {1, 1024, 768, 5, false, true, false, true, 2, false, false},
      {1, 1400, 1050, 5, false, true, false, true, 2, false, false},
      {1, 1401, 1050, 5, false, true, false, true, 3, false, false},
      // automatic from Vista on: a taller or wider screen than full HD
      {1, 1920, 1080, 6, false, true, false, true, 2, false, false},
      {1, 1920, 1081, 10, false, true, false, true, 3, false, false},
      {1, 1921, 900, 10, false, true, false, true, 3, false, false},
      {1, 1600, 1200, 5, false, true, false, true, 3, false, false},
      // four boxes do not fit scale 0
      {0, 1920, 1200, 6, true, true, true, true, 2, false, false},
      {1, 800, 600, 6, true, true, true, true, 2, false, false},
      {1, 775, 600, 6, true, true, true, true, 0, true, false},
      {1, 775, 600, 6, true, true, false, true, 0, false, false},
      {1, 775, 600, 6, false, true, true, true, 0, false, false},
  };
  for (const Case& c : cases) {
    ScaleRequest request;
    request.requested = c.requested;
    request.screenWidth = c.width;
    request.screenHeight = c.height;
    request.windowsMajor = c.major;
    request.linkLocationBoxShown = c.linkBox;
    request.programsVisible = c.programs;
    request.startMenuVisible = c.startMenu;
    request.desktopVisible = c.desktop;
    ScaleDecision d = SettleLayoutScale(request);
    // The message names the request, screen and link flag, because several rows share the same
    // screen and differ only there.
    std::string what = "requested " + std::to_string(c.requested) + " at " + std::to_string(c.width) + "x" +
                       std::to_string(c.height) + " link " + std::to_string(c.linkBox);
    EXPECT_EQ(d.scale, c.scale) << what;
    EXPECT_EQ(d.hideProgramsBox, c.hidePrograms) << what;
    EXPECT_EQ(d.agreeOptionsLoseBold, c.loseBold) << what;
  }
}

// Scale 2 differs from scale 0 only for 100 and 0, which go from 0 to 200. Scale 3 adds 200 over
// scale 2 for French, 300, 600, 700, German, Italian, Japanese, Korean and both Chinese codes, but
// not for 100, 0 or Russian, which keeps 400 at every scale.
TEST(WizardLayout, ButtonWidthGrowsByLanguageAndScale) {
  struct Case {
    int language, scale0, scale2, scale3;
  };
  const Case cases[] = {
      {100, 0, 200, 200},         {0, 0, 200, 200},           {kFrench, 300, 300, 500},
      {300, 300, 300, 500},       {600, 300, 300, 500},       {700, 300, 300, 500},
      {kGerman, 200, 200, 400},   {kItalian, 700, 700, 900},  {kJapanese, 400, 400, 600},
      {kKorean, 1000, 1000, 1200}, {kChineseTrad, 400, 400, 600}, {kChineseSimp, 400, 400, 600},
      {kRussian, 400, 400, 400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UILangChangeFor(c.language, 0), c.scale0) << c.language;
    EXPECT_EQ(UILangChangeFor(c.language, 2), c.scale2) << c.language;
    EXPECT_EQ(UILangChangeFor(c.language, 3), c.scale3) << c.language;
  }
}

// Scale 0 with true gives an 8250x5340 window whose left picture is 2400 wide and whose panel
// starts at 2400. Scale 2 widens the picture to 2999, starts the panel at 3000 and widens the
// progress bar from 2895 to 5175; the percent text sits 105 right of the bar's end. The scale-3
// call, made with true, is 15 twips lower than scale 2 in window height, panel height and both
// button tops, but keeps the 5592 left picture.
TEST(WizardLayout, WindowPicturesAndProgressPerScale) {
  WizardGeometry small = WizardGeometryFor(0, true);
  EXPECT_EQ(small.windowWidth, 8250);
  EXPECT_EQ(small.windowHeight, 5340);
  EXPECT_EQ(small.leftPicture, (TwipRect{0, 0, 2400, 4692}));
  EXPECT_EQ(small.panel, (TwipRect{2400, 0, 5895, 4695}));
  EXPECT_EQ(small.smallPicture, (TwipRect{7320, 120, 825, 825}));
  EXPECT_EQ(small.progress, (TwipRect{2640, 1440, 2895, 375}));
  EXPECT_EQ(small.animation, (TwipRect{2430, 2040, 5835, 585}));
  EXPECT_EQ(small.controlsLeft, 2640);
  EXPECT_EQ(small.standardButtonsTop, 4740);
  EXPECT_EQ(small.secondSetTop, 4775);

  WizardGeometry xp = WizardGeometryFor(2, false);
  EXPECT_EQ(xp.windowWidth, 9840);
  EXPECT_EQ(xp.windowHeight, 6815);
  EXPECT_EQ(xp.leftPicture, (TwipRect{0, 0, 2999, 5592}));
  EXPECT_EQ(xp.panel, (TwipRect{3000, 0, 6795, 5595}));
  EXPECT_EQ(xp.smallPicture.left, 8420);
  EXPECT_EQ(xp.progress, (TwipRect{3240, 1440, 5175, 375}));
  EXPECT_EQ(xp.progressPercentLeft, 3240 + 5175 + 105);
  EXPECT_EQ(xp.animation, (TwipRect{2930, 2040, 6635, 585}));
  EXPECT_EQ(xp.controlsLeft, 3240);
  EXPECT_EQ(xp.standardButtonsTop, 5700);
  EXPECT_EQ(xp.secondSetTop, 5725);

  WizardGeometry seven = WizardGeometryFor(3, true);
  EXPECT_EQ(seven.windowHeight, 6800);
  EXPECT_EQ(seven.panel.height, 5580);
  EXPECT_EQ(seven.standardButtonsTop, 5685);
  EXPECT_EQ(seven.secondSetTop, 5710);
  EXPECT_EQ(seven.leftPicture.height, 5592);

  // Of the three scales checked, only 3 switches to large texts.
  EXPECT_TRUE(UsesLargeTexts(3));
  EXPECT_FALSE(UsesLargeTexts(2));
  EXPECT_FALSE(UsesLargeTexts(0));
}

// The lefts of the visible buttons; -1 for a hidden one.
struct Lefts {
  int cancel, back, next, ok;
};

// Maps each button of a row to its left edge, or -1 when not visible, in the field order of Lefts,
// so one brace list can describe a whole row.
Lefts LeftsOf(const WizardButtonRow& row) {
  auto left = [](const ButtonPlace& b) { return b.visible ? b.place.left : -1; };
  return {left(row.cancel), left(row.back), left(row.next), left(row.ok)};
}

// Each button is compared on its own so a failure names the one that moved.
void ExpectLefts(const WizardButtonRow& row, Lefts expected, const std::string& what) {
  Lefts actual = LeftsOf(row);
  EXPECT_EQ(actual.cancel, expected.cancel) << what << " Cancel";
  EXPECT_EQ(actual.back, expected.back) << what << " Back";
  EXPECT_EQ(actual.next, expected.next) << what << " Next";
  EXPECT_EQ(actual.ok, expected.ok) << what << " OK";
}

// Standard buttons step 1200 apart at scale 0 (4680, 5880, 7080) and 1300 at scales 2 and 3 (5880,
// 7180, 8480). Folder shows Cancel and Next, Information adds Back, Progress shows only Cancel and
// keeps it at 7080 even at scale 2, and Finish shows only OK in the place of Next.
TEST(WizardLayout, StandardButtonsOnEachScreen) {
  ExpectLefts(StandardButtonsOn(WizardScreen::Folder, 0), {5880, -1, 7080, -1}, "folder 0");
  ExpectLefts(StandardButtonsOn(WizardScreen::Folder, 2), {7180, -1, 8480, -1}, "folder 2");
  ExpectLefts(StandardButtonsOn(WizardScreen::Information, 0), {4680, 5880, 7080, -1}, "information 0");
  ExpectLefts(StandardButtonsOn(WizardScreen::Information, 3), {5880, 7180, 8480, -1}, "information 3");
  ExpectLefts(StandardButtonsOn(WizardScreen::Progress, 0), {7080, -1, -1, -1}, "progress 0");
  ExpectLefts(StandardButtonsOn(WizardScreen::Progress, 2), {7080, -1, -1, -1}, "progress 2");
  ExpectLefts(StandardButtonsOn(WizardScreen::Finish, 0), {-1, -1, -1, 7080}, "finish 0");
  ExpectLefts(StandardButtonsOn(WizardScreen::Finish, 2), {-1, -1, -1, 8480}, "finish 2");
}

TEST(WizardLayout, SecondButtonSetFollowsTheLanguageWidth) {
  // French at scale 2: 300 twips wider.
  WizardButtonRow folder = SecondButtonSetOn(WizardScreen::Folder, 2, kFrench, false);
  // Next starts 300 left of 8400 and Cancel 600 left of 7000, so the 1515-wide Next still ends at
  // 9615 (8100+1515), the same right edge as the English 8400+1215.
  ExpectLefts(folder, {7000 - 600, -1, 8400 - 300, -1}, "folder, French 2");
  EXPECT_EQ(folder.next.place, (TwipRect{8100, 5725, 1515, 495}));
  // With the last argument false the captions are 10 points; the finish row below is built with
  // true and gets 12 points and a top 15 twips higher, 5710 instead of 5725.
  EXPECT_EQ(folder.cancel.points, 10);
  EXPECT_EQ(folder.next.points, 10);

  // Cancel here is 5600 less three times the French 300 (4700), the rule the next test asserts for
  // every scale above 0.
  ExpectLefts(SecondButtonSetOn(WizardScreen::Information, 2, kFrench, false), {5600 - 900, 6400, 8100, -1},
              "information, French 2");
  ExpectLefts(SecondButtonSetOn(WizardScreen::Progress, 2, kFrench, false), {6960 - 300, -1, -1, -1},
              "progress, French 2");
  WizardButtonRow finish = SecondButtonSetOn(WizardScreen::Finish, 2, kFrench, true);
  ExpectLefts(finish, {-1, -1, -1, 8100}, "finish, French 2");
  EXPECT_EQ(finish.ok.place.top, 5710);
  EXPECT_EQ(finish.ok.points, 12);

  WizardButtonRow english = SecondButtonSetOn(WizardScreen::Folder, 0, 100, false);
  ExpectLefts(english, {5640, -1, 6960, -1}, "folder, English 0");
  EXPECT_EQ(english.next.place, (TwipRect{6960, 4775, 1215, 495}));

  // Korean at scale 3 adds 1200, so Back is 2415 wide.
  WizardButtonRow large = SecondButtonSetOn(WizardScreen::Information, 3, kKorean, true);
  EXPECT_EQ(large.back.place.width, 1215 + 1200);
  EXPECT_EQ(large.cancel.points, 12);
  EXPECT_EQ(large.back.points, 12);
  EXPECT_EQ(large.next.points, 12);
}

TEST(WizardLayout, CancelStandsClearOfBackOnTheInformationScreen) {
  // At scale 0 as above it, Cancel moves aside for Back and keeps to it the
  // gap that Back keeps to Next.
  for (int scale : {0, 2, 3})
    for (int language : {100, kFrench, kItalian, kKorean, kRussian}) {
      WizardButtonRow row = SecondButtonSetOn(WizardScreen::Information, scale, language, false);
      ASSERT_TRUE(row.cancel.visible && row.back.visible && row.next.visible);
      // A gap is the next button's left minus this button's right edge; a value of zero or below
      // would mean the two touch or overlap.
      int cancelToBack = row.back.place.left - (row.cancel.place.left + row.cancel.place.width);
      int backToNext = row.next.place.left - (row.back.place.left + row.back.place.width);
      EXPECT_GT(cancelToBack, 0) << "scale " << scale << " language " << language;
      EXPECT_EQ(cancelToBack, backToNext) << "scale " << scale << " language " << language;
      if (scale > 0) {
        // Worked example: French at scale 2 gives 5600-3*300 = 4700. Scale 0 places Cancel
        // differently, so there only the English value, 4320, is checked below.
        EXPECT_EQ(row.cancel.place.left, 5600 - 3 * UILangChangeFor(language, scale));
      }
    }
  EXPECT_EQ(SecondButtonSetOn(WizardScreen::Information, 0, 100, false).cancel.place.left, 4320);
}

// A link location box is chosen only when the first argument is true and the install is per
// machine. ALL gives the all-users box, USER the current-user box, and an empty text gives none.
TEST(WizardCheckBoxes, LinkLocationBoxFollowsTheKindOfLinks) {
  EXPECT_EQ(LinkLocationBoxFor(true, InstallScope::PerMachine, L"ALL"), LinkLocationBox::AllUsers);
  EXPECT_EQ(LinkLocationBoxFor(true, InstallScope::PerMachine, L"USER"), LinkLocationBox::CurrentUser);
  EXPECT_EQ(LinkLocationBoxFor(true, InstallScope::PerMachine, L""), LinkLocationBox::None);
  EXPECT_EQ(LinkLocationBoxFor(true, InstallScope::PerUser, L"ALL"), LinkLocationBox::None);
  EXPECT_EQ(LinkLocationBoxFor(false, InstallScope::PerMachine, L"ALL"), LinkLocationBox::None);
}

// At scale 0 the rows are 480 apart and the shown boxes close up: two boxes take 3320 and 3800,
// while three start higher at 2980. A link box takes the row above the first shortcut box (3080
// over 3560), and scale 2 keeps the 480 steps. At scale 3 German widens the gap below the link box
// to 620 (3680 to 4300), where English keeps 480 (3480 to 3960).
TEST(WizardCheckBoxes, BoxesStackByCountScaleLinkBoxAndLanguage) {
  constexpr int kHidden = -1;
  struct Case {
    const char* what;
    bool programs, startMenu, desktop;
    LinkLocationBox link;
    int scale, language;
    int programsTop, startMenuTop, desktopTop, allUsersTop, currentUserTop;
  };
  const Case cases[] = {
      {"defaults at 0", true, false, true, LinkLocationBox::None, 0, 100, 3320, kHidden, 3800, kHidden, kHidden},
      {"three at 0", true, true, true, LinkLocationBox::None, 0, 100, 2980, 3460, 3940, kHidden, kHidden},
      {"none with link at 0", false, false, false, LinkLocationBox::AllUsers, 0, 100, kHidden, kHidden, kHidden,
       3240, kHidden},
      {"two with link at 0", true, false, true, LinkLocationBox::CurrentUser, 0, kFrench, 3560, kHidden, 4040,
       kHidden, 3080},
      {"three with link at 2", true, true, true, LinkLocationBox::CurrentUser, 2, 100, 4060, 4540, 5020, kHidden,
       3580},
      {"one at 2", false, true, false, LinkLocationBox::None, 2, 100, kHidden, 4020, kHidden, kHidden, kHidden},
      {"two at 3", false, true, true, LinkLocationBox::None, 3, kGerman, kHidden, 3520, 4000, kHidden, kHidden},
      {"German with link at 3", true, false, false, LinkLocationBox::AllUsers, 3, kGerman, 4300, kHidden, kHidden,
       3680, kHidden},
      {"English with link at 3", false, false, true, LinkLocationBox::AllUsers, 3, 100, kHidden, kHidden, 3960,
       3480, kHidden},
  };
  for (const Case& c : cases) {
    CheckBoxRequest request;
    request.programs = c.programs;
    request.startMenu = c.startMenu;
    request.desktop = c.desktop;
    request.linkBox = c.link;
    request.scale = c.scale;
    request.languageBase = c.language;
    CheckBoxLayout layout = CheckBoxLayoutFor(request);
    // A hidden box compares as -1 whatever top it carries.
    auto top = [](const CheckBoxPlace& p) { return p.visible ? p.top : kHidden; };
    EXPECT_EQ(top(layout.programs), c.programsTop) << c.what;
    EXPECT_EQ(top(layout.startMenu), c.startMenuTop) << c.what;
    EXPECT_EQ(top(layout.desktop), c.desktopTop) << c.what;
    EXPECT_EQ(top(layout.allUsers), c.allUsersTop) << c.what;
    EXPECT_EQ(top(layout.currentUser), c.currentUserTop) << c.what;
  }
}

// The request is reused, so each later call changes only the fields named before it. Both link
// boxes get a height (560 and 590) even though only the current-user box is chosen. English at
// scale 3 and Russian at scale 2 leave the height at 0.
TEST(WizardCheckBoxes, LinkBoxesGrowForLongerLanguagesAtScale3) {
  CheckBoxRequest request;
  request.linkBox = LinkLocationBox::CurrentUser;
  request.scale = 3;
  request.languageBase = kRussian;
  CheckBoxLayout layout = CheckBoxLayoutFor(request);
  EXPECT_EQ(layout.allUsers.height, 560);
  EXPECT_EQ(layout.currentUser.height, 590);
  request.languageBase = 100;
  layout = CheckBoxLayoutFor(request);
  EXPECT_EQ(layout.currentUser.height, 0);
  request.languageBase = kRussian;
  request.scale = 2;
  EXPECT_EQ(CheckBoxLayoutFor(request).currentUser.height, 0);
}

}  // namespace
}  // namespace tovak
