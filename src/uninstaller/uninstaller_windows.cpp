#include "uninstaller/uninstaller_windows.h"

#include <commctrl.h>

#include <algorithm>

#include "core/uninstaller_text.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/system_export.h"
#include "resource_ids.h"
#include "ui/form.h"

namespace tovak::uninstaller {
namespace {

using ui::FormControl;
using ui::FormSpec;

constexpr int kMargin = 240;      // twips around the window's contents
constexpr int kTextLeft = 1080;   // labels beside a picture
constexpr int kButtonGap = 200;   // between a label and the buttons below it
// Control ids; the question, the list of remaining files and the completion
// each have one of their own, by which a test can tell them apart.
constexpr int kLabel = 100, kLabel2 = 101, kList = 102, kPicture = 103, kCompleteLabel = 104;
constexpr int kFirst = 1, kSecond = 2;  // the buttons, left to right

const wchar_t kRemainingTitle1[] = L"Some files and/or folders that were not added by ";
const wchar_t kRemainingTitle2[] =
    L" exist in the folder where it was installed.  Below is the list of those files/folders.  If you would like to "
    L"delete these and remove the installation folder from your computer, click the \"Remove Files\" button.  If you "
    L"do this, you will lose all of these files and folders permanently! If you do NOT want to delete these, you are "
    L"not sure if you want to delete them, or you do not understand these instructions, click the \"Do Not Remove "
    L"Files\" button.";
const wchar_t kListTooLong[] =
    L"<IMPORTANT: There are more files and/or folders that cannot be shown in this window due to reaching max memory "
    L"available. They will still be deleted as well though if you choose to delete these files.>";
constexpr std::size_t kListLimit = 2000000;
const wchar_t kRestartMayBeNeeded[] = L"Some components will not be removed until you next restart your computer.";
const wchar_t kRestartNeeded[] = L"The computer must be restarted to complete uninstallation.";
const wchar_t kRestartButton[] = L"Restart Now";

bool FontTakes(HFONT font, const FontChoice& choice) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(screen, LF_FACESIZE, face);
  const int charset = GetTextCharset(screen);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  if (lstrcmpiW(face, choice.face.c_str()) == 0) return true;
  // A language font may reach the screen through a substitute of its own
  // character set: its glyphs are there all the same.
  return choice.charset != DEFAULT_CHARSET && charset == choice.charset;
}

// The chosen face, else its fallback; null when neither is there.
std::unique_ptr<ui::OwnedFont> MakeFont(const FontChoice& choice) {
  auto font = std::make_unique<ui::OwnedFont>(choice.face.c_str(), choice.points, choice.bold, choice.charset);
  if (font->Get() && FontTakes(font->Get(), choice)) return font;
  if (choice.fallback.empty()) return nullptr;
  return std::make_unique<ui::OwnedFont>(choice.fallback.c_str(), choice.points, choice.bold, choice.charset);
}

int ButtonHeight(HFONT font) { return std::max(420, ui::WrappedHeightTwips(L"Ag", font, 4000) + 180); }

FormControl Label(int id, const std::wstring& text, HFONT font, int left, int top, int width) {
  FormControl c{id, L"STATIC", SS_LEFT | SS_NOPREFIX, left, top, width, 0, text, font};
  c.height = ui::WrappedHeightTwips(text, font, width);
  return c;
}

FormControl Button(int id, const std::wstring& text, HFONT font, int left, int top, int designedWidth) {
  return {id, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, left, top, ui::ButtonWidthTwips(text, font, designedWidth),
          ButtonHeight(font), text, font};
}

FormControl Picture(LPCWSTR icon) {
  FormControl c{kPicture, ui::kIconPicture, 0, kMargin, kMargin, 0, 0, L"", nullptr};
  c.icon = icon;
  return c;
}

// A question or information picture, 720 twips square.
FormControl Picture(int resource) {
  FormControl c{kPicture, ui::kPngPicture, 0, kMargin, kMargin, 720, 720, L"", nullptr};
  c.picture = resource;
  return c;
}

DialogPictureIds PicturesFor(const UninstallerLook& look) {
  return UsesVistaLook(look) ? kUninstallerFlatPictures : kUninstallerGlossyPictures;
}

int Bottom(const FormControl& c) { return c.top + c.height; }
int Right(const FormControl& c) { return c.left + c.width; }

// Two buttons side by side, ending at `right`.
void PlaceRightAligned(FormControl& first, FormControl& second, int right) {
  second.left = right - second.width;
  first.left = second.left - 240 - first.width;
}

}  // namespace

UninstallerWindows32::UninstallerWindows32() { UseLook(look_); }

UninstallerWindows32::~UninstallerWindows32() { CloseWaitWindow(); }

// A window that waits for its user must not be turned into a ghost.
void UninstallerWindows32::PrepareWindows() {
  platform::win32::InitCommonControlClasses(ICC_STANDARD_CLASSES);
  using DisableGhostingFn = void(WINAPI*)();
  if (auto disable = platform::win32::SystemExport<DisableGhostingFn>(L"user32.dll", "DisableProcessWindowsGhosting"))
    disable();
}

std::wstring UninstallerWindows32::Text(int languageBase, int n) {
  for (int base : {languageBase, 100}) {
    const wchar_t* text = nullptr;
    const int length = LoadStringW(GetModuleHandleW(nullptr), UninstallerTextId(base, n),
                                   reinterpret_cast<LPWSTR>(&text), 0);
    if (length > 0) return std::wstring(text, length);
  }
  return std::wstring();
}

int UninstallerWindows32::UseLook(const UninstallerLook& look) {
  look_ = look;
  BOOL smoothing = FALSE;
  UINT type = 0;
  look_.clearType = SystemParametersInfoW(SPI_GETFONTSMOOTHING, 0, &smoothing, 0) && smoothing &&
                    SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &type, 0) && type == FE_FONTSMOOTHINGCLEARTYPE;
  regular_ = MakeFont(UninstallerFont(look_, false));
  if (!regular_ && look_.languageBase != 100) {
    look_.languageBase = 100;  // the language cannot be shown: English throughout
    regular_ = MakeFont(UninstallerFont(look_, false));
  }
  bold_ = MakeFont(UninstallerFont(look_, true));
  if (!regular_) regular_ = std::make_unique<ui::OwnedFont>(L"MS Shell Dlg", 8, false);
  if (!bold_) bold_ = std::make_unique<ui::OwnedFont>(L"MS Shell Dlg", 8, true);
  return look_.languageBase;
}

void UninstallerWindows32::CloseWaitWindow() {
  if (wait_) DestroyWindow(wait_);
  wait_ = nullptr;
}

// Notice2: the information picture, the text, and OK below it; a text over
// 40 characters widens the label.
void UninstallerWindows32::ShowNotice(const std::wstring& caption, const std::wstring& text) {
  CloseWaitWindow();
  HFONT font = regular_->Get();
  FormControl label = Label(kLabel, text, font, kTextLeft, kMargin, text.size() > 40 ? 6612 : 4935);
  FormControl ok = Button(IDOK, Text(look_.languageBase, 7), font, 0, Bottom(label) + kButtonGap, 1215);
  FormSpec form;
  form.caption = caption.empty() ? Text(look_.languageBase, 8) : caption;
  form.clientWidth = Right(label) + 200;
  ok.left = (form.clientWidth - ok.width) / 2;
  form.clientHeight = Bottom(ok) + kMargin;
  form.controls = {Picture(PicturesFor(look_).information), label, ok};
  form.defaultButton = IDOK;
  form.closeAnswer = IDOK;
  ui::ShowForm(form);
}

// UninstQuestion: on the white band (from Vista on) the picture and the
// question; Yes and No below. After Yes a "Please wait" window stands in for
// it while the uninstall runs; its close box does nothing.
bool UninstallerWindows32::AskQuestion(const QuestionTexts& texts) {
  const bool band = UsesVistaLook(look_);
  FormControl label = Label(kLabel, texts.label, regular_->Get(), kTextLeft, kMargin + 60, 5700);
  const int bandHeight = std::max(Bottom(label), kMargin + 480) + kMargin;
  FormControl yes = Button(IDYES, texts.yes, bold_->Get(), 0, bandHeight + kMargin, 1455);
  FormControl no = Button(IDNO, texts.no, bold_->Get(), 0, bandHeight + kMargin, 1455);
  FormSpec form;
  form.caption = texts.caption;
  form.clientWidth = std::max(Right(label), yes.width + no.width + 1000) + kMargin;
  PlaceRightAligned(yes, no, form.clientWidth - kMargin);
  form.clientHeight = Bottom(yes) + kMargin;
  form.controls = {Picture(PicturesFor(look_).question), label, yes, no};
  form.whiteBandHeight = band ? bandHeight : 0;
  form.defaultButton = IDYES;
  form.closeAnswer = IDNO;
  if (ui::ShowForm(form) != IDYES) return false;
  FormSpec wait;
  wait.caption = texts.caption;
  FormControl waiting = Label(kLabel, Text(look_.languageBase, 19), regular_->Get(), kTextLeft, kMargin + 60, 3600);
  wait.clientWidth = Right(waiting) + kMargin;
  wait.clientHeight = std::max(Bottom(waiting), kMargin + 480) + kMargin;
  wait.controls = {Picture(PicturesFor(look_).information), waiting};
  wait_ = ui::OpenForm(wait);
  ProcessMessages();
  return true;
}

void UninstallerWindows32::ShowHelp(const std::wstring& caption, const std::wstring& text) {
  MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

bool UninstallerWindows32::ConfirmWarning(const std::wstring& caption, const std::wstring& text) {
  return MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void UninstallerWindows32::ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// SysBackupFiles: the explanation, the bold advice, and the two choices, the
// safe one wider and bold. Closing counts as the safe one.
bool UninstallerWindows32::AskRestoreSystemFiles(int base) {
  CloseWaitWindow();
  FormControl text = Label(kLabel, Text(base, 9), regular_->Get(), kTextLeft, kMargin, 6600);
  FormControl advice = Label(kLabel2, Text(base, 10), bold_->Get(), kTextLeft, Bottom(text) + kButtonGap, 6600);
  FormControl restore = Button(kFirst, Text(base, 11), regular_->Get(), kTextLeft, Bottom(advice) + 360, 2655);
  FormControl keep = Button(kSecond, Text(base, 12), bold_->Get(), 0, restore.top, 3615);
  FormSpec form;
  form.caption = L"System Backed-up Files";
  form.clientWidth = std::max(Right(text), kTextLeft + restore.width + 240 + keep.width) + kMargin;
  keep.left = form.clientWidth - kMargin - keep.width;
  form.clientHeight = Bottom(keep) + kMargin;
  form.controls = {Picture(IDI_WARNING), text, advice, restore, keep};
  form.defaultButton = kSecond;
  form.closeAnswer = kSecond;
  return ui::ShowForm(form) == kFirst;
}

// UninstallRemainConfirm: true only for the left-hand "Yes - Remove".
bool UninstallerWindows32::ConfirmRemoval(int base) {
  FormControl label = Label(kLabel, Text(base, 16), regular_->Get(), kTextLeft, kMargin, 5400);
  FormControl no = Button(kFirst, Text(base, 15), bold_->Get(), 0, Bottom(label) + 360, 2400);
  FormControl yes = Button(kSecond, Text(base, 14), regular_->Get(), 0, no.top, 1800);
  FormSpec form;
  form.caption = L"Are you sure?";
  form.clientWidth = std::max(Right(label), kTextLeft + no.width + 240 + yes.width) + kMargin;
  PlaceRightAligned(no, yes, form.clientWidth - kMargin);
  form.clientHeight = Bottom(no) + kMargin;
  form.controls = {Picture(PicturesFor(look_).question), label, no, yes};
  form.defaultButton = kFirst;
  form.closeAnswer = kFirst;
  return ui::ShowForm(form) == kSecond;
}

// UninstallRemainingFiles: what is left, one path a line; the left-hand
// button removes them once the user is sure, the right-hand one keeps them.
bool UninstallerWindows32::AskRemoveRemainingFiles(int base, const std::wstring& program,
                                                   const std::vector<std::wstring>& entries) {
  CloseWaitWindow();
  const std::wstring title =
      base == 100 ? kRemainingTitle1 + program + kRemainingTitle2 : Text(base, 13);
  FormControl label = Label(kLabel, title, regular_->Get(), kMargin, kMargin, 8880);
  std::wstring list;
  for (const std::wstring& entry : entries) {
    if (entry.empty()) continue;
    if (list.size() + entry.size() > kListLimit) {
      list += kListTooLong;
      break;
    }
    list += entry + L"\r\n";
  }
  FormControl box{kList, L"EDIT",
                  WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL,
                  kMargin, Bottom(label) + kButtonGap, 8880, 2880, L"", regular_->Get()};
  FormControl remove = Button(kFirst, Text(base, 14), regular_->Get(), kMargin, Bottom(box) + 360, 2400);
  FormControl keep = Button(kSecond, Text(base, 15), bold_->Get(), 0, remove.top, 3000);
  FormSpec form;
  form.caption = Text(base, 1) + L" " + program;
  form.clientWidth = Right(box) + kMargin;
  keep.left = form.clientWidth - kMargin - keep.width;
  form.clientHeight = Bottom(keep) + kMargin;
  form.controls = {label, box, remove, keep};
  form.defaultButton = kSecond;
  form.closeAnswer = kSecond;
  // The list goes in after the window exists: an edit control created with
  // its text keeps only 30,000 characters.
  form.onButton = [&](HWND, int id) { return id != kFirst || ConfirmRemoval(base); };
  form.onOpen = [&](HWND window) {
    HWND edit = GetDlgItem(window, kList);
    SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    SetWindowTextW(edit, list.c_str());
  };
  return ui::ShowForm(form) == kFirst;
}

// UninstallComplete: the program is gone; with a restart pending, why, and a
// restart button beside OK. OK never restarts.
bool UninstallerWindows32::ShowComplete(int base, const std::wstring& program, int restartState) {
  CloseWaitWindow();
  FormControl label = Label(kCompleteLabel, program + L" " + Text(base, 6), regular_->Get(), kTextLeft, kMargin, 5400);
  int buttonsTop = Bottom(label) + 360;
  FormSpec form;
  form.controls = {Picture(PicturesFor(look_).information), label};
  if (restartState == 1 || restartState == 2) {
    FormControl why = Label(kLabel2, restartState == 1 ? kRestartMayBeNeeded : kRestartNeeded, bold_->Get(),
                            kTextLeft, std::max(780, Bottom(label) + kButtonGap), 5400);
    buttonsTop = std::max(1420, Bottom(why) + 360);
    form.controls.push_back(why);
  }
  FormControl ok = Button(IDOK, Text(base, 7), regular_->Get(), 0, buttonsTop, 1215);
  form.caption = Text(base, 5) + L" " + program;
  form.clientWidth = std::max(Right(label), 4800) + kMargin;
  if (restartState == 1 || restartState == 2) {
    FormControl restart = Button(IDRETRY, kRestartButton, bold_->Get(), 0, buttonsTop, 1815);
    PlaceRightAligned(ok, restart, form.clientWidth - kMargin);
    form.controls.push_back(restart);
  } else {
    ok.left = (form.clientWidth - ok.width) / 2;
  }
  form.controls.push_back(ok);
  form.clientHeight = Bottom(ok) + kMargin;
  form.defaultButton = IDOK;
  form.closeAnswer = IDOK;
  form.onButton = [](HWND window, int id) {
    if (id == IDRETRY) {
      EnableWindow(GetDlgItem(window, IDOK), FALSE);
      EnableWindow(GetDlgItem(window, IDRETRY), FALSE);
    }
    return true;
  };
  return ui::ShowForm(form) == IDRETRY;
}

// The programs that hold files of the uninstall but are not its own: the
// user may still have work open in them.
bool UninstallerWindows32::AskCloseApplications(int, const std::vector<std::wstring>& names) {
  std::wstring text = L"These programs use files that the uninstall removes and must be closed first:\r\n";
  for (const std::wstring& name : names) text += L"\r\n" + name;
  text += L"\r\n\r\nSave your work in them now. Close them?";
  return MessageBoxW(nullptr, text.c_str(), L"Uninstall", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

}  // namespace tovak::uninstaller
