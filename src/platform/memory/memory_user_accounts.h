// The in-memory accounts and tokens, as a test scripts them: the console user WMI names,
// the privilege the network functions give, which processes' tokens can be
// had, the user's environment, and a record of impersonations, hives and
// tokens so that a test sees each one given back.
#pragma once

#include <map>
#include <set>
#include <string>

#include "core/text_case.h"
#include "platform/memory/memory_program_start.h"
#include "platform/user_accounts.h"

namespace tovak::platform {

class MemoryUserAccounts final : public UserAccounts {
 public:
  explicit MemoryUserAccounts(MemoryProgramStart& start) : start_(start) {}

  // --- script ---
  bool wmiAnswers = true;
  std::wstring wmiUserName;
  SysError privilegeError = kOk;
  uint32_t privilege = 1;  // USER_PRIV_USER
  std::wstring privilegeServer, privilegeUser;  // what was asked
  bool samAnswers = true;
  std::wstring samName = L"VM\\admin";
  std::wstring tokenUser = L"VM\\admin";
  std::map<uint32_t, uint32_t> sessions;  // process id -> session; missing: ProcessIdToSessionId fails
  std::set<uint32_t> tokenProcesses;      // processes whose token can be duplicated
  std::map<std::wstring, std::wstring> userEnvironment;  // the desktop user's, by upper-case name
  bool impersonationFails = false;
  bool hiveFails = false;
  SysError revertError = kOk;  // RevertToSelf fails with it, and the thread stays impersonating
  SysError startError = kOk;

  // --- record ---
  int impersonating = 0;  // depth; 0 when every impersonation was reverted
  int impersonations = 0;
  bool hiveInUse = false;
  std::set<TokenHandle> openTokens;
  std::set<ProfileHandle> loadedProfiles;
  TokenHandle lastToken = 0;
  uint32_t lastTokenProcess = 0;
  int lastShow = -1;
  std::wstring lastCommandLine, lastFolder;

  bool ConsoleUserName(std::wstring& name) override {
    if (wmiAnswers) name = wmiUserName;
    return wmiAnswers;
  }
  SysError UserPrivilege(const std::wstring& server, const std::wstring& user, uint32_t& out) override {
    privilegeServer = server;
    privilegeUser = user;
    if (privilegeError == kOk) out = privilege;
    return privilegeError;
  }
  bool SamCompatibleName(std::wstring& name) override {
    if (samAnswers) name = samName;
    return samAnswers;
  }
  bool TokenUserName(std::wstring& name) override {
    name = tokenUser;
    return !tokenUser.empty();
  }
  bool ProcessSession(uint32_t processId, uint32_t& session) override {
    auto found = sessions.find(processId);
    if (found == sessions.end()) return false;
    session = found->second;
    return true;
  }
  SysError DuplicateProcessToken(uint32_t processId, TokenHandle& token) override {
    if (!tokenProcesses.count(processId)) return kErrorAccessDenied;
    token = 1000 + processId;
    openTokens.insert(token);
    lastToken = token;
    lastTokenProcess = processId;
    return kOk;
  }
  void CloseToken(TokenHandle token) override { openTokens.erase(token); }
  SysError Impersonate(TokenHandle token) override {
    if (impersonationFails || !openTokens.count(token)) return kErrorAccessDenied;
    ++impersonating;
    ++impersonations;
    return kOk;
  }
  SysError Revert() override {
    if (revertError != kOk) return revertError;
    --impersonating;
    return kOk;
  }
  bool ExpandForUser(TokenHandle token, const std::wstring& text, std::wstring& expanded) override {
    if (!openTokens.count(token)) return false;
    expanded = text;
    for (const auto& [name, value] : userEnvironment) {
      const std::wstring reference = L"%" + name + L"%";
      const std::size_t at = FindNoCase(expanded, reference);
      if (at != std::wstring::npos) expanded.replace(at, reference.size(), value);
    }
    return true;
  }
  SysError LoadProfile(TokenHandle, const std::wstring&,
                                 ProfileHandle& profile) override {
    profile = 77;
    loadedProfiles.insert(profile);
    return kOk;
  }
  void UnloadProfile(TokenHandle, ProfileHandle profile) override { loadedProfiles.erase(profile); }
  SysError UseImpersonatedUserHive() override {
    if (hiveFails || impersonating == 0) return 2;
    hiveInUse = true;
    return kOk;
  }
  void UseOwnHive() override { hiveInUse = false; }
  SysError StartWithToken(TokenHandle token, const std::wstring& commandLine,
                                    const std::wstring& folder, int show, ProcessHandle& process) override {
    lastCommandLine = commandLine;
    lastFolder = folder;
    lastShow = show;
    if (startError != kOk || !openTokens.count(token)) return startError ? startError : 5;
    std::wstring program = commandLine.substr(1, commandLine.find(L'"', 1) - 1);
    process = start_.StartOf(program);
    return process ? kOk : kErrorFileNotFound;
  }

 private:
  MemoryProgramStart& start_;
};

}  // namespace tovak::platform
