/*
 * Builds Win32 forms from a FormSpec. Create registers one window class and makes a captioned
 * popup sized so its client area matches the spec. It then adds each control, centres, shows and
 * focuses the form. FormProcedure finds the form's FormState through GWLP_USERDATA, paints the
 * background and an optional white band, and turns button clicks and the close box into an end.
 * ShowForm keeps the state on its stack and runs a modal loop until the window is gone; OpenForm
 * puts the state on the heap, and the window deletes it at WM_NCDESTROY.
 */
#include "ui/form.h"

#include "ui/form_layout.h"
#include "ui/picture.h"

namespace tovak::ui {

// AddControl compares a control's kind with these arrays by address, so a FormControl must point
// at these arrays themselves, not at a copy of their text.
const wchar_t kIconPicture[] = L"TovakIconPicture";
const wchar_t kPngPicture[] = L"TovakPngPictureKind";

namespace {

constexpr wchar_t kFormClass[] = L"TovakForm";

// One form's data. For a modal form the answer is read after the window is destroyed, which is why
// End stores it before calling DestroyWindow.
struct FormState {
  FormSpec spec;
  int answer = 0;
  bool modal = false;
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  ~FormState() { DeleteObject(white); }
};

FormState* StateOf(HWND window) { return reinterpret_cast<FormState*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

void End(HWND window, FormState& s, int answer) {
  s.answer = answer;
  DestroyWindow(window);
}

// True when the control's top edge, in the form's client coordinates, lies above the bottom of the
// white band. At 96 DPI a 1200-twip band is 80 pixels, so a label whose top is at 60 pixels gets
// the white brush.
bool OnWhiteBand(HWND control, const FormState& s) {
  if (s.spec.whiteBandHeight <= 0) return false;
  RECT place;
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  return place.top < TwipsToPixelsY(s.spec.whiteBandHeight);
}

void PaintBackground(HWND window, HDC dc, const FormState& s) {
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  if (s.spec.whiteBandHeight <= 0) return;
  RECT band = client;
  band.bottom = TwipsToPixelsY(s.spec.whiteBandHeight);
  FillRect(dc, &band, s.white);
}

LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_NCCREATE stores the state, hence the checks below.
  FormState* s = StateOf(window);
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      break;
    case WM_ERASEBKGND:
      if (!s) break;
      PaintBackground(window, reinterpret_cast<HDC>(wParam), *s);
      return 1;
    case WM_CTLCOLORSTATIC: {
      if (!s) break;
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      // Labels, and PNG pictures (which ask for this brush when they paint), get white on the band
      // and the button face elsewhere.
      if (OnWhiteBand(reinterpret_cast<HWND>(lParam), *s)) return reinterpret_cast<LRESULT>(s->white);
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_COMMAND:
      if (s && HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        // onButton may destroy the window itself, so only a modal form that still exists is ended;
        // a form from OpenForm never ends here.
        const bool ends = s->spec.onButton ? s->spec.onButton(window, id) : true;
        if (ends && s->modal && IsWindow(window)) End(window, *s, id);
      }
      return 0;
    case WM_CLOSE:
      // For a form from OpenForm the close box does nothing; its caller destroys the window.
      if (s && s->modal && (!s->spec.mayClose || s->spec.mayClose())) End(window, *s, s->spec.closeAnswer);
      return 0;
    case WM_NCDESTROY:
      // Only an open form's heap state is freed here; a modal form's state belongs to ShowForm's
      // frame.
      if (s && !s->modal) delete s;
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND AddControl(HWND form, const FormControl& c) {
  if (c.kind == kPngPicture)
    return CreatePngPicture(form, c.id, c.picture, TwipsToPixelsX(c.left), TwipsToPixelsY(c.top),
                            TwipsToPixelsX(c.width), TwipsToPixelsY(c.height));
  // An icon kind becomes a STATIC with SS_ICON at the system icon size, so its width and height
  // fields are ignored.
  const bool icon = c.kind == kIconPicture;
  const DWORD style = WS_CHILD | WS_VISIBLE | c.style | (icon ? SS_ICON : 0);
  const int width = icon ? GetSystemMetrics(SM_CXICON) : TwipsToPixelsX(c.width);
  const int height = icon ? GetSystemMetrics(SM_CYICON) : TwipsToPixelsY(c.height);
  HWND control = CreateWindowExW(0, icon ? L"STATIC" : c.kind, c.text.c_str(), style, TwipsToPixelsX(c.left),
                                 TwipsToPixelsY(c.top), width, height, form,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), GetModuleHandleW(nullptr),
                                 nullptr);
  if (icon) SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, c.icon)), 0);
  if (c.font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(c.font), FALSE);
  return control;
}

void CentreOnWindow(HWND window, HWND other, int width, int height) {
  RECT around;
  if (!GetWindowRect(other, &around)) return;
  SetWindowPos(window, nullptr, around.left + (around.right - around.left - width) / 2,
               around.top + (around.bottom - around.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A modal form's state lives on its caller's stack; a form left open owns its
// state, which goes with the window.
HWND Create(FormState* s) {
  RegisterFormClass(kFormClass, FormProcedure, nullptr);
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU, exStyle = WS_EX_DLGMODALFRAME;
  RECT outer{0, 0, TwipsToPixelsX(s->spec.clientWidth), TwipsToPixelsY(s->spec.clientHeight)};
  AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  HWND window = CreateWindowExW(exStyle, kFormClass, s->spec.caption.c_str(), style, 0, 0, outer.right - outer.left,
                                outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleW(nullptr), s);
  if (!window) return nullptr;
  for (const FormControl& c : s->spec.controls) AddControl(window, c);
  if (s->spec.onOpen) s->spec.onOpen(window);
  // CentreOnScreen also sets the outer size, and CentreOnWindow then only moves the form. For
  // example, a 200-pixel form over a 400-pixel window at left 100 goes to left 200.
  CentreOnScreen(window, outer.right - outer.left, outer.bottom - outer.top);
  if (s->spec.centreOn) CentreOnWindow(window, s->spec.centreOn, outer.right - outer.left, outer.bottom - outer.top);
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  if (s->spec.defaultButton) {
    HWND button = GetDlgItem(window, s->spec.defaultButton);
    SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    SetFocus(button);
  }
  return window;
}

}  // namespace

HWND OpenForm(const FormSpec& spec) {
  auto* s = new FormState;
  s->spec = spec;
  HWND window = Create(s);
  if (!window) delete s;
  return window;
}

int ShowForm(const FormSpec& spec) {
  FormState s;
  s.spec = spec;
  s.modal = true;
  // The close answer is also what comes back when the window cannot be created.
  s.answer = spec.closeAnswer;
  HWND window = Create(&s);
  if (window) RunModal(window);
  return s.answer;
}

int WrappedHeightTwips(const std::wstring& text, HFONT font, int widthTwips) {
  return PixelsToTwipsY(WrappedTextHeight(text, font, TwipsToPixelsX(widthTwips)));
}

int TextWidthTwips(const std::wstring& text, HFONT font) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  SIZE size{};
  GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return PixelsToTwipsX(size.cx);
}

int ButtonWidthTwips(const std::wstring& text, HFONT font, int designed) {
  // 360 twips is a quarter inch of margin: text 900 twips wide needs 1260, which beats a designed
  // width of 1215.
  const int needed = TextWidthTwips(text, font) + 360;
  return needed > designed ? needed : designed;
}

}  // namespace tovak::ui
