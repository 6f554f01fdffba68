// The interactive console user, for whom an elevated Setup or uninstaller may
// act: who it is, acting as that user around single items, that user's
// environment, and starting programs with that user's token. This base is the
// desktop user that cannot be reached: nobody is known, nothing can be done as
// that user, and nothing is to end.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace tovak {

enum TokenPreparation { kNoCandidate = 0, kTokenObtained = 1, kNoTokenObtained = 2 };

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
  // Looks for the user's token: none to be had, obtained, or none obtained
  // though there was a candidate (LastError says why). With a token, the
  // user's temporary folder is known and tested for writing as that user.
  virtual TokenPreparation PrepareToken() { return kNoCandidate; }
  virtual std::wstring TempFolder() { return std::wstring(); }
  virtual bool TempFolderWritable() { return false; }
  // `text` with the user's environment values; unchanged without a token.
  virtual std::wstring ExpandForUser(const std::wstring& text) { return text; }
  // Gives back the profile and the token (ending any impersonation).
  virtual void Release() {}
  // The system error of the last token duplication, impersonation or revert that failed.
  virtual platform::SysError LastError() { return platform::kOk; }
  // Impersonates the user and makes HKEY_CURRENT_USER of the registry calls
  // that follow that user's hive; false when either cannot be done, and then
  // nothing is done for that user.
  virtual bool Begin() { return false; }
  // Ends an impersonation; harmless when none is active. False when the
  // thread could not go back to its own account (LastError says why).
  virtual bool End() { return true; }
  // Starts a program with the desktop user's token in `folder`.
  virtual platform::SysError StartProgram(const std::wstring&, const std::wstring&, const std::wstring&, bool) {
    return platform::kErrorAccessDenied;
  }
  // The exit code of the last program StartProgram waited for.
  virtual uint32_t LastExitCode() { return 0; }
};

}  // namespace tovak
