/*
 * Answers questions about the desktop user through services.desktopUser, which may be null, in
 * which case each function returns a neutral answer. SetupActingUser forwards to that service, but
 * a Begin or End that fails throws the FatalCondition built by ActingForUserFailure, unless the
 * run is diagnostic, where it only returns false. Once End has failed, revertFailed_ keeps every
 * later Begin from acting for the user again.
 */
#include "engine/setup/interactive_user.h"

#include "core/text_case.h"

namespace tovak {

InteractiveUser LookUpInteractiveUser(InstallerState&, platform::Machine&, Services& services) {
  InteractiveUser user;
  DesktopUserInfo info;
  // Without the service, or when the query fails, the result stays not found with kind 2.
  if (!services.desktopUser || !services.desktopUser->Query(info)) return user;
  user.found = true;
  user.name = info.name;
  // A user whose admin state could not be told is still found, but with kind 2.
  user.kind = info.found ? info.adminState : 2;
  return user;
}

std::wstring ProcessUserName(platform::Machine&, Services& services) {
  return services.desktopUser ? services.desktopUser->CurrentUserName() : std::wstring();
}

ActingPreparation PrepareActingForUser(Services& services) {
  ActingPreparation preparation;
  DesktopUser* user = services.desktopUser;
  if (!user) return preparation;
  switch (user->PrepareToken()) {
    case kNoCandidate:
      break;
    case kNoTokenObtained:
      preparation.answer = ActingPreparation::Error;
      preparation.errorNumber = user->LastError();
      break;
    case kTokenObtained:
      // A token counts as usable only when the user's temp folder is known and writable; otherwise
      // the answer stays None.
      if (user->TempFolderWritable() && !user->TempFolder().empty()) preparation.answer = ActingPreparation::Usable;
      break;
  }
  // A token Setup will not act with is given back at once.
  if (preparation.answer != ActingPreparation::Usable) user->Release();
  return preparation;
}

FatalCondition ActingForUserFailure(bool preparing, const std::wstring& what, uint32_t errorNumber) {
  FatalCondition fatal;
  // `preparing` only changes the verb: "run install" at start-up, "install" later.
  fatal.text = std::wstring(L"ERROR: An unexpected error occurred trying to ") +
               (preparing ? L"run install" : L"install") +
               L" as an Administrator under your Non-Admin (i.e. Standard) account.  Please re-run Setup from within "
               L"an actual Administrator account.  (" + what + L" error: " + std::to_wstring(errorNumber) + L")";
  // The short text names only `what`, e.g. "(Revert error under non-admin account)", and omits the
  // error number.
  fatal.shortText =
      L"Administrator account required to install this. (" + what + L" error under non-admin account)";
  fatal.exitCode = exit_code::kAdminRequired;
  return fatal;
}

SetupActingUser::SetupActingUser(const InstallerState& state, Services& services)
    : state_(state), services_(services) {}

DesktopUser* SetupActingUser::ForUser() {
  // Non-null only when the state asks Setup to act for the user and a desktop-user service exists.
  return state_.ImpersonateUser && services_.desktopUser ? this : nullptr;
}

bool SetupActingUser::Query(DesktopUserInfo& info) {
  return services_.desktopUser && services_.desktopUser->Query(info);
}

std::wstring SetupActingUser::CurrentUserName() {
  return services_.desktopUser ? services_.desktopUser->CurrentUserName() : std::wstring();
}

bool SetupActingUser::Begin() {
  DesktopUser* user = services_.desktopUser;
  // After a failed revert, no later impersonation is begun.
  if (!user || revertFailed_) return false;
  if (user->Begin()) return true;
  if (state_.DiagMode) return false;
  // Fail never returns, so this path ends in a throw.
  Fail(L"Impersonate");
}

// Still acting as the user, Setup would do the rest of the install under
// the user's account: it ends instead. What runs on the way out (the
// rollback) no longer acts for the user.
bool SetupActingUser::End() {
  DesktopUser* user = services_.desktopUser;
  // Without a service there is nothing to end, so End reports success.
  if (!user || user->End()) return true;
  // Set before Fail throws, so a Begin attempted while the exception unwinds returns false.
  revertFailed_ = true;
  if (state_.DiagMode) return false;
  Fail(L"Revert");
}

platform::SysError SetupActingUser::LastError() {
  return services_.desktopUser ? services_.desktopUser->LastError() : platform::kOk;
}

void SetupActingUser::Fail(const std::wstring& what) {
  // Reached only from Begin and End after they have checked that the service exists, which this
  // dereference needs. The full text goes to the log before the throw.
  FatalCondition fatal = ActingForUserFailure(false, what, services_.desktopUser->LastError());
  services_.log.Line(L" - " + fatal.text);
  throw fatal;
}

}  // namespace tovak
