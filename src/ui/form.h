// Modal windows built from a table of controls placed in twips: labels,
// buttons, check boxes, text boxes and pictures. A form ends when one of its
// buttons says so, or by its close box.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/win32_api.h"

namespace tovak::ui {

struct FormControl {
  int id = 0;
  const wchar_t* kind = L"STATIC";  // a window class, kIconPicture or kPngPicture
  DWORD style = 0;                  // besides WS_CHILD | WS_VISIBLE
  int left = 0, top = 0, width = 0, height = 0;  // twips, in the client area
  std::wstring text;
  HFONT font = nullptr;
  LPCWSTR icon = nullptr;  // a system icon (IDI_...) for kIconPicture
  int picture = 0;         // the program's PNG resource for kPngPicture
};

// The kind of a control that shows a system icon at its standard size.
extern const wchar_t kIconPicture[];
// The kind of a control that shows a PNG resource stretched into its box, its
// soft edges blended into the form's colour there.
extern const wchar_t kPngPicture[];

struct FormSpec {
  std::wstring caption;
  int clientWidth = 0, clientHeight = 0;  // twips
  std::vector<FormControl> controls;
  int defaultButton = 0;  // gets the focus; 0: none
  int closeAnswer = IDCANCEL;  // what the close box counts as
  int whiteBandHeight = 0;  // twips of white at the top, behind its controls
  // A button's click; true ends the form with that button's id. None: every
  // button ends it.
  std::function<bool(HWND form, int id)> onButton;
  // Whether the close box may end the form now; none: always.
  std::function<bool()> mayClose;
  // Centred on this window instead of the screen when given.
  HWND centreOn = nullptr;
  // Once the controls exist, before the form is shown.
  std::function<void(HWND form)> onOpen;
};

// Shows the form centred on the screen and modal to the thread's other
// windows; returns the id it ended with.
int ShowForm(const FormSpec& spec);

// Creates the form and shows it without waiting: the caller keeps the window
// (and destroys it). The form's buttons do nothing but call onButton.
HWND OpenForm(const FormSpec& spec);

// The height in twips that `text` needs in `font` wrapped at `widthTwips`.
int WrappedHeightTwips(const std::wstring& text, HFONT font, int widthTwips);
// The width in twips of one line of `text` in `font`.
int TextWidthTwips(const std::wstring& text, HFONT font);
// A button at least `designed` twips wide and wide enough for its text.
int ButtonWidthTwips(const std::wstring& text, HFONT font, int designed);

}  // namespace tovak::ui
