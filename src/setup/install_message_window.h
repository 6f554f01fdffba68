// The progress message window of an install without the wizard (InstallMSG):
// "Installing <name>.  Please wait...", modeless, without a close box, shown
// while the install runs in a Passive run.
#pragma once

#include <memory>
#include <string>

#include "platform/win32/win32_api.h"

namespace tovak::setup {

constexpr int kInstallMessageTextId = 301;

class InstallMessageWindow {
 public:
  InstallMessageWindow();
  ~InstallMessageWindow();
  InstallMessageWindow(const InstallMessageWindow&) = delete;
  InstallMessageWindow& operator=(const InstallMessageWindow&) = delete;

  void Show(const std::wstring& caption, const std::wstring& text);
  void Close();
  // Lets the window paint and move while the install works.
  static void ProcessPendingMessages();

 private:
  struct Fonts;
  std::unique_ptr<Fonts> fonts_;
  HWND window_ = nullptr;
};

}  // namespace tovak::setup
