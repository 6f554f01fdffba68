#include "engine/setup/interactive_user.h"

#include "core/text_case.h"
#include "services/console_desktop_user.h"

namespace tovak {

InteractiveUser LookUpInteractiveUser(InstallerState&, platform::Machine&, Services& services) {
  InteractiveUser user;
  DesktopUserInfo info;
  if (!services.desktopUser || !services.desktopUser->Query(info)) return user;
  user.found = true;
  user.name = info.name;
  user.kind = info.found ? info.adminState : 2;
  return user;
}

std::wstring ProcessUserName(platform::Machine&, Services& services) {
  return services.desktopUser ? services.desktopUser->CurrentUserName() : std::wstring();
}

ActingPreparation PrepareActingForUser(Services& services) {
  ActingPreparation preparation;
  ConsoleDesktopUser* user = services.desktopUser;
  if (!user) return preparation;
  switch (user->PrepareToken()) {
    case kNoCandidate:
      break;
    case kNoTokenObtained:
      preparation.answer = ActingPreparation::Error;
      preparation.errorNumber = user->LastError();
      break;
    case kTokenObtained:
      if (user->TempFolderWritable() && !user->TempFolder().empty()) preparation.answer = ActingPreparation::Usable;
      break;
  }
  // A token Setup will not act with is given back at once.
  if (preparation.answer != ActingPreparation::Usable) user->Release();
  return preparation;
}

FatalCondition ActingForUserFailure(bool preparing, const std::wstring& what, uint32_t errorNumber) {
  FatalCondition fatal;
  fatal.text = std::wstring(L"ERROR: An unexpected error occurred trying to ") +
               (preparing ? L"run install" : L"install") +
               L" as an Administrator under your Non-Admin (i.e. Standard) account.  Please re-run Setup from within "
               L"an actual Administrator account.  (" + what + L" error: " + std::to_wstring(errorNumber) + L")";
  fatal.shortText =
      L"Administrator account required to install this. (" + what + L" error under non-admin account)";
  fatal.exitCode = exit_code::kAdminRequired;
  return fatal;
}

SetupActingUser::SetupActingUser(const InstallerState& state, Services& services)
    : state_(state), services_(services) {}

DesktopUser* SetupActingUser::ForUser() {
  return state_.ImpersonateUser && services_.desktopUser ? this : nullptr;
}

bool SetupActingUser::Query(DesktopUserInfo& info) {
  return services_.desktopUser && services_.desktopUser->Query(info);
}

std::wstring SetupActingUser::CurrentUserName() {
  return services_.desktopUser ? services_.desktopUser->CurrentUserName() : std::wstring();
}

bool SetupActingUser::Begin() {
  ConsoleDesktopUser* user = services_.desktopUser;
  if (!user) return false;
  if (user->Begin()) return true;
  if (state_.DiagMode) return false;
  FatalCondition fatal = ActingForUserFailure(false, L"Impersonate", user->LastError());
  services_.log.Line(L" - " + fatal.text);
  throw fatal;
}

void SetupActingUser::End() {
  if (services_.desktopUser) services_.desktopUser->End();
}

}  // namespace tovak
