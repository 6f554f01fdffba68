// The wizard window's layout, in twips as the window is designed (the window
// converts to pixels): the layout scale it settles on, the width its WIZARD3
// buttons grow by for the language, the places of its pictures, panel,
// progress indicator and buttons on each screen.
//
// Scale 0 is the window as designed for small screens; scales 2 and 3 are
// the larger layout, 3 with 12-point texts. Scale 1 asks for 2 or 3 by the
// screen and never stays in force.
#pragma once

namespace tovak {

struct ScaleRequest {
  long long requested = 1;               // HIRESOLUTIONSCALE
  int screenWidth = 0, screenHeight = 0;  // pixels
  unsigned windowsMajor = 0;
  bool linkLocationBoxShown = false;
  bool programsVisible = true, startMenuVisible = false, desktopVisible = true;
};

struct ScaleDecision {
  int scale = 0;
  // Side effects for the rest of the run: PROGRAMSCHECKVISIBLE turns false,
  // and the agree and disagree options lose their bold font.
  bool hideProgramsBox = false;
  bool agreeOptionsLoseBold = false;
};

// The layout scale (the window's sethiresscalemode, run on load and on each
// return to the folder screen).
ScaleDecision SettleLayoutScale(const ScaleRequest& request);

// The extra width of the WIZARD3 buttons for a language (its base) at a scale.
int UILangChangeFor(int languageBase, int scale);

// Whether the instruction, folder, Change and further-instruction labels,
// the check boxes, the agree and disagree options and the second button set
// take a 12-point font.
bool UsesLargeTexts(int scale);
constexpr int kLargeTextPoints = 12;

struct TwipRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const TwipRect& o) const {
    return left == o.left && top == o.top && width == o.width && height == o.height;
  }
};

struct WizardGeometry {
  int windowWidth = 0, windowHeight = 0;
  TwipRect leftPicture, panel, smallPicture, progress, animation;
  int progressPercentLeft = 0;  // the percent label beside the progress indicator
  int controlsLeft = 0;         // labels, check boxes, options and the text box
  int standardButtonsTop = 0, secondSetTop = 0;
};

// On Windows 6.1 and later the larger layout is 15 twips shorter: the
// window, the panel and the buttons' tops.
WizardGeometry WizardGeometryFor(int scale, bool windows61OrLater);

enum class WizardScreen { Folder, Information, Progress, Finish };

struct ButtonPlace {
  bool visible = false;
  TwipRect place;  // the standard buttons: left only (top from the geometry, size as designed)
  int points = 0;  // the second set's font size; 0: as designed
};

struct WizardButtonRow {
  ButtonPlace cancel, back, next, ok;
};

// The standard buttons cmdGoEnd, cmdGoBack, cmdGoNext and cmdFinish (WIZARD1
// and WIZARD2) on a screen. On the progress screen Cancel stays until the
// install folder is settled; the window then hides it.
WizardButtonRow StandardButtonsOn(WizardScreen screen, int scale);

// The second set cmdGoEnd2, cmdGoBack2, cmdGoNext2 and cmdFinish2 (WIZARD3),
// full places and font sizes.
WizardButtonRow SecondButtonSetOn(WizardScreen screen, int scale, int languageBase, bool windows61OrLater);

}  // namespace tovak
