// The interactive (desktop) user as Setup asks for it, the account Setup runs
// as, and whether Setup can install for that user: an administrator acting
// for a standard user at the console does that user's part of the install
// (its folders, its hive, its environment) under that user's token.
#pragma once

#include <cstdint>
#include <string>

#include "core/installer_state.h"
#include "engine/setup/setup_exit.h"
#include "platform/machine.h"
#include "services/desktop_user.h"
#include "services/services.h"

namespace tovak {

// Found, and its name ("DOMAIN\user"); not found leaves the kind unknown.
struct InteractiveUser {
  bool found = false;
  std::wstring name;
  int kind = 2;  // 0 standard user, 1 administrator, 2 unknown
};

// Asked through the console user's WMI name; not found without a desktop user.
InteractiveUser LookUpInteractiveUser(InstallerState& state, platform::Machine& machine, Services& services);
// domain\user of Setup's own account; empty when it cannot be told.
std::wstring ProcessUserName(platform::Machine& machine, Services& services);

// Whether Setup can act for the interactive user: no token found, a token
// whose user has a known temporary folder it can write, or an error (a token
// was there to be had and none could be taken, with the system's error).
struct ActingPreparation {
  enum Answer { None, Usable, Error } answer = None;
  uint32_t errorNumber = 0;
};
ActingPreparation PrepareActingForUser(Services& services);

// The desktop user as Setup acts for it. Setup installs for that user only
// when the preparation was usable (ImpersonateUser); an impersonation that
// then cannot begin would put the user's part of the install under Setup's
// own account, so it ends Setup (exit code 30) with the reason in the log,
// except in a diagnostic run, which only goes on to write its log; so does an
// impersonation that cannot be ended.
class SetupActingUser final : public DesktopUser {
 public:
  SetupActingUser(const InstallerState& state, Services& services);
  // This, when Setup acts for the interactive user; null otherwise.
  DesktopUser* ForUser();

  bool Query(DesktopUserInfo& info) override;
  std::wstring CurrentUserName() override;
  bool Begin() override;
  bool End() override;
  platform::SysError LastError() override;

 private:
  [[noreturn]] void Fail(const std::wstring& what);

  const InstallerState& state_;
  Services& services_;
  bool revertFailed_ = false;
};

// The fatal end of acting for the user: `what` failed ("Impersonate" or
// "Revert") with the system's `errorNumber`, while preparing at start-up or
// later during the install.
FatalCondition ActingForUserFailure(bool preparing, const std::wstring& what, uint32_t errorNumber);

}  // namespace tovak
