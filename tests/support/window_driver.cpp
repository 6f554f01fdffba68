// Drives a window of another program the way a person would: waits for a
// window with the given title (or "class:" and its window class, or
// "contains:" and a part of its title) that has the text control, prints the
// text of that control (by default the message of a message box), then
// presses the given button (0: presses nothing). Exit code 0 when it found the
// window, 1 when no such window came within the time, 2 on bad arguments.
//   tovak_window_driver <title> <button id> [seconds] [text control id]
// The wizard's controls, by their names in the face (title, next, desktop ...)
// or by number; each waits for a window of that title where the control is
// shown, and prints texts in UTF-8:
//   tovak_window_driver --caption <title> [seconds]        the window's caption
//   tovak_window_driver --text <title> <control> [seconds]   the control's text
//   tovak_window_driver --state <title> <control> [seconds]  "visible enabled checked", each 0 or 1
//   tovak_window_driver --click <title> <control> [seconds]  presses it once it is enabled
//   tovak_window_driver --post <title> <control> [seconds]   presses it as soon as it is shown
//   tovak_window_driver --check <title> <control> <0|1> [seconds]  sets a box as a click would
#include <cstdio>
#include <string>

#include "platform/win32/win32_api.h"
#include "setup/wizard_control_ids.h"

namespace {

struct Search {
  std::wstring wanted;
  int control = 0;  // a control the window must have; 0: any window
  bool shown = false, enabled = false;  // the control must be visible, and enabled
  HWND found = nullptr;
};

bool Matches(HWND window, const Search& search) {
  const std::wstring& wanted = search.wanted;
  if (!IsWindowVisible(window)) return false;
  HWND control = search.control != 0 ? GetDlgItem(window, search.control) : nullptr;
  if (search.control != 0 && !control) return false;
  if (search.shown && !IsWindowVisible(control)) return false;
  if (search.enabled && !IsWindowEnabled(control)) return false;
  wchar_t text[512] = {};
  if (wanted.rfind(L"class:", 0) == 0) {
    GetClassNameW(window, text, 512);
    return wanted.substr(6) == text;
  }
  GetWindowTextW(window, text, 512);
  if (wanted.rfind(L"contains:", 0) == 0) return std::wstring(text).find(wanted.substr(9)) != std::wstring::npos;
  return wanted == text;
}

BOOL CALLBACK Visit(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  if (!Matches(window, *search)) return TRUE;
  search->found = window;
  return FALSE;
}

HWND Find(Search& search) {
  search.found = nullptr;
  EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitFor(Search& search, int seconds) {
  // The desktop is made now, on this program's display, if it is not there
  // yet; the test run keeps one driver waiting so that it stays.
  GetDesktopWindow();
  for (int waited = 0; waited < seconds * 10; ++waited) {
    if (HWND window = Find(search)) return window;
    Sleep(100);
  }
  return nullptr;
}

void PrintUtf8(const std::wstring& text) {
  std::string bytes(text.size() * 4 + 1, '\0');
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(),
                                       static_cast<int>(bytes.size()), nullptr, nullptr);
  std::fwrite(bytes.data(), 1, static_cast<size_t>(size > 0 ? size : 0), stdout);
  std::putchar('\n');
  std::fflush(stdout);
}

int WizardControlNamed(const std::wstring& name) {
  using namespace tovak::setup;
  static const struct {
    const wchar_t* name;
    int id;
  } kNames[] = {{L"title", kWizardTitleId}, {L"instructions", kWizardInstructionsId}, {L"folder", kWizardFolderId},
                {L"change", kWizardChangeId}, {L"moreInstructions", kWizardMoreInstructionsId},
                {L"infoText", kWizardInfoTextId}, {L"agree", kWizardAgreeId}, {L"disagree", kWizardDisagreeId},
                {L"programs", kWizardProgramsId}, {L"startMenu", kWizardStartMenuId}, {L"desktop", kWizardDesktopId},
                {L"allUsers", kWizardAllUsersId}, {L"currentUser", kWizardCurrentUserId},
                {L"restartTitle", kWizardRestartTitleId}, {L"reboot", kWizardRebootId},
                {L"openProgram", kWizardOpenProgramId}, {L"readme", kWizardReadmeId}, {L"cancel", kWizardCancelId},
                {L"back", kWizardBackId}, {L"next", kWizardNextId}, {L"ok", kWizardOkId},
                {L"progress", kWizardProgressId}, {L"percent", kWizardPercentId},
                {L"createFolderYes", kCreateFolderYesId}, {L"createFolderNo", kCreateFolderNoId}};
  for (const auto& entry : kNames)
    if (name == entry.name) return entry.id;
  return _wtoi(name.c_str());
}

// The verbs of the wizard's tests (see the top of the file).
int RunVerb(int argc, wchar_t** argv) {
  const std::wstring verb = argv[1];
  Search search{argv[2]};
  int next = 3;
  if (verb != L"--caption") {
    if (argc < 4) return 2;
    search.control = WizardControlNamed(argv[next++]);
    search.shown = verb != L"--state";
    search.enabled = verb == L"--click" || verb == L"--check";
  }
  int checked = 0;
  if (verb == L"--check") {
    if (argc < 5) return 2;
    checked = _wtoi(argv[next++]);
  }
  const int seconds = argc > next ? _wtoi(argv[next]) : 60;
  HWND window = WaitFor(search, seconds);
  if (!window) return 1;
  HWND control = search.control ? GetDlgItem(window, search.control) : nullptr;
  wchar_t text[8192] = {};
  if (verb == L"--caption") {
    GetWindowTextW(window, text, 8192);
    PrintUtf8(text);
  } else if (verb == L"--text") {
    // Another program's edit box gives its text only when asked by message.
    SendMessageW(control, WM_GETTEXT, 8192, reinterpret_cast<LPARAM>(text));
    PrintUtf8(text);
  } else if (verb == L"--state") {
    const bool on = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    std::printf("%d %d %d\n", IsWindowVisible(control) ? 1 : 0, IsWindowEnabled(control) ? 1 : 0, on ? 1 : 0);
  } else if (verb == L"--check") {
    SendMessageW(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(search.control, BN_CLICKED), reinterpret_cast<LPARAM>(control));
  } else if (verb == L"--click" || verb == L"--post") {
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(search.control, BN_CLICKED), reinterpret_cast<LPARAM>(control));
  } else {
    return 2;
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && argv[1][0] == L'-' && argv[1][1] == L'-') return RunVerb(argc, argv);
  if (argc < 3) return 2;
  const wchar_t* title = argv[1];
  int button = _wtoi(argv[2]);
  int seconds = argc > 3 ? _wtoi(argv[3]) : 60;
  int textId = argc > 4 ? _wtoi(argv[4]) : 0xFFFF;
  Search search{title, argc > 4 ? textId : 0};
  HWND window = WaitFor(search, seconds);
  if (!window) return 1;
  wchar_t text[8192] = {};
  GetDlgItemTextW(window, textId, text, 8192);
  std::wstring message = text;
  for (wchar_t c : message) std::putchar(c < 128 ? static_cast<char>(c) : '?');
  std::putchar('\n');
  std::fflush(stdout);
  if (button != 0) PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), GetDlgItem(window, button) ? reinterpret_cast<LPARAM>(GetDlgItem(window, button)) : 0);
  return 0;
}
