#include "setup/wizard_window.h"

#include <algorithm>
#include <map>
#include <utility>

#include "core/language_font.h"
#include "core/language_text.h"
#include "core/text_helpers.h"
#include "platform/win32/com_object.h"
#include "platform/win32/win32_api.h"
#include "setup/wizard_control_ids.h"
#include "ui/form.h"
#include "ui/form_layout.h"
#include "ui/picture.h"

#include <commctrl.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace tovak::setup {
namespace {

using platform::win32::ComPtr;

constexpr wchar_t kClassName[] = L"TovakWizard1";
constexpr double kDesignedPoints = 8;
constexpr COLORREF kLinkColour = RGB(0, 0, 255), kLinkHoverColour = RGB(128, 0, 128);
constexpr CLSID kTaskbarList{0x56fdf344, 0xfd6d, 0x11d0, {0x95, 0x8a, 0x00, 0x60, 0x97, 0xc9, 0xa0, 0x90}};

// Every control of the face but the progress bar, in tab order.
struct ControlSpec {
  int id;
  WizardControl WizardFace::*member;
  const wchar_t* kind;
  DWORD style;
};
constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX, kBox = BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP,
                kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP;
const ControlSpec kControls[] = {
    {kWizardTitleId, &WizardFace::title, L"STATIC", kLabel},
    {kWizardInstructionsId, &WizardFace::instructions, L"STATIC", kLabel},
    {kWizardFolderId, &WizardFace::folder, L"STATIC", kLabel | SS_LEFTNOWORDWRAP},
    {kWizardChangeId, &WizardFace::change, L"STATIC", kLabel | SS_NOTIFY},
    {kWizardMoreInstructionsId, &WizardFace::moreInstructions, L"STATIC", kLabel},
    {kWizardRestartTitleId, &WizardFace::restartTitle, L"STATIC", kLabel},
    {kWizardInfoTextId, &WizardFace::infoText, L"EDIT",
     ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP},
    {kWizardAgreeId, &WizardFace::agree, L"BUTTON", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP},
    {kWizardDisagreeId, &WizardFace::disagree, L"BUTTON", BS_AUTORADIOBUTTON},
    {kWizardAllUsersId, &WizardFace::allUsers, L"BUTTON", kBox},
    {kWizardCurrentUserId, &WizardFace::currentUser, L"BUTTON", kBox},
    {kWizardProgramsId, &WizardFace::programs, L"BUTTON", kBox},
    {kWizardStartMenuId, &WizardFace::startMenu, L"BUTTON", kBox},
    {kWizardDesktopId, &WizardFace::desktop, L"BUTTON", kBox},
    {kWizardRebootId, &WizardFace::reboot, L"BUTTON", kBox},
    {kWizardOpenProgramId, &WizardFace::openProgram, L"BUTTON", kBox},
    {kWizardReadmeId, &WizardFace::readme, L"BUTTON", kBox},
    {kWizardPercentId, &WizardFace::percent, L"STATIC", kLabel},
    {kWizardNextId, &WizardFace::next, L"BUTTON", kButton},
    {kWizardBackId, &WizardFace::back, L"BUTTON", kButton},
    {kWizardOkId, &WizardFace::ok, L"BUTTON", kButton},
    {kWizardCancelId, &WizardFace::cancel, L"BUTTON", kButton},
};

const std::pair<int, WizardBox> kBoxes[] = {
    {kWizardProgramsId, WizardBox::Programs},   {kWizardStartMenuId, WizardBox::StartMenu},
    {kWizardDesktopId, WizardBox::Desktop},     {kWizardAllUsersId, WizardBox::AllUsers},
    {kWizardCurrentUserId, WizardBox::CurrentUser}, {kWizardRebootId, WizardBox::Reboot},
    {kWizardOpenProgramId, WizardBox::OpenProgram}, {kWizardReadmeId, WizardBox::Readme},
};

RECT PixelRect(const TwipRect& r) {
  const int left = ui::TwipsToPixelsX(r.left), top = ui::TwipsToPixelsY(r.top);
  return {left, top, left + ui::TwipsToPixelsX(r.width), top + ui::TwipsToPixelsY(r.height)};
}

// OLE for the window's life: the folder browser's new style and the taskbar
// list need it on this thread.
class OleScope {
 public:
  OleScope() : result_(OleInitialize(nullptr)) {}
  ~OleScope() {
    if (SUCCEEDED(result_)) OleUninitialize();
  }
  OleScope(const OleScope&) = delete;
  OleScope& operator=(const OleScope&) = delete;

 private:
  HRESULT result_;
};

// A picture of the face, loaded once per source.
struct ShownPicture {
  bool loaded = false;
  WizardPicture source;
  ui::UniqueBitmap bitmap;
  ui::AlphaPicture decoded;
  HBITMAP Get() const { return bitmap ? bitmap.Get() : decoded.Get(); }
};

void LoadPicture(ShownPicture& picture, const WizardPicture& source) {
  if (picture.loaded && picture.source.source == source.source && picture.source.name == source.name) return;
  picture.loaded = true;
  picture.source = source;
  picture.bitmap = ui::UniqueBitmap();
  picture.decoded = ui::AlphaPicture();
  switch (source.source) {
    case PictureSource::BitmapResource: picture.bitmap = ui::LoadBitmapResource(source.name.c_str()); break;
    case PictureSource::JpegResource: picture.decoded = ui::LoadRcDataPicture(source.name.c_str()); break;
    case PictureSource::File: picture.decoded = ui::LoadPictureFile(source.name); break;
  }
}

void DrawPicture(HDC dc, const ShownPicture& picture, const TwipRect& place, bool halftone) {
  HBITMAP bitmap = picture.Get();
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return;
  HDC source = CreateCompatibleDC(dc);
  if (!source) return;
  HGDIOBJ old = SelectObject(source, bitmap);
  SetStretchBltMode(dc, halftone ? HALFTONE : COLORONCOLOR);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  const RECT box = PixelRect(place);
  StretchBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, source, 0, 0, info.bmWidth,
             std::abs(info.bmHeight), SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM start) {
  if (message == BFFM_INITIALIZED) SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, start);
  return 0;
}

}  // namespace

struct Win32WizardWindow::State {
  explicit State(int picture) : questionPicture(picture) {}
  ~State() { DeleteObject(white); }

  OleScope ole;  // first: released last
  int questionPicture;
  HWND window = nullptr;
  HWND progress = nullptr;
  std::map<int, HWND> controls;
  std::map<int, std::wstring> texts;  // what each control shows now
  std::map<std::pair<int, bool>, std::unique_ptr<ui::OwnedFont>> fonts;
  int fontLanguage = -1;
  Wizard* wizard = nullptr;
  bool failed = false;
  WizardFace face;
  bool anyFace = false;
  ShownPicture left, small;
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  bool linkHover = false;
  ComPtr<ITaskbarList3> taskbar;
  bool taskbarTried = false, taskbarReady = false;

  HWND Control(int id) const {
    auto found = controls.find(id);
    return found == controls.end() ? nullptr : found->second;
  }

  // Every call into the wizard: nothing it throws may cross the window
  // procedure; a failure ends the message loop.
  template <typename Action>
  void Call(Action action) {
    if (!wizard || failed) return;
    try {
      action(*wizard);
    } catch (...) {
      failed = true;
    }
  }

  HFONT Font(int points, bool bold);
  void CreateControls();
  void ApplyControl(int id, const WizardControl& control, bool checkable);
  void ApplyProgress(const WizardFace& face);
  void Place(const WizardFace& face);
  void Paint();
  bool SetCursor(HWND over);
  void Command(int id);
};

HFONT Win32WizardWindow::State::Font(int points, bool bold) {
  const LanguageFont language = LanguageFontFor(face.languageBase);
  if (fontLanguage != face.languageBase) {
    fonts.clear();  // a control keeps its font until Show gives it a new one
    fontLanguage = face.languageBase;
  }
  auto& font = fonts[{points, bold}];
  if (!font) {
    const std::wstring faceName = language.face.empty() ? L"Tahoma" : language.face;
    font = std::make_unique<ui::OwnedFont>(faceName.c_str(), points ? points : kDesignedPoints, bold,
                                           language.applies ? language.charset : DEFAULT_CHARSET);
  }
  return font->Get();
}

void Win32WizardWindow::State::CreateControls() {
  for (const ControlSpec& spec : kControls)
    controls[spec.id] = ui::AddControl(window, spec.kind, L"", spec.style, spec.id, nullptr);
}

void Win32WizardWindow::State::ApplyControl(int id, const WizardControl& control, bool checkable) {
  HWND handle = Control(id);
  if (!handle) return;
  const RECT place = PixelRect(control.place);
  SetWindowPos(handle, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  HFONT font = Font(control.points, control.bold);
  if (reinterpret_cast<HFONT>(SendMessageW(handle, WM_GETFONT, 0, 0)) != font)
    SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  std::wstring& shown = texts[id];
  if (shown != control.text || !anyFace) {
    shown = control.text;
    SetWindowTextW(handle, shown.c_str());
  }
  if (checkable) SendMessageW(handle, BM_SETCHECK, control.checked ? BST_CHECKED : BST_UNCHECKED, 0);
  EnableWindow(handle, control.enabled);
  ShowWindow(handle, control.visible ? SW_SHOWNA : SW_HIDE);
}

// The themed bar, or the smooth classic one: which one is settled before
// the first face and holds for the run.
void Win32WizardWindow::State::ApplyProgress(const WizardFace& shown) {
  if (!progress) {
    const DWORD style = WS_CHILD | (shown.classicProgress ? PBS_SMOOTH : 0);
    progress = ui::AddControl(window, PROGRESS_CLASSW, L"", style, kWizardProgressId, nullptr);
  }
  const RECT place = PixelRect(shown.progress.place);
  SetWindowPos(progress, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(progress, PBM_SETRANGE32, 0, std::max(shown.progressMax, 1));
  SendMessageW(progress, PBM_SETPOS, shown.progressValue, 0);
  ShowWindow(progress, shown.progress.visible ? SW_SHOWNA : SW_HIDE);
}

// The window's client area is the designed size; it stays centred.
void Win32WizardWindow::State::Place(const WizardFace& shown) {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  RECT outer{0, 0, ui::TwipsToPixelsX(shown.geometry.windowWidth), ui::TwipsToPixelsY(shown.geometry.windowHeight)};
  AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  ui::CentreOnScreen(window, outer.right - outer.left, outer.bottom - outer.top);
}

void Win32WizardWindow::State::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  if (anyFace) {
    const RECT panel = PixelRect(face.geometry.panel);
    FillRect(dc, &panel, white);
    DrawPicture(dc, left, face.geometry.leftPicture, face.resampleLeftPicture);
    DrawPicture(dc, small, face.geometry.smallPicture, false);
  }
  EndPaint(window, &paint);
}

// The wait cursor over the whole window while the face asks for it; the
// hand over the Change link, which turns purple while the mouse is on it.
bool Win32WizardWindow::State::SetCursor(HWND over) {
  if (face.waitCursor) {
    ::SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return true;
  }
  HWND link = Control(kWizardChangeId);
  const bool onLink = over == link && link;
  if (onLink != linkHover) {
    linkHover = onLink;
    InvalidateRect(link, nullptr, TRUE);
  }
  if (!onLink) return false;
  ::SetCursor(LoadCursorW(nullptr, IDC_HAND));
  return true;
}

void Win32WizardWindow::State::Command(int id) {
  for (const auto& [boxId, box] : kBoxes) {
    if (boxId != id) continue;
    const bool checked = SendMessageW(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    return Call([box = box, checked](Wizard& w) { w.Tick(box, checked); });
  }
  switch (id) {
    case kWizardNextId: return Call([](Wizard& w) { w.Next(); });
    case kWizardBackId: return Call([](Wizard& w) { w.Back(); });
    case kWizardOkId: return Call([](Wizard& w) { w.Ok(); });
    case kWizardCancelId:
    case IDCANCEL: return Call([](Wizard& w) { w.Cancel(); });
    case kWizardAgreeId: return Call([](Wizard& w) { w.Agree(); });
    case kWizardDisagreeId: return Call([](Wizard& w) { w.Disagree(); });
    case kWizardChangeId: return Call([](Wizard& w) { w.Change(); });
    case IDOK:  // Enter where no button has the focus: the button that goes on
      if (face.next.visible && face.next.enabled) return Command(kWizardNextId);
      if (face.ok.visible && face.ok.enabled) return Command(kWizardOkId);
      return;
  }
}

namespace {

Win32WizardWindow::State* StateOf(HWND window) {
  return reinterpret_cast<Win32WizardWindow::State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK WizardProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Win32WizardWindow::State* s = StateOf(window);
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (!s) break;
      s->Paint();
      return 0;
    case WM_CTLCOLORSTATIC: {
      if (!s) break;
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkMode(dc, TRANSPARENT);
      const bool link = reinterpret_cast<HWND>(lParam) == s->Control(kWizardChangeId);
      SetTextColor(dc, link ? (s->linkHover ? kLinkHoverColour : kLinkColour) : GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<LRESULT>(s->white);
    }
    case WM_SETCURSOR:
      if (s && s->SetCursor(reinterpret_cast<HWND>(wParam))) return TRUE;
      break;
    case WM_COMMAND:
      if (s && HIWORD(wParam) == BN_CLICKED) s->Command(LOWORD(wParam));
      return 0;
    case WM_CLOSE:  // the close box is Cancel; the wizard decides whether Setup ends
      if (s) s->Call([](Wizard& w) { w.Cancel(); });
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

Win32WizardWindow::Win32WizardWindow(int questionPicture) : s_(std::make_unique<State>(questionPicture)) {
  ui::RegisterFormClass(kClassName, WizardProcedure, nullptr);
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  s_->window = CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, L"", style, CW_USEDEFAULT, CW_USEDEFAULT, 100, 100,
                               nullptr, nullptr, GetModuleHandleW(nullptr), s_.get());
  if (s_->window) s_->CreateControls();
}

Win32WizardWindow::~Win32WizardWindow() { Destroy(); }

bool Win32WizardWindow::Created() const { return s_->window != nullptr; }
bool Win32WizardWindow::Failed() const { return s_->failed; }
void Win32WizardWindow::Attach(Wizard* wizard) { s_->wizard = wizard; }

void Win32WizardWindow::Destroy() {
  if (!s_->window) return;
  DestroyWindow(s_->window);
  s_->window = nullptr;
  s_->controls.clear();
  s_->progress = nullptr;
}

void Win32WizardWindow::Show(const WizardFace& face) {
  State& s = *s_;
  if (!s.window) return;
  const bool resized = !s.anyFace || !(face.geometry.panel == s.face.geometry.panel) ||
                       face.geometry.windowWidth != s.face.geometry.windowWidth ||
                       face.geometry.windowHeight != s.face.geometry.windowHeight;
  if (!s.anyFace || face.caption != s.face.caption) SetWindowTextW(s.window, face.caption.c_str());
  s.face = face;
  LoadPicture(s.left, face.pictures.left);
  LoadPicture(s.small, face.pictures.small);
  if (resized) s.Place(face);
  for (const ControlSpec& spec : kControls) {
    const DWORD kind = spec.style & BS_TYPEMASK;
    const bool checkable = spec.kind == std::wstring(L"BUTTON") && kind != BS_PUSHBUTTON;
    s.ApplyControl(spec.id, face.*spec.member, checkable);
  }
  s.anyFace = true;
  s.ApplyProgress(face);
  if (resized) InvalidateRect(s.window, nullptr, TRUE);
  if (face.focusNext && face.next.visible && face.next.enabled) SetFocus(s.Control(kWizardNextId));
  if (face.focusDisagree && face.disagree.visible) SetFocus(s.Control(kWizardDisagreeId));
  if (face.waitCursor) ::SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  UpdateWindow(s.window);
}

void Win32WizardWindow::ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that owns it
      return;
    }
    if (s_->window && IsDialogMessageW(s_->window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool Win32WizardWindow::RunUntilEnded() {
  State& s = *s_;
  if (!s.window || !s.wizard) return s.failed;
  ShowWindow(s.window, SW_SHOW);
  SetForegroundWindow(s.window);
  if (s.face.next.visible && s.face.next.enabled) SetFocus(s.Control(kWizardNextId));
  MSG message;
  while (!s.wizard->Ended() && !s.failed && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(s.window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return s.failed;
}

void Win32WizardWindow::SetTaskbarProgress(int value, int maximum) {
  State& s = *s_;
  if (!s.taskbarTried) {
    s.taskbarTried = true;
    s.taskbarReady = SUCCEEDED(CoCreateInstance(kTaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                                __uuidof(ITaskbarList3), s.taskbar.OutVoid())) &&
                     SUCCEEDED(s.taskbar->HrInit());
  }
  if (!s.taskbarReady || !s.window) return;
  if (maximum <= 0) {
    s.taskbar->SetProgressState(s.window, TBPF_NOPROGRESS);
    return;
  }
  s.taskbar->SetProgressValue(s.window, static_cast<ULONGLONG>(value), static_cast<ULONGLONG>(maximum));
}

std::optional<std::wstring> Win32WizardWindow::BrowseFolder(const std::wstring& start) {
  wchar_t display[MAX_PATH] = {};
  BROWSEINFOW info{};
  info.hwndOwner = s_->window;
  info.pszDisplayName = display;
  info.lpszTitle = L"";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(start.c_str());
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (!chosen) return std::nullopt;
  wchar_t path[MAX_PATH] = {};
  const bool found = SHGetPathFromIDListW(chosen, path);
  CoTaskMemFree(chosen);
  return TrimBlanks(found ? path : L"");
}

// The create-folder question (CreateDir), centred on the wizard.
bool Win32WizardWindow::AskCreateFolder() {
  const int language = s_->face.languageBase;
  const LanguageFont font = LanguageFontFor(language);
  const int charset = font.applies ? font.charset : DEFAULT_CHARSET;
  ui::OwnedFont labelFont(font.face.empty() ? L"Arial" : font.face.c_str(), 9.75, false, charset);
  ui::OwnedFont buttonFont(font.face.empty() ? L"Tahoma" : font.face.c_str(), kDesignedPoints, false, charset);
  ui::FormSpec form;
  form.caption = LanguageText(language, 16);
  form.clientWidth = 4125;
  form.clientHeight = 1935;
  ui::FormControl picture{kCreateFolderPictureId, ui::kPngPicture, 0, 120, 120, 720, 720, L"", nullptr};
  picture.picture = s_->questionPicture;
  form.controls = {
      picture,
      {kCreateFolderTextId, L"STATIC", SS_LEFT | SS_NOPREFIX, 960, 120, 3015, 975, LanguageText(language, 17),
       labelFont.Get()},
      {kCreateFolderNoId, L"BUTTON", WS_TABSTOP, 1320, 1320, 1215, 375, LanguageText(language, 19), buttonFont.Get()},
      {kCreateFolderYesId, L"BUTTON", WS_TABSTOP, 2760, 1320, 1215, 375, LanguageText(language, 18),
       buttonFont.Get()},
  };
  form.defaultButton = kCreateFolderYesId;
  form.closeAnswer = kCreateFolderNoId;
  form.centreOn = s_->window;
  return ui::ShowForm(form) == kCreateFolderYesId;
}

void Win32WizardWindow::Wait(int milliseconds) {
  const DWORD started = GetTickCount();
  for (;;) {
    ProcessMessages();
    const DWORD waited = GetTickCount() - started;
    if (s_->failed || waited >= static_cast<DWORD>(std::max(milliseconds, 0))) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(50, milliseconds - waited), QS_ALLINPUT);
  }
}

}  // namespace tovak::setup
