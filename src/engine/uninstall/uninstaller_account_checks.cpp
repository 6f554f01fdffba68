/*
 * Checks the machine and the account before the uninstall goes on. Check64BitWindows looks only at
 * 64BITMODE. CheckAccounts runs on NT-family Windows only, in a fixed order: the ADMINREQ
 * membership test, then the ADMREQTHREAD elevation test, then the desktop-user query, then a
 * branch by Windows version. Refusals go to EndWithNotice with kRefused. Declining the warning
 * about another installing user throws UninstallerEnded instead. On version 6 and later, an
 * administrator working for another desktop user may set ActingAsDesktopUser. On version 5 the
 * same case is refused unless the install needed administrator rights.
 */
#include "engine/uninstall/uninstaller_account_checks.h"

#include "core/text_case.h"
#include "core/text_helpers.h"
#include "services/elevation_state.h"

namespace tovak {

const wchar_t kAdministratorRequiredText[] =
    L"Error: To uninstall this program, you must have Administrator rights (you must run this as an Administrator).";
const wchar_t kAdministratorNotAllowedText[] =
    L"Error: You cannot run this uninstall as an Administrator user. To uninstall this program, please re-run the "
    L"uninstall under your account in the normal fashion (without running as administrator).";
const wchar_t kNeeds64BitText[] =
    L"Error: This program was installed under a 64-bit OS, but this uninstaller could not detect running under a "
    L"64-bit OS, specifically under WOW64. This program cannot be uninstalled.";

namespace {

const wchar_t kAdministratorRequiredCaption[] = L"Error: Administrator Required";
const wchar_t kAdministratorNotAllowedCaption[] = L"Error: Administrator Not Allowed";

struct Accounts {
  bool administrator = false;
  DesktopUserInfo desktop;
  bool anotherUser = false;
};

// Compares major first, then minor: 6.1 is at least 5.0 because its major is greater, while 5.0 is
// not at least 5.1.
bool AtLeast(const WindowsVersion& v, uint32_t major, uint32_t minor) {
  return v.major > major || (v.major == major && v.minor >= minor);
}

// An unknown answer counts as elevated when Program Files can be written.
int Elevation(UninstallerState& state, platform::Machine& machine, Services& services) {
  // CheckAccounts treats any answer other than 1 as not elevated.
  return ElevationOrWritable(machine.system, services.files, state.folders.ProgramFiles);
}

// The console user and its administrator state (1, 0, or 2 unknown).
DesktopUserInfo AskDesktopUser(Services& services, DesktopUser& desktopUser, bool administrator) {
  const WindowsVersion& v = services.os.Version();
  DesktopUserInfo info;
  // Before version 5.0 no query is made and the default info goes back.
  if (!AtLeast(v, 5, 0)) return info;
  if (!desktopUser.Query(info)) {
    // A failed query also gives the default info, so no stale fields from the query stay.
    info = DesktopUserInfo();
  } else if (!info.found) {
    // A query that finds no desktop user gets adminState 0 only for an administrator on exactly
    // 5.0. With 0, CheckAccounts may count it as another user when the names differ; any other
    // case gets 2, which never does.
    info.adminState = administrator && v.major == 5 && v.minor == 0 ? 0 : 2;
  }
  return info;
}

void RefuseAdministratorRequired(UninstallerState& state, UninstallerWindows& windows) {
  EndWithNotice(state, windows, kAdministratorRequiredCaption, kAdministratorRequiredText,
                uninstaller_exit::kRefused);
}

// The administrator who is not the desktop user, for an install that was made
// without administrator rights: in auto mode the uninstall goes on.
void RefuseAdministratorUnlessAuto(UninstallerState& state, UninstallerWindows& windows) {
  // The caption line takes the notice text in auto mode too, where the uninstall goes on.
  state.TheCaptionLine = kAdministratorNotAllowedText;
  if (!state.switches.AutoUninstallMode)
    EndWithNotice(state, windows, kAdministratorNotAllowedCaption, kAdministratorNotAllowedText,
                  uninstaller_exit::kRefused);
}

// Windows Vista and later: acting as the desktop user for the installs that
// need it. True when the warning about another installing user is still due.
bool PrepareForDesktopUser(UninstallerState& state, Services& services, UninstallerParts& parts, const Accounts& a) {
  const UninstallDefinitionFacts& f = state.facts;
  // Without both an administrator and another desktop user there is nothing to act for, and the
  // warning check still runs.
  if (!a.administrator || !a.anotherUser) return true;
  const bool nonAdminInstall = !f.ADMINREQ && !f.ADMREQTHREAD;
  // installMode1 needs an install that did require rights, so it and nonAdminInstall never hold
  // together.
  const bool installMode1 = f.USEDINSTALLMODE == 1 && !nonAdminInstall;
  if (!nonAdminInstall && !installMode1) return true;
  const bool usable = DesktopUserOf(services).PrepareActingAs();
  state.ActingAsDesktopUser = usable;
  if (nonAdminInstall && !usable) RefuseAdministratorUnlessAuto(state, parts.windows);
  // Example: an administrator for another user, ADMINREQ set, USEDINSTALLMODE 1, and
  // PrepareActingAs fails gives true, so the warning follows. A non-admin install that fails is
  // handed to the refusal instead and returns false.
  return installMode1 && !usable;
}

void WarnAboutInstallingUser(UninstallerState& state, UninstallerWindows& windows, const Accounts& a) {
  const UninstallDefinitionFacts& f = state.facts;
  const std::wstring desktop = TrimBlanks(a.desktop.name), installer = TrimBlanks(f.LOGGEDON_USER_ACCOUNT);
  // Blank names count as unknown. The comparison ignores case, so "Ann" and "ANN" raise no
  // warning.
  if (state.switches.AutoUninstallMode || !f.ImpersonatingAclLine || desktop.empty() || installer.empty() ||
      ToUpper(desktop) == ToUpper(installer))
    return;
  const std::wstring text =
      L"WARNING: This program was originally installed by the following user: " + f.LOGGEDON_USER_ACCOUNT +
      L", but you are user: " + a.desktop.name +
      L". If these accounts are the same (just a name change) you can disregard this warning and proceed with "
      L"uninstall. Otherwise, due to the way it was installed, it is strongly recommended that you instead uninstall "
      L"it from the same user account as the one that installed by running uninstall as an administrator from within "
      L"that account. If you do not do this, some items may not be uninstalled correctly. Do you want to continue "
      L"with the uninstall anyway?";
  if (!windows.ConfirmWarning(L"Warning!", text)) throw UninstallerEnded{uninstaller_exit::kRefused};
}

}  // namespace

void Check64BitWindows(UninstallerState& state, Services& services, UninstallerWindows& windows) {
  // Any other 64BITMODE value needs no 64-bit Windows.
  if (state.facts.Mode64Bit != 1 && state.facts.Mode64Bit != 2) return;
  if (!services.os.Is64BitWindows())
    EndWithNotice(state, windows, L"Error: 64-bit OS required", kNeeds64BitText, uninstaller_exit::kRefused);
}

void CheckAccounts(UninstallerState& state, platform::Machine& machine, Services& services, UninstallerParts& parts) {
  // Non-NT systems skip every account check.
  if (!services.os.IsNt()) return;
  const UninstallDefinitionFacts& f = state.facts;
  const WindowsVersion& v = services.os.Version();
  Accounts a;
  a.administrator = machine.system.IsAdministratorsMember();
  if (!a.administrator && f.ADMINREQ) RefuseAdministratorRequired(state, parts.windows);
  // Unknown elevation answers are settled by whether Program Files can be written.
  if (AtLeast(v, 5, 0) && f.ADMREQTHREAD && Elevation(state, machine, services) != 1)
    RefuseAdministratorRequired(state, parts.windows);
  DesktopUser& desktopUser = DesktopUserOf(services);
  a.desktop = AskDesktopUser(services, desktopUser, a.administrator);
  // A different name alone is not enough; adminState must be 0.
  a.anotherUser = a.desktop.adminState == 0 && ToUpper(a.desktop.name) != ToUpper(desktopUser.CurrentUserName());
  if (v.major >= 6) {
    if (PrepareForDesktopUser(state, services, parts, a)) WarnAboutInstallingUser(state, parts.windows, a);
  } else if (v.major == 5 && a.administrator && a.anotherUser && !f.ADMINREQ && !f.ADMREQTHREAD) {
    RefuseAdministratorUnlessAuto(state, parts.windows);
  }
}

}  // namespace tovak
