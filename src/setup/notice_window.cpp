/*
 * Shows a modal notice with text, an OK button, optional keep-log and restart-later check boxes
 * and an optional PNG picture, then returns what was chosen. ShowNoticeWindow keeps the window's
 * state on its own stack and passes its address as the create parameter; NoticeProcedure stores
 * that address on WM_NCCREATE and reads it on later messages. Layout sizes everything from the
 * text, and RunModal returns once Close has destroyed the window.
 */
#include "setup/notice_window.h"

#include <algorithm>

#include "core/language_text.h"
#include "ui/form_layout.h"
#include "ui/picture.h"

namespace tovak::setup {
using namespace ui;
namespace {

constexpr wchar_t kClassName[] = L"TovakNotice1";
constexpr int kPictureId = 104;

// Lives on the stack of ShowNoticeWindow for the whole modal loop, so the fonts stay valid until
// the window is gone.
struct NoticeState {
  const NoticeRequest* request = nullptr;
  NoticeAnswer answer;
  OwnedFont labelFont{L"Arial", 12, false};
  OwnedFont buttonFont{L"MS Shell Dlg", 8, false};
  HWND label = nullptr, ok = nullptr, keepLog = nullptr, restartLater = nullptr;
};

// Label at (1080, 240) twips, 6465 wide (6612 for texts over 40 characters),
// as tall as its wrapped text; the buttons 300 twips below it; the window
// 600 twips taller than the buttons' bottom and 200 wider than the label.
void Layout(HWND window, NoticeState& s) {
  const std::wstring& text = s.request->text;
  int labelLeft = TwipsToPixelsX(1080), labelTop = TwipsToPixelsY(240);
  int labelWidth = TwipsToPixelsX(text.size() > 40 ? 6612 : 6465);
  int labelHeight = WrappedTextHeight(text, s.labelFont.Get(), labelWidth);
  SetWindowPos(s.label, nullptr, labelLeft, labelTop, labelWidth, labelHeight, SWP_NOZORDER);
  int buttonTop = labelTop + labelHeight + TwipsToPixelsY(300);
  int okWidth = TwipsToPixelsX(1215), okHeight = TwipsToPixelsY(375);
  int width = labelLeft + labelWidth + TwipsToPixelsX(200);
  int height = buttonTop + okHeight + TwipsToPixelsY(600);
  // OK is centred in the client width: the outer width minus both fixed frames.
  int okLeft = (width - GetSystemMetrics(SM_CXFIXEDFRAME) * 2 - okWidth) / 2;
  SetWindowPos(s.ok, nullptr, okLeft, buttonTop, okWidth, okHeight, SWP_NOZORDER | SWP_SHOWWINDOW);
  int boxWidth = TwipsToPixelsX(3200);
  // The keep-log box sits left of OK, clamped to at least 1 pixel from the edge when the label is
  // narrow.
  SetWindowPos(s.keepLog, nullptr, std::max(1, okLeft - boxWidth - 10), buttonTop, boxWidth, okHeight, SWP_NOZORDER);
  SetWindowPos(s.restartLater, nullptr, okLeft + okWidth + TwipsToPixelsX(80), buttonTop, boxWidth, okHeight,
               SWP_NOZORDER);
  ShowWindow(s.keepLog, s.request->offerKeepLog ? SW_SHOW : SW_HIDE);
  ShowWindow(s.restartLater, s.request->offerRestartLater ? SW_SHOW : SW_HIDE);
  CentreOnScreen(window, width, height);
}

// The close box never restarts Windows: closing the window is no answer to
// the restart question, so the restart waits (as with the box ticked).
void Close(HWND window, NoticeState& s, bool byCloseBox) {
  auto unchecked = [](HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) != BST_CHECKED; };
  // An unticked keep-log box means the log is removed; a box that was never offered changes
  // nothing.
  if (s.request->offerKeepLog && unchecked(s.keepLog)) s.answer.removeLog = true;
  if (s.request->offerRestartLater && !byCloseBox && unchecked(s.restartLater)) s.answer.restartNow = true;
  DestroyWindow(window);
}

LRESULT CALLBACK NoticeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The pointer is null for the messages that come before WM_NCCREATE, so each case checks it
  // before use.
  auto* s = reinterpret_cast<NoticeState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE: {
      auto* created = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
      break;
    }
    case WM_COMMAND:
      // Only a click on OK closes the window; clicks on the check boxes are left to the controls.
      if (s && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) Close(window, *s, false);
      return 0;
    case WM_CLOSE:
      if (s) Close(window, *s, true);
      return 0;
    case WM_CTLCOLORSTATIC:
      // Static controls draw on the button-face brush with transparent text backgrounds, matching
      // the window's own background.
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

NoticeAnswer ShowNoticeWindow(const NoticeRequest& request) {
  RegisterFormClass(kClassName, NoticeProcedure, GetSysColorBrush(COLOR_BTNFACE));
  NoticeState s;
  s.request = &request;
  // A language of 0 falls back to English for the caption and button texts.
  int language = request.language != 0 ? request.language : kLanguageEnglish;
  std::wstring caption = request.caption.empty() ? LanguageText(language, 22) : request.caption;
  HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME, kClassName, caption.c_str(),
                                WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleW(nullptr), &s);
  // If the window cannot be created, the default answer comes back at once.
  if (!window) return s.answer;
  s.label = AddControl(window, L"STATIC", request.text, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kNoticeTextId,
                       s.labelFont.Get());
  s.ok = AddControl(window, L"BUTTON", LanguageText(language, 23), WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK,
                    s.buttonFont.Get());
  s.keepLog = AddControl(window, L"BUTTON", LanguageText(language, 24), WS_TABSTOP | BS_AUTOCHECKBOX,
                         kNoticeKeepLogId, s.buttonFont.Get());
  s.restartLater = AddControl(window, L"BUTTON", LanguageText(language, 41), WS_TABSTOP | BS_AUTOCHECKBOX,
                              kNoticeRestartLaterId, s.buttonFont.Get());
  if (request.picture)
    CreatePngPicture(window, kPictureId, request.picture, TwipsToPixelsX(240), TwipsToPixelsY(240), TwipsToPixelsX(720),
                     TwipsToPixelsY(720));
  Layout(window, s);
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  SetFocus(s.ok);
  // Returns after Close destroys the window, and then `s.answer` holds the choices.
  RunModal(window);
  return s.answer;
}

}  // namespace tovak::setup
