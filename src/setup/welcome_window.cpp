#include "setup/welcome_window.h"

#include "core/welcome_splash.h"
#include "ui/form_layout.h"

namespace tovak::setup {
using namespace ui;
namespace {

constexpr wchar_t kClassName[] = L"TovakFadeWelcome";
constexpr UINT_PTR kTimer1 = 1, kTimer2 = 2;
constexpr COLORREF kYellow = RGB(255, 255, 0);  // colour value 65535

struct SplashState {
  FadeColours colours{231, 228, 215};
  HBRUSH background = nullptr;
  std::unique_ptr<OwnedFont> titleFont, nameFont;
  bool finished = false;
};

void SetBackground(HWND window, SplashState& s) {
  if (s.background) DeleteObject(s.background);
  s.background = CreateSolidBrush(RGB(s.colours.red, s.colours.green, s.colours.blue));
  InvalidateRect(window, nullptr, TRUE);
}

void Paint(HWND window, SplashState& s) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT area;
  GetClientRect(window, &area);
  FillRect(dc, &area, s.background);
  // Shape1: a 3-pixel frame round the whole form.
  HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
  for (int i = 0; i < 3; ++i) {
    RECT ring{area.left + i, area.top + i, area.right - i, area.bottom - i};
    FrameRect(dc, &ring, frame);
  }
  DeleteObject(frame);
  EndPaint(window, &paint);
}

LRESULT CALLBACK SplashProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<SplashState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      break;
    case WM_TIMER:
      if (!s) return 0;
      if (wParam == kTimer1) {
        if (FadeTick(s->colours)) {
          KillTimer(window, kTimer1);
          SetTimer(window, kTimer2, 1500, nullptr);
        }
        SetBackground(window, *s);
      } else if (wParam == kTimer2) {
        KillTimer(window, kTimer2);  // the continuation runs once
        s->finished = true;
      }
      return 0;
    case WM_PAINT:
      if (s) {
        Paint(window, *s);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_CTLCOLORSTATIC:
      if (s) {
        SetTextColor(reinterpret_cast<HDC>(wParam), kYellow);
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(s->background);
      }
      break;
    case WM_CLOSE:
      return 0;  // no control box: only Setup closes it
    case WM_DESTROY:
      if (s && s->background) DeleteObject(s->background);
      if (s) s->background = nullptr;
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The labels span the form; they stay inside its frame.
HWND AddLabel(HWND parent, const std::wstring& text, int id, int left, int top, int width, int height, HFONT font) {
  constexpr int kFrame = 3;
  HWND label = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX,
                               TwipsToPixelsX(left) + kFrame, TwipsToPixelsY(top), TwipsToPixelsX(width) - 2 * kFrame,
                               TwipsToPixelsY(height), parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleW(nullptr), nullptr);
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return label;
}

}  // namespace

struct WelcomeWindow::State : SplashState {};

WelcomeWindow::WelcomeWindow() : state_(std::make_unique<State>()) {}

WelcomeWindow::~WelcomeWindow() { Close(); }

void WelcomeWindow::Close() {
  if (window_) DestroyWindow(window_);
  window_ = nullptr;
}

void WelcomeWindow::ShowAndFade(const std::wstring& welcome, const std::wstring& name, int namePoints) {
  Close();
  RegisterFormClass(kClassName, SplashProcedure, nullptr);
  SplashState& s = *state_;
  s = SplashState();
  s.background = CreateSolidBrush(RGB(s.colours.red, s.colours.green, s.colours.blue));
  s.titleFont = std::make_unique<OwnedFont>(L"Arial", 24, true);
  s.nameFont = std::make_unique<OwnedFont>(L"Arial", namePoints, true);
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP | WS_BORDER, 0, 0, 10, 10,
                            nullptr, nullptr, GetModuleHandleW(nullptr), &s);
  if (!window_) return;
  AddLabel(window_, welcome, kWelcomeTitleId, 0, 795, 6375, 570, s.titleFont->Get());
  AddLabel(window_, name, kWelcomeNameId, 0, 1335, 6360, 555, s.nameFont->Get());
  CentreOnScreen(window_, TwipsToPixelsX(6375), TwipsToPixelsY(2655));
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  SetTimer(window_, kTimer1, 100, nullptr);
  MSG message;
  while (!s.finished && GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace tovak::setup
