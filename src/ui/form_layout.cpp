/*
 * Shared Win32 helpers: unit conversion at the screen's DPI, font creation, text measuring, window
 * placement, class registration, and a modal message loop that stands in for a dialog template.
 * Every conversion reads the DPI afresh from a screen DC.
 */
#include "ui/form_layout.h"

#include <vector>

#include "resource_ids.h"

namespace tovak::ui {
namespace {

int ScreenDpi(int axis) {
  HDC screen = GetDC(nullptr);
  // Falls back to 96 DPI when no screen DC or no positive value is available.
  int dpi = screen ? GetDeviceCaps(screen, axis) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

BOOL CALLBACK CollectThreadWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

}  // namespace

// 1440 twips make an inch: at 96 DPI, 720 twips give 48 pixels, and at 120 DPI they give 60.
// MulDiv rounds instead of truncating.
int TwipsToPixelsX(int twips) { return MulDiv(twips, ScreenDpi(LOGPIXELSX), 1440); }
int TwipsToPixelsY(int twips) { return MulDiv(twips, ScreenDpi(LOGPIXELSY), 1440); }
int PixelsToTwipsX(int pixels) { return MulDiv(pixels, 1440, ScreenDpi(LOGPIXELSX)); }
int PixelsToTwipsY(int pixels) { return MulDiv(pixels, 1440, ScreenDpi(LOGPIXELSY)); }

OwnedFont::OwnedFont(const wchar_t* face, double points, bool bold, int charset) {
  LOGFONTW font{};
  // A negative height asks for the character height: 9 points at 96 DPI is 9*96/72 = 12, so
  // lfHeight is -12.
  font.lfHeight = -static_cast<LONG>(points * ScreenDpi(LOGPIXELSY) / 72.0 + 0.5);
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = static_cast<BYTE>(charset);
  font.lfQuality = DEFAULT_QUALITY;
  lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
  font_ = CreateFontIndirectW(&font);
}

OwnedFont::~OwnedFont() {
  if (font_) DeleteObject(font_);
}

int WrappedTextHeight(const std::wstring& text, HFONT font, int widthPixels) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  // With DT_CALCRECT nothing is drawn: DrawTextW keeps the width and grows bottom from 0 to the
  // wrapped height.
  RECT area{0, 0, widthPixels, 0};
  DrawTextW(screen, text.c_str(), static_cast<int>(text.size()), &area, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return area.bottom - area.top;
}

void CentreOnScreen(HWND window, int width, int height) {
  // Starts as the full screen, so a usable area remains if the work area cannot be read.
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  int left = work.left + (work.right - work.left - width) / 2;
  int top = work.top + (work.bottom - work.top - height) / 2;
  SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void RegisterFormClass(const wchar_t* className, WNDPROC procedure, HBRUSH background) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  // The first registration of a name wins, background brush included.
  if (GetClassInfoExW(GetModuleHandleW(nullptr), className, &existing)) return;
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = procedure;
  form.hInstance = GetModuleHandleW(nullptr);
  form.hIcon = LoadIconW(form.hInstance, MAKEINTRESOURCEW(kIconResourceId));
  form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  form.hbrBackground = background;
  form.lpszClassName = className;
  RegisterClassExW(&form);
}

HWND AddControl(HWND parent, const wchar_t* kind, const std::wstring& text, DWORD style, int id, HFONT font) {
  // Created without WS_VISIBLE and at zero size, so it stays hidden until the caller moves and
  // shows it.
  HWND control = CreateWindowExW(0, kind, text.c_str(), WS_CHILD | style, 0, 0, 0, 0, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

void RunModal(HWND window) {
  std::vector<HWND> others;
  EnumThreadWindows(GetCurrentThreadId(), CollectThreadWindow, reinterpret_cast<LPARAM>(&others));
  std::vector<HWND> disabled;
  for (HWND other : others) {
    // Only windows this call disabled are re-enabled afterwards, so windows that were already
    // disabled stay that way.
    if (other != window && IsWindowEnabled(other)) {
      EnableWindow(other, FALSE);
      disabled.push_back(other);
    }
  }
  MSG message;
  // Ends once the window is destroyed, or when GetMessageW returns 0 for WM_QUIT or -1 for an
  // error. IsDialogMessageW supplies Tab and Enter handling.
  while (IsWindow(window) && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(window, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  for (HWND other : disabled) EnableWindow(other, TRUE);
}

}  // namespace tovak::ui
