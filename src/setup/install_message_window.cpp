/*
 * Shows a modeless popup with a caption and no close button, holding one bold Arial label, and
 * keeps the wait cursor over it. Show closes any earlier window, registers the class, creates the
 * window and its label, sets the font, centres the window at its twip size, shows it and drains
 * pending messages so it paints before the caller goes on working. Close destroys the window and
 * then frees the font, and the destructor calls Close. The procedure swallows WM_CLOSE.
 */
#include "setup/install_message_window.h"

#include "ui/form_layout.h"

namespace tovak::setup {
using namespace ui;
namespace {

constexpr wchar_t kClassName[] = L"TovakInstallMessage";
// The label is inset 240 twips on each side, so it is 6210 - 480 = 5730 twips wide.
constexpr int kWidthTwips = 6210, kHeightTwips = 1575;

LRESULT CALLBACK MessageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) return 0;  // only Setup closes it
  if (message == WM_SETCURSOR) {
    // The cursor stays the wait cursor whenever it is over the window.
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return TRUE;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// Owns the label's font for as long as the window exists.
struct InstallMessageWindow::Fonts {
  OwnedFont label{L"Arial", 12, true};
};

InstallMessageWindow::InstallMessageWindow() = default;
InstallMessageWindow::~InstallMessageWindow() { Close(); }

void InstallMessageWindow::Show(const std::wstring& caption, const std::wstring& text) {
  Close();
  RegisterFormClass(kClassName, MessageProcedure, GetSysColorBrush(COLOR_BTNFACE));
  fonts_ = std::make_unique<Fonts>();
  // The 10 by 10 size at 0,0 is only temporary; CentreOnScreen sets the real size and place.
  window_ = CreateWindowExW(WS_EX_DLGMODALFRAME, kClassName, caption.c_str(), WS_POPUP | WS_CAPTION, 0, 0, 10, 10,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  // If creation fails, Show returns quietly; the font stays allocated until Close.
  if (!window_) return;
  HWND label = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX, TwipsToPixelsX(240),
                               TwipsToPixelsY(360), TwipsToPixelsX(kWidthTwips - 480), TwipsToPixelsY(600), window_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kInstallMessageTextId)),
                               GetModuleHandleW(nullptr), nullptr);
  // FALSE skips an immediate redraw; the window is not visible yet.
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_->label.Get()), FALSE);
  CentreOnScreen(window_, TwipsToPixelsX(kWidthTwips), TwipsToPixelsY(kHeightTwips));
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  ProcessPendingMessages();
}

void InstallMessageWindow::Close() {
  if (window_) DestroyWindow(window_);
  window_ = nullptr;
  // The font is freed only after the window and its label are gone.
  fonts_.reset();
}

void InstallMessageWindow::ProcessPendingMessages() {
  MSG message;
  // A null window makes PeekMessageW take messages for every window of the thread, not only this
  // one.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace tovak::setup
