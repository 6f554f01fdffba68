// Accounts and tokens: who is logged on at the console, who runs this
// process, the tokens of other processes, impersonation, and starting a
// program with another user's token.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "platform/program_start.h"

namespace tovak::platform {

// An owned token or loaded profile; 0 is none.
using TokenHandle = uint64_t;
using ProfileHandle = uint64_t;

// NetUserGetInfo's privilege level of an administrator.
constexpr uint32_t kUserPrivilegeAdmin = 2;

class UserAccounts {
 public:
  virtual ~UserAccounts() = default;
  // Win32_ComputerSystem.UserName through WMI, as WMI gives it; false when
  // the query failed, true with an empty name when nobody is logged on.
  virtual bool ConsoleUserName(std::wstring& name) = 0;
  // NetUserGetInfo level 2 of `user` on `server`: its privilege level.
  virtual SysError UserPrivilege(const std::wstring& server, const std::wstring& user, uint32_t& privilege) = 0;
  // GetUserNameExW with NameSamCompatible.
  virtual bool SamCompatibleName(std::wstring& name) = 0;
  // The user of the process token (TokenUser) looked up as domain\user.
  virtual bool TokenUserName(std::wstring& name) = 0;
  // ProcessIdToSessionId.
  virtual bool ProcessSession(uint32_t processId, uint32_t& session) = 0;
  // OpenProcess, OpenProcessToken (duplicate and query) and DuplicateTokenEx
  // into a primary token at identification level.
  virtual SysError DuplicateProcessToken(uint32_t processId, TokenHandle& token) = 0;
  virtual void CloseToken(TokenHandle token) = 0;
  // ImpersonateLoggedOnUser and RevertToSelf for the calling thread.
  virtual SysError Impersonate(TokenHandle token) = 0;
  virtual SysError Revert() = 0;
  // ExpandEnvironmentStringsForUserW.
  virtual bool ExpandForUser(TokenHandle token, const std::wstring& text, std::wstring& expanded) = 0;
  // LoadUserProfileW / UnloadUserProfile.
  virtual SysError LoadProfile(TokenHandle token, const std::wstring& userName, ProfileHandle& profile) = 0;
  virtual void UnloadProfile(TokenHandle token, ProfileHandle profile) = 0;
  // While impersonating: the registry's HKEY_CURRENT_USER becomes the
  // impersonated user's hive (RegOpenCurrentUser); UseOwnHive puts the
  // process's own back and closes that hive.
  virtual SysError UseImpersonatedUserHive() = 0;
  virtual void UseOwnHive() = 0;
  // CreateProcessWithTokenW with STARTF_USESHOWWINDOW and `show`.
  virtual SysError StartWithToken(TokenHandle token, const std::wstring& commandLine, const std::wstring& folder,
                                  int show, ProcessHandle& process) = 0;
};

}  // namespace tovak::platform
