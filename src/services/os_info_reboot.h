// Which Windows the program runs on (asked once at start), WOW64 file-system
// redirection, and restarting the machine.
#pragma once

#include <cstdint>
#include <string>

#include "core/windows_version.h"
#include "platform/system.h"

namespace tovak {

class OSInfoReboot {
 public:
  explicit OSInfoReboot(platform::System& system) : system_(system) {}

  // Reads the version (zeros and an empty name when that fails) and WOW64.
  void Detect();
  const WindowsVersion& Version() const { return version_; }
  const std::wstring& Name() const { return name_; }
  bool IsNt() const { return version_.platformId == kPlatformNt; }
  // The program is a 32-bit process on 64-bit Windows.
  bool IsWow64() const { return wow64_; }
  // 64-bit Windows, whatever the program's own width.
  bool Is64BitWindows() const { return wow64_ || system_.Is64BitProcess(); }
  // The 32-bit system folder of 64-bit Windows ("C:\Windows\SysWOW64"), empty elsewhere.
  std::wstring SystemFolder32() const { return system_.SystemWow64Directory(); }

  // Asks Windows to restart. The result says whether it accepted; a refused
  // restart leaves the caller to end with "restart needed" (3010).
  struct RestartResult {
    bool accepted = false;
    uint32_t error = 0;  // the system error when refused
  };
  RestartResult Restart();

 private:
  platform::System& system_;
  WindowsVersion version_;
  std::wstring name_;
  bool wow64_ = false;
};

// File-system redirection of a 32-bit process on 64-bit Windows. Callers turn
// it off before they touch 64-bit files and always put the previous state
// back. Where there is no redirection (32-bit Windows, a 64-bit process)
// both calls succeed without doing anything.
class Win64Redirection {
 public:
  explicit Win64Redirection(platform::System& system) : system_(system) {}
  bool Disable();
  bool Revert();
  bool IsDisabled() const { return disabled_; }

 private:
  platform::System& system_;
  bool disabled_ = false;
  uintptr_t saved_ = 0;
};

// Redirection off (or on) for one scope, the previous state back at its end
// when the switch was made.
class RedirectionScope {
 public:
  RedirectionScope(Win64Redirection& redirection, bool off)
      : redirection_(redirection), wasDisabled_(redirection.IsDisabled()) {
    if (off != wasDisabled_) changed_ = off ? redirection_.Disable() : redirection_.Revert();
  }
  ~RedirectionScope() {
    if (changed_) wasDisabled_ ? redirection_.Disable() : redirection_.Revert();
  }
  RedirectionScope(const RedirectionScope&) = delete;
  RedirectionScope& operator=(const RedirectionScope&) = delete;

 private:
  Win64Redirection& redirection_;
  bool wasDisabled_;
  bool changed_ = false;
};

class RedirectionOff final : public RedirectionScope {
 public:
  explicit RedirectionOff(Win64Redirection& redirection) : RedirectionScope(redirection, true) {}
};

}  // namespace tovak
