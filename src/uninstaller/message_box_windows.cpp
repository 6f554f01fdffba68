#include "uninstaller/message_box_windows.h"

#include "core/uninstaller_text.h"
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

// Until the uninstaller's own windows are built, its texts in message boxes.
bool MessageBoxWindows::AskRestoreSystemFiles(int base) {
  const std::wstring text = UninstallerText(base, 9) + L"\r\n\r\n" + UninstallerText(base, 10) + L"\r\n\r\n" +
                            UninstallerText(base, 11) + L"?";
  return MessageBoxW(nullptr, text.c_str(), UninstallerText(base, 8).c_str(),
                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

bool MessageBoxWindows::AskRemoveRemainingFiles(int base, const std::vector<std::wstring>& entries) {
  std::wstring text = UninstallerText(base, 13) + L"\r\n";
  const std::size_t shown = entries.size() < 20 ? entries.size() : 20;
  for (std::size_t i = 0; i < shown; ++i) text += L"\r\n" + entries[i];
  if (shown < entries.size()) text += L"\r\n...";
  if (MessageBoxW(nullptr, text.c_str(), UninstallerText(base, 8).c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
      IDYES)
    return false;
  return MessageBoxW(nullptr, UninstallerText(base, 16).c_str(), UninstallerText(base, 8).c_str(),
                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

void MessageBoxWindows::ShowComplete(int base, const std::wstring& program, int) {
  MessageBoxW(nullptr, (program + L" " + UninstallerText(base, 6)).c_str(), UninstallerText(base, 5).c_str(),
              MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

void MessageBoxWindows::ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace tovak::uninstaller
