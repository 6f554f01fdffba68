/*
 * Detects once which Windows runs, keeping the normalized version, its name and the WOW64 state.
 * It restarts the machine after enabling the shutdown privilege on NT. It also switches WOW64
 * file-system redirection off and back, keeping the state saved by the first Disable.
 */
#include "services/os_info_reboot.h"

#include "core/paths.h"

namespace tovak {

using namespace platform;

void OSInfoReboot::Detect() {
  WindowsVersion v;
  if (system_.GetVersion(v)) {
    // The service-pack text is cut at its first NUL before the version is normalized and named.
    v.servicePack = CutAtNul(v.servicePack);
    version_ = NormalizeWindowsVersion(v);
  } else {
    version_ = WindowsVersion();
  }
  name_ = NameWindowsVersion(version_);
  wow64_ = system_.IsWow64Process();
}

OSInfoReboot::RestartResult OSInfoReboot::Restart() {
  if (IsNt()) {
    PrivilegeAdjustment shutdown = system_.AdjustPrivilege(L"SeShutdownPrivilege", true);
    // AdjustTokenPrivileges succeeds for a privilege the token lacks; 1300 tells.
    if (!shutdown.succeeded || shutdown.lastError != kOk)
      return {false, shutdown.lastError ? shutdown.lastError : kErrorNotAllAssigned};
  }
  SysError e = system_.ExitWindows(kEwxReboot, kShutdownReasonPlannedInstallation);
  return {e == kOk, e};
}

bool Win64Redirection::Disable() {
  if (!system_.IsWow64Process()) return true;
  uintptr_t previous = 0;
  if (!system_.DisableRedirection(previous)) return false;
  // Only the first Disable of a run keeps the previous value, so repeated calls still revert to
  // the state before the first one.
  if (!disabled_) saved_ = previous;
  disabled_ = true;
  return true;
}

bool Win64Redirection::Revert() {
  if (!system_.IsWow64Process()) return true;
  if (!disabled_) return true;
  if (!system_.RevertRedirection(saved_)) return false;
  disabled_ = false;
  return true;
}

}  // namespace tovak
