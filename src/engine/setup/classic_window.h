// The classic install window as its window shows it. The classic install
// (engine/setup/classic_install.h) decides everything and describes the
// window in a ClassicFace; the window (Win32 in the program, a recorder in
// the tests) shows the face as it stands, tells the classic install what the
// user does, and shows the dialogs it is asked for: the create-folder
// question, the disclaimer and the finish window.
#pragma once

#include <string>

#include "core/wizard_layout.h"

namespace tovak {

// One control: its text, place (twips, in the window's client area) and state.
struct ClassicControl {
  bool visible = true;
  bool enabled = true;
  bool locked = false;  // a text box that shows its text but takes no typing
  std::wstring text;
  TwipRect place;
  double points = 0;  // font size
  bool bold = false;
  bool darkBlue = false;  // the text in RGB 0, 0, 192
  bool underlined = false;
  bool rightAligned = false;
  bool checked = false;  // check boxes and options
};

struct ClassicFace {
  std::wstring caption;  // the window caption, NAME + VERSION + " " + "Setup Program"
  int languageBase = 100;
  // Japanese, Korean, Chinese and Russian: the language's font (core/language_font.h)
  // on every text control, at the sizes the controls give.
  bool languageFont = false;
  int width = 8700, height = 5455;  // the window, twips
  ClassicControl title, instructions, frame;
  ClassicControl driveLabel, folderLabel, selectedLabel;
  // The drive list's text is the selected drive ("C:"); the folder list's the
  // folder it shows; the text box's the install folder as typed.
  ClassicControl drive, folderList, folderText;
  ClassicControl restoreDefaults, installNow, cancel;
  ClassicControl programs, startMenu, desktop, allUsers, currentUser;
  bool waitCursor = false;
  bool focusDrive = false;
};

enum class ClassicBox { Programs, StartMenu, Desktop, AllUsers, CurrentUser };

// The disclaimer window (Disclaimer): the text in a word-wrapping label or
// in a read-only scrolling text box; Install is enabled only while "agree"
// is selected (SelectDisclaimerOption in classic_install.h keeps that).
struct DisclaimerFace {
  std::wstring caption;
  int languageBase = 100;
  bool languageFont = false;
  int width = 8670, height = 5265;
  ClassicControl title;
  ClassicControl label, textBox;  // one of the two is visible, holding the text
  ClassicControl agree, disagree, cancel, install;
};

enum class DisclaimerAnswer { Install, Cancel, Closed };

// The finish window of a classic install (InstSuccess).
struct SuccessFace {
  std::wstring caption;
  int languageBase = 100;
  bool languageFont = false;
  int width = 5895, height = 3240;
  ClassicControl title;
  ClassicControl openProgram, readme;       // without a restart
  ClassicControl restartTitle, restartLater;  // with one
  ClassicControl ok;
};

// How the user left the finish window: OK or its close box, and its boxes.
struct SuccessAnswer {
  bool closed = false;
  bool openProgram = false, readme = false, restartLater = false;
};

class ClassicWindow {
 public:
  virtual ~ClassicWindow() = default;
  // Shows the face; the window keeps showing it until the next call. The
  // window reports only what the user changes, never the changes a face makes.
  virtual void Show(const ClassicFace& face) = 0;
  // Lets the window handle what the user did meanwhile.
  virtual void ProcessMessages() = 0;
  // The create-folder question (CreateDir); true for Yes.
  virtual bool AskCreateFolder() = 0;
  // The disclaimer window, modal, until Install, Cancel or its close box.
  virtual DisclaimerAnswer ShowDisclaimer(const DisclaimerFace& face) = 0;
  // The finish window, modal, until OK or its close box.
  virtual SuccessAnswer ShowSuccess(const SuccessFace& face) = 0;
};

}  // namespace tovak
