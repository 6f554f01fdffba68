// The interactive console user, for whom an elevated uninstaller may act: who
// it is, acting as that user around single items, and starting programs with
// that user's token. This base is the desktop user that cannot be reached:
// nobody is known, nothing can be done as that user, and nothing is to end.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace tovak {

struct DesktopUserInfo {
  bool found = false;    // a console user was named
  std::wstring name;     // domain\user
  int adminState = 2;    // 1 administrator, 0 not, 2 unknown
};

class DesktopUser {
 public:
  virtual ~DesktopUser() = default;
  // Whether the user could be asked at all, and who it is.
  virtual bool Query(DesktopUserInfo&) { return false; }
  virtual std::wstring CurrentUserName() { return std::wstring(); }  // domain\user of the process
  // The desktop user's token obtained and its checks passed.
  virtual bool PrepareActingAs() { return false; }
  // Impersonates the user and makes HKEY_CURRENT_USER of the registry calls
  // that follow that user's hive; false when either cannot be done, and then
  // nothing is done for that user.
  virtual bool Begin() { return false; }
  // Ends an impersonation; harmless when none is active.
  virtual void End() {}
  // Starts a program with the desktop user's token in `folder`.
  virtual platform::SysError StartProgram(const std::wstring&, const std::wstring&, const std::wstring&, bool) {
    return platform::kErrorAccessDenied;
  }
  // The exit code of the last program StartProgram waited for.
  virtual uint32_t LastExitCode() { return 0; }
};

}  // namespace tovak
