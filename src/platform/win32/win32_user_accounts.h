// Accounts and tokens of the running Windows: WMI for the console user, the
// network user functions for its privilege, the token and profile calls, and
// CreateProcessWithTokenW (looked up at run time: Windows Vista and later).
#pragma once

#include "platform/user_accounts.h"

namespace tovak::platform {

class Win32UserAccounts final : public UserAccounts {
 public:
  Win32UserAccounts() = default;
  ~Win32UserAccounts() override;
  Win32UserAccounts(const Win32UserAccounts&) = delete;
  Win32UserAccounts& operator=(const Win32UserAccounts&) = delete;

  bool ConsoleUserName(std::wstring& name) override;
  SysError UserPrivilege(const std::wstring& server, const std::wstring& user, uint32_t& privilege) override;
  bool SamCompatibleName(std::wstring& name) override;
  bool TokenUserName(std::wstring& name) override;
  bool ProcessSession(uint32_t processId, uint32_t& session) override;
  SysError DuplicateProcessToken(uint32_t processId, TokenHandle& token) override;
  void CloseToken(TokenHandle token) override;
  SysError Impersonate(TokenHandle token) override;
  SysError Revert() override;
  bool ExpandForUser(TokenHandle token, const std::wstring& text, std::wstring& expanded) override;
  SysError LoadProfile(TokenHandle token, const std::wstring& userName, ProfileHandle& profile) override;
  void UnloadProfile(TokenHandle token, ProfileHandle profile) override;
  SysError UseImpersonatedUserHive() override;
  void UseOwnHive() override;
  SysError StartWithToken(TokenHandle token, const std::wstring& commandLine, const std::wstring& folder, int show,
                          ProcessHandle& process) override;

 private:
  uintptr_t userHive_ = 0;  // RegOpenCurrentUser's key while it stands for HKEY_CURRENT_USER
};

}  // namespace tovak::platform
