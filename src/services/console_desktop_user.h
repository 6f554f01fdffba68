// The desktop user of a real machine: the account logged on at the console,
// asked through WMI, and acting as that user with the token of a running
// "EXPLORER.EXE" of the console session.
//
// Preparing the token gives 0 when no such explorer runs, 2 when none of
// them gave a token, and 1 when one did; the user's temporary folder
// ("TMP", else "TEMP", expanded for that user) is then tested for writing
// as that user. Acting for the user needs all three: the token, the folder
// known and the folder writable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "services/desktop_user.h"
#include "platform/processes.h"
#include "platform/user_accounts.h"
#include "services/program_launcher.h"
#include "services/unicode_file.h"

namespace tovak {

// WMI names a domain user of some systems as "A\A\B": that is "A\B".
std::wstring NormalizeConsoleUserName(const std::wstring& name);

// Impersonation of `token` for as long as the object lives.
class Impersonation {
 public:
  Impersonation(platform::UserAccounts& accounts, platform::TokenHandle token);
  ~Impersonation();
  Impersonation(const Impersonation&) = delete;
  Impersonation& operator=(const Impersonation&) = delete;
  bool Active() const { return error_ == platform::kOk && !ended_; }
  platform::SysError Error() const { return error_; }
  // Reverts now: the system's error when that failed.
  platform::SysError End();

 private:
  platform::UserAccounts& accounts_;
  platform::SysError error_;
  bool ended_ = false;
};

class ConsoleDesktopUser final : public DesktopUser {
 public:
  ConsoleDesktopUser(platform::UserAccounts& accounts, platform::Processes& processes, UnicodeFile& files,
                     ProgramLauncher& launcher);
  ~ConsoleDesktopUser() override;
  ConsoleDesktopUser(const ConsoleDesktopUser&) = delete;
  ConsoleDesktopUser& operator=(const ConsoleDesktopUser&) = delete;

  bool Query(DesktopUserInfo& info) override;
  // GetUserNameExW's domain\user, else the process token's user. Never the
  // environment's USERDOMAIN and USERNAME, which anyone can set.
  std::wstring CurrentUserName() override;
  bool PrepareActingAs() override;
  bool Begin() override;
  bool End() override;
  platform::SysError StartProgram(const std::wstring& program, const std::wstring& arguments,
                                  const std::wstring& folder, bool wait) override;
  uint32_t LastExitCode() override { return lastExitCode_; }
  platform::SysError LastError() override { return lastError_; }
  TokenPreparation PrepareToken() override;
  std::wstring TempFolder() override { return tempFolder_; }
  bool TempFolderWritable() override { return tempWritable_; }
  std::wstring ExpandForUser(const std::wstring& text) override;
  void Release() override;

 private:
  // False when the thread could not go back to its own account after the test.
  bool TestTempFolder();
  std::wstring UserValue(const std::wstring& name);

  platform::UserAccounts& accounts_;
  platform::Processes& processes_;
  UnicodeFile& files_;
  ProgramLauncher& launcher_;
  platform::TokenHandle token_ = 0;
  platform::ProfileHandle profile_ = 0;
  std::wstring userName_;
  std::wstring tempFolder_;
  bool tempWritable_ = false;
  std::optional<Impersonation> acting_;
  uint32_t lastExitCode_ = 0;
  platform::SysError lastError_ = platform::kOk;
};

}  // namespace tovak
