// What the windows of Setup share: twips turned into pixels at the real DPI,
// fonts by face, size and charset, and the text size of a word-wrapped label.
#pragma once

#include <string>

#include "platform/win32/win32_api.h"

namespace tovak::setup {

// Twips (1/1440 inch) to pixels of the screen, across and down.
int TwipsToPixelsX(int twips);
int TwipsToPixelsY(int twips);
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

// Runs the window's own message loop while it exists, with every other window
// of the thread disabled: a modal window without a dialog template.
void RunModal(HWND window);

}  // namespace tovak::setup
