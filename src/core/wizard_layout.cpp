/*
 * Settles the wizard's layout scale and derives twip positions from it: the window geometry, the
 * standard buttons and the second button set. The scale that SettleLayoutScale returns is what
 * WizardGeometryFor, StandardButtonsOn and SecondButtonSetOn take. The second set also widens each
 * button by UILangChangeFor for the language, and takes its top from WizardGeometryFor.
 */
#include "core/wizard_layout.h"

#include "core/language_text.h"

namespace tovak {
namespace {

// Screens narrower than this take the layout as designed.
constexpr int kSmallScreenWidth = 1024;

int AutomaticScale(const ScaleRequest& r) {
  // Before Windows 6, only a width over 1400 pixels counts. From 6 on, a height over 1080 or a
  // width over 1920 counts. Example: 1920x1080 on Windows 10 gives 2, and 2560x1440 gives 3.
  bool large = r.windowsMajor < 6 ? r.screenWidth > 1400 : (r.screenHeight > 1080 || r.screenWidth > 1920);
  return large ? 3 : 2;
}

// A screen under 1024 pixels wide gets 0 whatever was requested. Requests 3 and 4 both give 3, 1
// is automatic, and any other value passes through as it is, including 0 and 2.
int ScaleForScreen(const ScaleRequest& r) {
  if (r.screenWidth < kSmallScreenWidth) return 0;
  if (r.requested == 3 || r.requested == 4) return 3;
  if (r.requested == 1) return AutomaticScale(r);
  return static_cast<int>(r.requested);
}

// Twips added to each second-set button's width for a language base: one value for scales 0 and 2,
// another for scale 3.
struct LanguageWidth {
  int base;
  int upToScale2, atScale3;
};

// English is narrower still at scale 0 (see UILangChangeFor).
constexpr LanguageWidth kLanguageWidths[] = {
    {100, 200, 200},   {200, 300, 500}, {300, 300, 500}, {400, 200, 400},  {500, 700, 900},  {600, 300, 500},
    {700, 300, 500},   {800, 400, 600}, {900, 1000, 1200}, {1000, 400, 600}, {1100, 400, 600}, {1200, 400, 400},
};

// The second set's designed button size in twips, before the language widening.
constexpr int kSecondSetHeight = 495;
constexpr int kSecondSetWidth = 1215;

ButtonPlace StandardAt(int left) {
  ButtonPlace b;
  b.visible = true;
  b.place.left = left;
  return b;
}

}  // namespace

ScaleDecision SettleLayoutScale(const ScaleRequest& request) {
  ScaleDecision d;
  d.scale = ScaleForScreen(request);
  // Only request 4 removes the bold, and only when the screen was wide enough to keep scale 3.
  d.agreeOptionsLoseBold = request.requested == 4 && d.scale == 3;
  bool allThreeBoxes = request.programsVisible && request.startMenuVisible && request.desktopVisible;
  // Applies only at scale 0 with the link box and all three shortcut boxes shown. Example: an
  // 800-pixel screen moves to scale 2, while a 640-pixel screen keeps 0 and hides Programs.
  if (d.scale == 0 && request.linkLocationBoxShown && allThreeBoxes) {
    // Four stacked boxes do not fit the small layout: take the larger one
    // when the screen allows, else give up the Programs box.
    if (request.screenWidth > 775) d.scale = 2;
    else d.hideProgramsBox = true;
  }
  return d;
}

int UILangChangeFor(int languageBase, int scale) {
  // Base 0 counts as English. A base missing from the table adds nothing.
  if (languageBase == 0) languageBase = kLanguageEnglish;
  if (languageBase == kLanguageEnglish && scale == 0) return 0;
  for (const LanguageWidth& width : kLanguageWidths)
    if (width.base == languageBase) return scale == 3 ? width.atScale3 : width.upToScale2;
  return 0;
}

bool UsesLargeTexts(int scale) { return scale == 3; }

WizardGeometry WizardGeometryFor(int scale, bool windows61OrLater) {
  WizardGeometry g;
  // Scale 0 and below take the designed small layout. Every positive scale, 1 included, takes the
  // larger one.
  if (scale <= 0) {
    g.windowWidth = 8250;
    g.windowHeight = 5340;
    g.leftPicture = {0, 0, 2400, 4692};
    g.panel = {2400, 0, 5895, 4695};
    g.smallPicture = {7320, 120, 825, 825};
    g.progress = {2640, 1440, 2895, 375};
    g.animation = {2430, 2040, 5835, 585};
    g.controlsLeft = 2640;
    g.standardButtonsTop = 4740;
    g.secondSetTop = 4775;
  } else {
    // Shortens the window, the panel and both button tops by the same 15 twips.
    int less = windows61OrLater ? 15 : 0;
    g.windowWidth = 9840;
    g.windowHeight = 6815 - less;
    g.leftPicture = {0, 0, 2999, 5592};
    g.panel = {3000, 0, 6795, 5595 - less};
    g.smallPicture = {8420, 120, 825, 825};
    g.progress = {3240, 1440, 5175, 375};
    g.animation = {2930, 2040, 6635, 585};
    g.controlsLeft = 3240;
    g.standardButtonsTop = 5700 - less;
    g.secondSetTop = 5725 - less;
  }
  // Example: 2640 + 2895 + 105 = 5640 at scale 0, and 3240 + 5175 + 105 = 8520 in the larger
  // layout.
  g.progressPercentLeft = g.progress.left + g.progress.width + 105;
  return g;
}

// A button not set for a screen stays invisible through ButtonPlace's defaults. The progress
// screen's Cancel sits at 7080 at every scale.
WizardButtonRow StandardButtonsOn(WizardScreen screen, int scale) {
  bool large = scale > 0;
  int nextLeft = large ? 8480 : 7080;
  WizardButtonRow row;
  switch (screen) {
    case WizardScreen::Folder:
      row.cancel = StandardAt(large ? 7180 : 5880);
      row.next = StandardAt(nextLeft);
      break;
    case WizardScreen::Information:
      // At scale 0 Back keeps its designed place, where Cancel stood.
      row.cancel = StandardAt(large ? 5880 : 4680);
      row.back = StandardAt(large ? 7180 : 5880);
      row.next = StandardAt(nextLeft);
      break;
    case WizardScreen::Progress:
      row.cancel = StandardAt(7080);
      break;
    case WizardScreen::Finish:
      row.ok = StandardAt(nextLeft);
      break;
  }
  return row;
}

WizardButtonRow SecondButtonSetOn(WizardScreen screen, int scale, int languageBase, bool windows61OrLater) {
  const int change = UILangChangeFor(languageBase, scale);
  const bool large = scale > 0;
  // Next moves left by one change and Back by two, while every width grows by one change. This
  // keeps the gap between Back and Next fixed.
  const int nextLeft = (large ? 8400 : 6960) - change;
  const int backLeft = (large ? 7000 : 5640) - 2 * change;
  // On the information screen Cancel makes room for Back, and keeps to it
  // the gap that Back keeps to Next.
  const int gap = nextLeft - backLeft - (kSecondSetWidth + change);
  // Example, larger layout with change 0: gap = 8400 - 7000 - 1215 = 185, and Cancel = 7000 - 1215
  // - 185 = 5600. Any change leaves the gap at 185, or 105 at scale 0.
  const int cancelBesideBack = backLeft - (kSecondSetWidth + change) - gap;
  // The top includes the Windows 6.1 shortening, just as the window's geometry does.
  const int top = WizardGeometryFor(scale, windows61OrLater).secondSetTop;
  // Only scale 3 takes 12 points here. The Finish screen's OK takes 12 at every scale.
  const int smallPoints = UsesLargeTexts(scale) ? kLargeTextPoints : 10;
  auto at = [&](int left, int points) {
    ButtonPlace b;
    b.visible = true;
    b.place = {left, top, kSecondSetWidth + change, kSecondSetHeight};
    b.points = points;
    return b;
  };
  WizardButtonRow row;
  switch (screen) {
    case WizardScreen::Folder:
      row.cancel = at(backLeft, smallPoints);
      row.next = at(nextLeft, smallPoints);
      break;
    case WizardScreen::Information:
      row.cancel = at(cancelBesideBack, smallPoints);
      row.back = at(backLeft, smallPoints);
      row.next = at(nextLeft, smallPoints);
      break;
    case WizardScreen::Progress:
      row.cancel = at(6960 - change, smallPoints);
      break;
    case WizardScreen::Finish:
      row.ok = at(nextLeft, kLargeTextPoints);
      break;
  }
  return row;
}

}  // namespace tovak
