#include "setup/install_question_window.h"

#include "ui/form_layout.h"

namespace tovak::setup {
using namespace ui;
namespace {

constexpr wchar_t kClassName[] = L"TovakInstallQuestion";

struct QuestionState {
  bool continueSelected = false;
  OwnedFont labelFont{L"Arial", 12, false};
  OwnedFont buttonFont{L"Arial", 14.25, true};
  HWND label = nullptr, yes = nullptr, no = nullptr;
};

// Label at (960, 120) twips, 6300 wide for texts over 40 characters, as tall
// as its wrapped text; No at 1680 and Yes at 3960 (1575 x 495) 200 twips
// below it; the window 600 twips taller than the buttons' bottom and 200
// wider than the label.
void Layout(HWND window, QuestionState& s, const std::wstring& text) {
  const int labelLeft = TwipsToPixelsX(960), labelTop = TwipsToPixelsY(120);
  const int labelWidth = TwipsToPixelsX(text.size() > 40 ? 6300 : 5000);
  const int labelHeight = WrappedTextHeight(text, s.labelFont.Get(), labelWidth);
  SetWindowPos(s.label, nullptr, labelLeft, labelTop, labelWidth, labelHeight, SWP_NOZORDER);
  const int buttonTop = labelTop + labelHeight + TwipsToPixelsY(200);
  const int buttonWidth = TwipsToPixelsX(1575), buttonHeight = TwipsToPixelsY(495);
  SetWindowPos(s.no, nullptr, TwipsToPixelsX(1680), buttonTop, buttonWidth, buttonHeight, SWP_NOZORDER);
  SetWindowPos(s.yes, nullptr, TwipsToPixelsX(3960), buttonTop, buttonWidth, buttonHeight, SWP_NOZORDER);
  CentreOnScreen(window, labelLeft + labelWidth + TwipsToPixelsX(200), buttonTop + buttonHeight + TwipsToPixelsY(600));
}

LRESULT CALLBACK QuestionProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<QuestionState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE: {
      auto* created = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
      break;
    }
    case WM_COMMAND:
      if (s && HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == kQuestionYesId || LOWORD(wParam) == kQuestionNoId)) {
        s->continueSelected = LOWORD(wParam) == kQuestionYesId;
        DestroyWindow(window);
      }
      return 0;
    case WM_CLOSE:
      if (s) s->continueSelected = false;
      DestroyWindow(window);
      return 0;
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool AskInstallQuestion(const CloseProgramsQuestion& question) {
  RegisterFormClass(kClassName, QuestionProcedure, GetSysColorBrush(COLOR_BTNFACE));
  QuestionState s;
  HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME, kClassName, question.caption.c_str(),
                                WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleW(nullptr), &s);
  if (!window) return false;
  s.label = AddControl(window, L"STATIC", question.text, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kQuestionTextId,
                       s.labelFont.Get());
  s.no = AddControl(window, L"BUTTON", question.no, WS_VISIBLE | WS_TABSTOP, kQuestionNoId, s.buttonFont.Get());
  s.yes = AddControl(window, L"BUTTON", question.yes, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, kQuestionYesId,
                     s.buttonFont.Get());
  Layout(window, s, question.text);
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  SetFocus(s.yes);
  RunModal(window);
  return s.continueSelected;
}

}  // namespace tovak::setup
