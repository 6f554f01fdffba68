#include "uninstaller/message_box_windows.h"

#include "platform/win32/system_export.h"
#include "platform/win32/win32_api.h"

#include <commctrl.h>

namespace tovak::uninstaller {

// A window that waits for its user must not be turned into a ghost.
void MessageBoxWindows::PrepareWindows() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  using DisableGhostingFn = void(WINAPI*)();
  if (auto disable = platform::win32::SystemExport<DisableGhostingFn>(L"user32.dll", "DisableProcessWindowsGhosting"))
    disable();
}

void MessageBoxWindows::ShowNotice(const std::wstring& caption, const std::wstring& text) {
  MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

// The question comes to the front without staying in front of everything.
bool MessageBoxWindows::AskQuestion(const QuestionTexts& texts) {
  return MessageBoxW(nullptr, texts.label.c_str(), texts.caption.c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) == IDYES;
}

void MessageBoxWindows::ShowHelp(const std::wstring& caption, const std::wstring& text) {
  MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

bool MessageBoxWindows::ConfirmWarning(const std::wstring& caption, const std::wstring& text) {
  return MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void MessageBoxWindows::ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace tovak::uninstaller
