// The welcome splash FadeWelcome: a small borderless window in the middle of
// the screen with "Welcome to" and the program name, whose background fades
// before the initial load begins.
#pragma once

#include <memory>
#include <string>

#include "platform/win32/win32_api.h"

namespace tovak::setup {

constexpr int kWelcomeTitleId = 201;  // Label2, "Welcome to"
constexpr int kWelcomeNameId = 202;   // Label1, the program name

class WelcomeWindow {
 public:
  WelcomeWindow();
  ~WelcomeWindow();
  WelcomeWindow(const WelcomeWindow&) = delete;
  WelcomeWindow& operator=(const WelcomeWindow&) = delete;

  // Shows the splash and returns once its fade has ended and the pause after
  // it has passed (Timer1, then Timer2); the splash stays on the screen until
  // Close or the end of the object.
  void ShowAndFade(const std::wstring& welcome, const std::wstring& name, int namePoints);
  void Close();

 private:
  struct State;
  std::unique_ptr<State> state_;
  HWND window_ = nullptr;
};

}  // namespace tovak::setup
