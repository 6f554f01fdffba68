// The wizard as its window shows it. The wizard (engine/setup/wizard.h)
// decides everything and describes the whole window in a WizardFace; the
// window (Win32 in the program, a recorder in the tests) shows the face as
// it stands, tells the wizard what the user does, and opens the two dialogs
// the wizard asks for.
#pragma once

#include <optional>
#include <string>

#include "core/wizard_layout.h"
#include "core/wizard_style.h"

namespace tovak {

// One control: its text, place (twips, in the window's client area) and state.
struct WizardControl {
  bool visible = false;
  bool enabled = true;
  std::wstring text;
  TwipRect place;
  int points = 0;  // font size; 0: as designed
  bool bold = false;
  bool checked = false;  // check boxes and options
};

struct WizardFace {
  std::wstring caption;  // the window caption
  int languageBase = 100;
  int scale = 0;  // the layout scale
  WizardGeometry geometry;
  WizardPictures pictures;
  bool resampleLeftPicture = false;
  WizardButtons buttons = WizardButtons::StandardPictures;
  WizardControl title, instructions, folder, change, moreInstructions;
  WizardControl infoText, agree, disagree;
  WizardControl programs, startMenu, desktop, allUsers, currentUser;
  WizardControl restartTitle, reboot, openProgram, readme;
  // The buttons: the standard set, or WIZARD3's second set, by `buttons`.
  WizardControl cancel, back, next, ok;
  WizardControl progress, percent;
  int progressValue = 0, progressMax = 100;
  bool classicProgress = false;  // the bar that runs back and forth, else the themed one
  bool waitCursor = false;
  bool focusNext = false, focusDisagree = false;
};

// The boxes the user ticks and the options the user selects.
enum class WizardBox { Programs, StartMenu, Desktop, AllUsers, CurrentUser, Reboot, OpenProgram, Readme };

class WizardWindow {
 public:
  virtual ~WizardWindow() = default;
  // Shows the face; the window keeps showing it until the next call.
  virtual void Show(const WizardFace& face) = 0;
  // Lets the window handle what the user did meanwhile (its clicks reach the
  // wizard from inside this call).
  virtual void ProcessMessages() = 0;
  // The taskbar button's progress (Windows 7 and later); 0 of 0 clears it.
  virtual void SetTaskbarProgress(int value, int maximum) = 0;
  // The folder browser, starting in `start`, owned by the window; nothing
  // when the user cancelled, else the folder chosen (trimmed; may be empty).
  virtual std::optional<std::wstring> BrowseFolder(const std::wstring& start) = 0;
  // The create-folder question; true for Yes.
  virtual bool AskCreateFolder() = 0;
  // Waits `milliseconds` while the window keeps handling events.
  virtual void Wait(int milliseconds) = 0;
};

}  // namespace tovak
