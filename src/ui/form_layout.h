// What the windows of both programs share: twips turned into pixels at the real DPI,
// fonts by face, size and charset, and the text size of a word-wrapped label.
#pragma once

#include <string>

#include "platform/win32/win32_api.h"

namespace tovak::ui {

// Twips (1/1440 inch) to pixels of the screen, across and down.
int TwipsToPixelsX(int twips);
int TwipsToPixelsY(int twips);
int PixelsToTwipsX(int pixels);
int PixelsToTwipsY(int pixels);

// A font the window owns; deleted with it.
class OwnedFont {
 public:
  OwnedFont() = default;
  OwnedFont(const wchar_t* face, double points, bool bold, int charset = DEFAULT_CHARSET);
  ~OwnedFont();
  OwnedFont(const OwnedFont&) = delete;
  OwnedFont& operator=(const OwnedFont&) = delete;
  HFONT Get() const { return font_; }

 private:
  HFONT font_ = nullptr;
};

// The height in pixels `text` takes in `font` when wrapped at `widthPixels`.
int WrappedTextHeight(const std::wstring& text, HFONT font, int widthPixels);

// Places a window of the given outer size (pixels) in the middle of the work area.
void CentreOnScreen(HWND window, int width, int height);

// Registers a window class once (later calls do nothing).
void RegisterFormClass(const wchar_t* className, WNDPROC procedure, HBRUSH background);

// A child control of `kind` ("STATIC", "BUTTON" ...) with its text, style,
// control id and font, placed later.
HWND AddControl(HWND parent, const wchar_t* kind, const std::wstring& text, DWORD style, int id, HFONT font);

// Runs the window's own message loop while it exists, with every other window
// of the thread disabled: a modal window without a dialog template.
void RunModal(HWND window);

}  // namespace tovak::ui
