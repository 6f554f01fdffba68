/*
 * Drives Setup from launch to the first install window in three stages that the caller runs in
 * order. Load reads the command line, the definition file and the first settings pass, and returns
 * the splash plan. RunInitialLoad checks Windows, administrator rights and elevation, runs the
 * full settings pass and picks the default install folder. LaunchInstaller settles the program
 * type and hands off to the patch, unattended, wizard or classic path, giving the wizard and
 * classic objects RunInitialLoad as a callback. All stages share InstallerState and the
 * DefinitionLines loaded in Load, and every ending in this file is a thrown FatalCondition or
 * SetupEnded.
 */
#include "engine/setup/setup_startup.h"

#include <optional>

#include "core/command_line.h"
#include "core/definition_settings.h"
#include "core/language_text.h"
#include "core/paths.h"
#include "core/text_case.h"
#include "core/text_helpers.h"
#include "core/version_spec.h"
#include "core/welcome_splash.h"
#include "engine/definition/definition_loader.h"
#include "engine/install/install_log.h"
#include "engine/run_folder.h"
#include "engine/own_resources.h"
#include "engine/definition/folder_macros.h"
#include "engine/definition/item_reader.h"
#include "engine/definition/macros.h"
#include "engine/install/links.h"
#include "engine/install/prerequisites.h"
#include "engine/install/upgrade.h"
#include "engine/setup/interactive_user.h"
#include "engine/setup/setup_windows.h"
#include "engine/setup/unattended_install.h"
#include "services/desktop_user_scope.h"
#include "services/elevation_state.h"

namespace tovak {
namespace {

// A successful OpenKey (result 0) on this LocalMachine key sets BuilderPresent, which lets
// PrepareAnimation run a helper lying beside Setup.
constexpr wchar_t kBuilderKey[] = L"SOFTWARE\\Tovak Setup";
// Folder ids passed to SpecialFolder: Program Files for the elevation check, and the local
// application data folder as the per-user fallback base.
constexpr int kCsidlProgramFiles = 0x26, kCsidlLocalAppData = 0x1C;
// English short texts that go into FatalCondition.shortText beside the localized long texts.
constexpr wchar_t kAdminRequiredShort[] = L"Administrator account required to install this.";
constexpr wchar_t kWindowsUnsupportedShort[] = L"Your version of Windows is not supported.";

// "TOVAK SETUP V2.5 build" gives "2.5".
std::wstring VersionAfterMarker(const std::wstring& comments) {
  static const std::wstring kMarker = L"TOVAK SETUP V";
  // The marker is matched in any case on an upper-cased copy, but the tail is cut from the
  // original text; a version with no following space keeps the rest, so "...V3" gives "3".
  std::size_t at = ToUpper(comments).find(kMarker);
  if (at == std::wstring::npos) return std::wstring();
  std::wstring rest = comments.substr(at + kMarker.size());
  return rest.substr(0, rest.find(L' '));
}

// A package whose files lie too deep for plain paths asks for the long form
// on everything the install creates and writes; once on, it stays on.
void ApplyLongPathInstall(const InstallerState& state, UnicodeFile& files) {
  if (state.LONGPATHINSTALL) files.SetDestinationPrefixing(true);
}

// These three types look for an already installed older version, both in RunInitialLoad and in
// PerUserBaseFolder.
bool IsUpgradeKind(ProgramType type) {
  return type == ProgramType::ApplicationWithUpgradeSupport || type == ProgramType::UpgradeOnly ||
         type == ProgramType::Patch;
}

}  // namespace

std::wstring ApplicationTitle(const std::wstring& fileDescription) {
  // Blank descriptions and ones holding the builder's marker return empty; a description over 39
  // characters becomes "Setup", so a 40-character one gives "Setup".
  if (TrimBlanks(fileDescription).empty() || ContainsNoCase(fileDescription, L"TOVAK SETUP")) return std::wstring();
  return fileDescription.size() > 39 ? L"Setup" : fileDescription;
}

void StartInNormalWindow(ProgramLauncher& launcher, const std::wstring& program, const std::wstring& arguments,
                         bool wait) {
  LaunchRequest request;
  // Only the program path is quoted so a path with spaces stays one token; arguments go as given,
  // which is why LaunchInstaller quotes the log path itself.
  request.program = L"\"" + program + L"\"";
  request.arguments = arguments;
  request.wait = wait;
  request.show = kShowNormal;
  request.method = LaunchMethod::ProcessStart;
  launcher.Launch(request);
}

std::wstring SetupVersionText(const SetupIdentity& identity) {
  // Only major 0 triggers the search, comments before comments2; with no marker in either the
  // result is still "0.minor", e.g. "0.0".
  if (identity.major == 0) {
    for (const std::wstring* comments : {&identity.comments, &identity.comments2}) {
      std::wstring version = VersionAfterMarker(*comments);
      if (!version.empty()) return version;
    }
  }
  return std::to_wstring(identity.major) + L"." + std::to_wstring(identity.minor);
}

SetupStartup::SetupStartup(InstallerState& state, platform::Machine& machine, Services& services,
                           SetupNotices& notices, InstallLog& log, SetupIdentity identity)
    : state_(state),
      machine_(machine),
      services_(services),
      notices_(notices),
      log_(log),
      identity_(std::move(identity)) {}

// Case-insensitive substring test over the whole switch text, so a switch also matches when it
// appears inside a longer one.
bool SetupStartup::Switch(const wchar_t* name) const { return ContainsNoCase(state_.SwitchText, name); }

// Leaves messageBox and warningsBefore at their defaults, unlike the conditions built by hand in
// CheckOldWindows and CheckWindowsVersion.
void SetupStartup::Fatal(const std::wstring& text, const std::wstring& shortText, int exitCode) {
  FatalCondition fatal;
  fatal.text = text;
  fatal.shortText = shortText;
  fatal.exitCode = exitCode;
  throw fatal;
}

void SetupStartup::ShowWarnings(const std::vector<std::wstring>& warnings) {
  // In Silent mode no window may wait for a click; there is no log yet to take them.
  if (state_.uiMode == UiMode::Silent) return;
  for (const std::wstring& warning : warnings) notices_.ShowNotice(warning);
}

// ---- the load of the splash ----

SplashPlan SetupStartup::Load() {
  // The order matters: SwitchText must be read before the help check, BuilderPresent and the
  // system-only language must exist before LoadDefinition, which passes them on.
  CheckOldWindows();
  state_.ApplicationTitle = ApplicationTitle(identity_.fileDescription);
  ReadCommandLine();
  // Help ends Setup through SetupEnded after the box, before the definition is read.
  if (WantsHelp(state_.SwitchText)) {
    notices_.ShowInformationBox(CommandLineHelpText(), kCommandLineHelpCaption);
    throw SetupEnded();
  }
  using platform::RegistryKey, platform::RegistryRoot;
  state_.BuilderPresent = machine_.registry.OpenKey(RegistryKey{RegistryRoot::LocalMachine, kBuilderKey}) == 0;
  SetLastInstallLogPath(state_, machine_, services_.os, L"");
  // A first choice from the system language alone; LoadDefinition passes it as the fallback once
  // USELANGUAGE and DISABLELANGUAGE are known.
  state_.Language = SelectLanguage(0, L"", machine_.environment.SystemLanguageId(), 0);
  LoadDefinition();
  std::wstring temp = machine_.system.TempFolder();
  // An empty temp path is excluded because an empty string is found in any path; a definition path
  // from the command line also rules this out.
  state_.RunningFromTemp = !state_.DefinitionPathGiven && !temp.empty() &&
                           FindNoCase(state_.SourceFolder, temp) != std::wstring::npos;
  // Shown only in Normal mode, and before upgrade recovery, which may end Setup.
  if (!TrimBlanks(state_.MSGONSTARTUP).empty() && state_.uiMode == UiMode::Normal)
    notices_.ShowNotice(state_.MSGONSTARTUP);
  // Runs after the definition so NAME and VERSION exist for matching the store's first line.
  RecoverFailedUpgrade();
  state_.CdFlag = services_.files.FileExists(state_.SourceFolder + L"\\cdflag.dat");
  PrepareAnimation();
  // With the splash shown the audio starts now; otherwise AudioState 2 defers it, and
  // RunInitialLoad starts it when it sees 2.
  if (state_.AUDIOPLAY && state_.uiMode == UiMode::Normal) {
    if (state_.SHOWWELCOME) StartAudio(state_);
    else state_.AudioState = 2;
  }
  SplashPlan plan;
  plan.visible = state_.uiMode == UiMode::Normal && state_.SHOWWELCOME;
  plan.welcome = LanguageText(state_.Language, 1);
  // VERSION is appended with no separator.
  plan.name = state_.WELCOMEVERSION ? state_.NAME + state_.VERSION : state_.NAME;
  plan.namePoints = SplashNamePoints(state_.Language, plan.name);
  return plan;
}

void SetupStartup::CheckOldWindows() {
  // Windows major 5 and later pass; older ones get a message box but exit with kSuccess.
  if (services_.os.Version().major >= 5) return;
  FatalCondition fatal;
  fatal.text = L"This installer is not able to run on " + services_.os.Name() +
               L". Please run this installer on a newer version of Windows.";
  fatal.messageBox = true;
  fatal.exitCode = exit_code::kSuccess;
  throw fatal;
}

void SetupStartup::ReadCommandLine() {
  state_.SetupFolder = identity_.folder;
  state_.SetupBaseName = identity_.baseName;
  SetupCommandLine commandLine = ParseCommandLine(machine_.system.CommandLine(), identity_.folder, identity_.baseName);
  // Stripping the trailing backslash keeps later joins such as SourceFolder + "\\cdflag.dat" to a
  // single separator.
  state_.SourceFolder = StripTrailingBackslash(commandLine.sourceFolder);
  state_.SwitchText = commandLine.switchText;
  state_.DefinitionPathGiven = commandLine.definitionPathGiven;
  state_.DiagMode = IsDiagMode(state_.SwitchText);
  state_.uiMode = UiModeFromSwitches(state_.SwitchText);
  // The current directory changes only when the definition path came from the command line.
  if (state_.DefinitionPathGiven) machine_.system.SetCurrentDirectory(state_.SourceFolder);
}

void SetupStartup::LoadDefinition() {
  OSInfoReboot& os = services_.os;
  auto windowsMatches = [&os](const std::wstring& list) {
    return MatchWindowsList(list, os.Version(), os.Is64BitWindows());
  };
  try {
    // The lambda lets the loader test Windows-version lists without holding OSInfoReboot itself.
    DefinitionLoadInput input{state_.SourceFolder, state_.SwitchText, state_.BuilderPresent, windowsMatches};
    definition_ = LoadDefinitionFile(services_.files, machine_.system, input);
    state_.DefinitionFromResource = definition_.fromResource;
    FindSections(state_, definition_.lines);
    SettingsContext context{windowsMatches, os.Version().major, os.Version().minor, nullptr};
    // Pass 0 of ReadSettings; its warnings are shown unless the mode is Silent.
    ShowWarnings(ReadSettings(0, state_, definition_.lines, context));
    ApplyLongPathInstall(state_, services_.files);
  } catch (const DefinitionProblem& problem) {
    // Only DefinitionProblem is turned into a fatal condition; other exceptions pass through
    // unchanged.
    throw FatalFromProblem(problem);
  }
  // The second choice honors the definition's language settings, with the system-based choice as
  // fallback.
  state_.Language = SelectLanguage(state_.USELANGUAGE, state_.DISABLELANGUAGE, machine_.environment.SystemLanguageId(),
                                   state_.Language);
  // Resolved here for the splash stage; RunInitialLoad resolves them again once IsAdmin and scope
  // are settled.
  ResolveSystemFolders(state_, machine_, services_);
}

// The restore puts files back to the paths the store lists, with Setup's
// rights: an elevated Setup takes no store that others could have written
// (an upgrade's store, made by an elevated Setup, is protected).
void SetupStartup::RecoverFailedUpgrade() {
  const std::wstring folder = machine_.system.TempFolder() + L"\\TovakUpgradeTemp";
  if (!services_.files.FolderExists(folder)) return;
  // An elevated Setup uses the store only when both the folder and upgfilelist.dat are protected;
  // otherwise a note is queued and the data stays where it is. Setup that is not elevated skips
  // this test.
  if (RunsElevated(machine_.system, services_.os.IsNt()) &&
      (!machine_.files.IsProtectedFolder(folder) ||
       !machine_.files.IsProtectedFile(folder + L"\\upgfilelist.dat"))) {
    state_.StartupNotes.push_back(L"Note: Ignored the upgrade data left at " + folder +
                                  L" because users who are not administrators can change it.");
    return;
  }
  std::wstring firstLine;
  try {
    int codePage = kCpDefault;
    bool bom = false;
    // A read failure raises NumberedError, which is taken as nothing to recover.
    std::wstring text = services_.files.GetContents(folder + L"\\upgfilelist.dat", codePage, kCpDefault, bom);
    // The text up to the first CR or LF; with neither, the whole text.
    firstLine = text.substr(0, text.find_first_of(L"\r\n"));
  } catch (const NumberedError&) {
    return;
  }
  // The trimmed line must equal NAME + VERSION exactly and case-sensitively, e.g. NAME "App" and
  // VERSION "2" need "App2".
  if (TrimBlanks(firstLine) != state_.NAME + state_.VERSION) return;
  bool silent = state_.uiMode == UiMode::Silent;
  if (!silent) {
    notices_.ShowNotice(
        L"Important: A previous upgrade installation failed but left behind some important data in an intermediate "
        L"state.  When you click OK, Setup is going to try to restore that data to its original location. This may "
        L"take anywhere from a few seconds to several minutes - please be patient!");
  }
  // Silent runs restore without either notice; success lets Load continue.
  if (RestoreFailedUpgrade(state_, machine_, services_, folder)) {
    if (!silent)
      notices_.ShowNotice(
          L"The attempted upgrade reversal has completed successfully. When you click OK, Setup will continue.");
    return;
  }
  const std::wstring ending =
      L". Inside that folder are numbered files - consult the 'upgfilelist.dat' file (Open in Notepad) in the "
      L"folder to determine the original filename/location of the file(s) and manually restore to avoid losing "
      L"data! When you click OK, Setup will end.";
  FatalCondition fatal;
  fatal.text = L"The attempted upgrade reversal was NOT successful or was only partially successful.  You may still "
               L"have data in an intermediate state located at: " + folder + ending;
  fatal.shortText = L"Important: A previous upgrade installation failed but left behind some important data in an "
                    L"intermediate state.  An attempted reversal was NOT successful or was only partially successful.  "
                    L"You may still have data in an intermediate state located at: " + folder + ending;
  // Every later install of the program stops here until the data is back:
  // none of them may end as if it had succeeded.
  fatal.exitCode = exit_code::kCritical;
  throw fatal;
}

// The animation helper prepares the wizard's animation. One that lies beside
// Setup is run only from a folder package or on the package builder's own
// machine: a single Setup.exe downloaded into a folder of strangers' files
// must not run whatever lies next to it.
void SetupStartup::PrepareAnimation() {
  // With no animation wanted, no helper is started at all.
  if (!state_.AnimationWanted) {
    state_.AnimationOff = true;
    return;
  }
  UnicodeFile& files = services_.files;
  const std::wstring temp = machine_.system.TempFolder();
  const std::wstring besideSetup = state_.SourceFolder + L"\\TovakAnimSupport.exe";
  // A folder package (definition not from a resource) or the builder's machine may run the helper
  // found beside Setup.
  bool trustBeside = !state_.DefinitionFromResource || state_.BuilderPresent;
  bool failed = false;
  if (trustBeside && files.FileExists(besideSetup)) {
    StartInNormalWindow(services_.launcher, besideSetup, L"", true);
  } else {
    const std::wstring copy = temp + L"\\TovakAnimSupport.exe";
    // Any old copy is deleted first; a failed resource write skips the start and turns the
    // animation off.
    files.DeleteFileLong(copy, true);
    failed = !WriteOwnResource(files, machine_.system, kAnimationHelperResourceId, copy);
    if (!failed) StartInNormalWindow(services_.launcher, copy, L"", true);
  }
  // The helper is started with wait set, so these files are checked only after it has ended; both
  // must exist or the animation stays off.
  bool ready = files.FileExists(state_.SystemFolder + L"\\Gif89.dll") &&
               files.FileExists(temp + L"\\TOVAKTEMP.GIF");
  state_.AnimationOff = failed || !ready;
}

// ---- the initial load ----

void SetupStartup::RunInitialLoad() {
  state_.SetupVersion = SetupVersionText(identity_);
  state_.SourceFolder = StripTrailingBackslash(state_.SourceFolder);
  // OS detection is rerun only when the OSDIAG setting is non-empty.
  if (!state_.OSDIAG.empty()) services_.os.Detect();
  CheckWindowsVersion();
  // Kept before DecideAdministrator may zero ALLOWNONADMIN; it picks which admin-for-user message
  // is shown.
  allowNonAdminFromFile_ = state_.ALLOWNONADMIN;
  DecideAdministrator();
  DecideElevation();
  // Treating an administrator as a standard user needs ALLOWNONADMIN 1, Windows 6 or later, admin
  // rights, the setting on and ElevationState 3, 5 or 6; otherwise the setting is cleared so later
  // code sees it off.
  if (state_.ALLOWNONADMIN == 1 && services_.os.Version().major >= 6 && state_.IsAdmin && state_.TREATADMINASNONADMIN &&
      (state_.ElevationState == 3 || state_.ElevationState == 5 || state_.ElevationState == 6)) {
    state_.AdminTreatedAsNonAdmin = true;
    state_.IsAdmin = false;
  } else {
    state_.TREATADMINASNONADMIN = false;
  }
  // ReadFullSettings rereads the definition and would overwrite these decided values, so they are
  // restored after it.
  const bool savedTreat = state_.TREATADMINASNONADMIN;
  const long long savedAllow = state_.ALLOWNONADMIN, savedAdminBy = state_.ADMINBYNONADMIN;
  // Set only when still 0: admin acting for another user takes ADMINBYNONADMIN, plain admin 100,
  // an allowed non-admin 101, or 102 when the admin is treated as non-admin.
  if (state_.UsedInstallMode == 0) {
    if (state_.IsAdmin) state_.UsedInstallMode = adminForUser_ ? static_cast<int>(state_.ADMINBYNONADMIN) : 100;
    else if (state_.ALLOWNONADMIN == 1) state_.UsedInstallMode = state_.AdminTreatedAsNonAdmin ? 102 : 101;
  }
  if (state_.IsAdmin) state_.installScope = InstallScope::PerMachine;
  ResolveSystemFolders(state_, machine_, services_);
  // /BYPASSCHECKS skips the machine requirements here and both prerequisite steps below.
  if (!Switch(L"/BYPASSCHECKS")) CheckMachineRequirements(state_, machine_, services_);
  ResolveProgramFilesFolders(state_, machine_, services_);
  ExpandMacros(state_, machine_, services_, definition_, 0);
  // A second expansion pass (1) runs only when impersonating the interactive user.
  if (state_.ImpersonateUser) ExpandMacros(state_, machine_, services_, definition_, 1);
  if (IsUpgradeKind(state_.TYPE)) {
    // An allowed non-admin searches for the older version in per-user scope.
    if (state_.ALLOWNONADMIN == 1 && !state_.IsAdmin) state_.installScope = InstallScope::PerUser;
    state_.OlderVersionFound = FindOlderVersion(state_, machine_, services_, false);
    // LaunchInstaller later turns this type into a plain Application when no older version was
    // found.
    if (state_.TYPE == ProgramType::ApplicationWithUpgradeSupport && !state_.OlderVersionFound)
      state_.UpgradeNotFound = true;
  }
  ReadFullSettings();
  state_.TREATADMINASNONADMIN = savedTreat;
  state_.ALLOWNONADMIN = savedAllow;
  state_.ADMINBYNONADMIN = savedAdminBy;
  if (!Switch(L"/BYPASSCHECKS")) {
    {
      // Redirection is held off only for 64-bit installs on 64-bit Windows; the inner braces end
      // that span before the pre-install prerequisites run.
      std::optional<RedirectionOff> span;
      if (state_.INSTALLAS64BIT && services_.os.Is64BitWindows()) span.emplace(services_.redirection);
      TestCustomPrerequisites(state_, machine_, services_);
    }
    // Diagnostic mode tests custom prerequisites but never runs pre-install ones.
    if (!state_.DiagMode) RunPreInstallPrerequisites(state_, machine_, services_);
  }
  // Starts audio deferred by Load when the splash was not shown.
  if (state_.AudioState == 2) StartAudio(state_);
  DecideBaseFolder();
}

void SetupStartup::CheckWindowsVersion() {
  const WindowsVersion& windows = services_.os.Version();
  const std::wstring notCompatible = LanguageText(state_.Language, 53);
  // Major 4 and below always end. Newer than known means, e.g., 10.10 or 11.0; 10.9 passes. Only
  // that case can be bypassed, by NOLIMITOS or /BYPASSCHECKS.
  if (windows.major <= 4) Fatal(notCompatible, kWindowsUnsupportedShort, exit_code::kWindowsUnsupported);
  bool newerThanKnown = windows.major > 10 || (windows.major == 10 && windows.minor > 9);
  if (!state_.NOLIMITOS && !Switch(L"/BYPASSCHECKS") && newerThanKnown) {
    FatalCondition fatal;
    fatal.warningsBefore = {notCompatible};
    fatal.text = L"Your Operating System is not supported by this installer version. Please check with the provider "
                 L"of this program for an update.";
    fatal.shortText = kWindowsUnsupportedShort;
    fatal.messageBox = true;
    fatal.exitCode = exit_code::kWindowsUnsupported;
    throw fatal;
  }
  // The case-insensitive check keeps ALL32BIT from being added twice.
  if (state_.INSTALLAS64BIT && !ContainsNoCase(state_.NOINSTALLOS, L"ALL32BIT")) state_.NOINSTALLOS += L",ALL32BIT";
  if (state_.INSTALLAS64BIT && services_.os.Is64BitWindows()) {
    Win64Redirection& redirection = services_.redirection;
    // Redirection must switch both off and back on; either failing ends Setup.
    if (!redirection.Disable() || !redirection.Revert()) {
      Fatal(L"Error: 64-Bit file redirection not working correctly. You cannot install this program.",
            L"64-Bit file redirection is not working correctly.", exit_code::kRedirection);
    }
  }
  // globalList is rebuilt for each entry, so one added earlier is not added again; the commas at
  // both ends force whole-item matches, so "XP" is not found inside "XPSP2".
  for (const CustomPrerequisite& prerequisite : state_.CustomPrerequisites) {
    for (const std::wstring& entry : SplitText(prerequisite.noInstallOs, L',', SplitKeep::NonEmpty)) {
      std::wstring globalList = L"," + ToUpper(state_.NOINSTALLOS) + L",";
      if (!Contains(globalList, L"," + ToUpper(entry) + L","))
        state_.NOINSTALLOS += (state_.NOINSTALLOS.empty() ? L"" : L",") + entry;
    }
  }
  if (Switch(L"/BYPASSCHECKS") || state_.NOINSTALLOS.empty()) return;
  std::wstring architecture, architecture6432;
  machine_.system.GetEnvironmentVariable(L"PROCESSOR_ARCHITECTURE", architecture);
  machine_.system.GetEnvironmentVariable(L"PROCESSOR_ARCHITEW6432", architecture6432);
  // The second variable is set for a 32-bit process on 64-bit Windows, so an IA64 machine is
  // caught whichever way Setup runs.
  bool excluded = MatchWindowsList(ExtendNoInstallList(state_.NOINSTALLOS), windows, services_.os.Is64BitWindows()) ||
                  ToUpper(architecture) == L"IA64" || ToUpper(architecture6432) == L"IA64";
  if (excluded) Fatal(notCompatible, kWindowsUnsupportedShort, exit_code::kWindowsUnsupported);
}

void SetupStartup::DecideAdministrator() {
  const std::wstring adminRequired = LanguageText(state_.Language, 64);
  // The bypass forces admin and per-machine scope, and cannot be combined with ALLOWNONADMIN 1.
  if (state_.BYPASSADMINCHECK || Switch(L"/BYPASSADMINCHECK")) {
    state_.BYPASSADMINCHECK = true;
    state_.installScope = InstallScope::PerMachine;
    state_.IsAdmin = true;
    if (state_.ALLOWNONADMIN == 1)
      Fatal(L"TOVAKSET.DAT ERROR: You cannot use the BYPASSADMINCHECK:1 setting if you also use the ALLOWNONADMIN:1 "
            L"setting.  If you want to allow a non-admin to install, just use the ALLOWNONADMIN:1 setting and remove "
            L"the BYPASSADMINCHECK:1 setting.",
            L"", exit_code::kDefinitionError);
    return;
  }
  const WindowsVersion& windows = services_.os.Version();
  // Kind 2 stays unless the lookup below sets it.
  state_.LoggedOnUserKind = 2;
  // IsAdmin is only read on NT; otherwise it keeps its earlier value.
  if (services_.os.IsNt()) state_.IsAdmin = machine_.system.IsAdministratorsMember();
  if (windows.major >= 5) {
    InteractiveUser user = LookUpInteractiveUser(state_, machine_, services_);
    if (user.found && !user.name.empty()) {
      state_.LoggedOnUser = user.name;
      state_.LoggedOnUserKind = user.kind;
    } else if (user.found) {
      // A user found without a name counts as kind 0 only on Windows 5.0 with admin rights.
      state_.LoggedOnUserKind = (windows.major == 5 && windows.minor == 0 && state_.IsAdmin) ? 0 : 2;
    }
  }
  state_.ProcessUser = ProcessUserName(machine_, services_);
  // An administrator acting for someone else: the logged-on user is kind 0 and their name differs,
  // case-insensitively, from the process user's.
  adminForUser_ = state_.IsAdmin && state_.LoggedOnUserKind == 0 &&
                  ToUpper(state_.ProcessUser) != ToUpper(state_.LoggedOnUser);
  // Cancelling ALLOWNONADMIN sends admin-for-user runs through the admin path below.
  if (state_.ALLOWNONADMIN == 1 && adminForUser_) state_.ALLOWNONADMIN = 0;
  // Any other non-zero ALLOWNONADMIN skips the remaining checks.
  if (state_.ALLOWNONADMIN != 0) return;
  if (!state_.IsAdmin) {
    if (!state_.DiagMode) Fatal(adminRequired, kAdminRequiredShort, exit_code::kAdminRequired);
    return;
  }
  long long& mode = state_.ADMINBYNONADMIN;
  // Mode 1 becomes 2 when no other user is involved, and falls back to ADMINBYNONADMINBACKUP when
  // no usable user token was obtained.
  if (mode == 1 && !adminForUser_) {
    mode = 2;
  } else if (mode == 1 && !ActForInteractiveUser()) {
    mode = state_.ADMINBYNONADMINBACKUP;
  }
  // Uses the value from the file, since the state's copy may already be 0; non-English languages
  // get localized text 64.
  if (mode == 0 && adminForUser_ && !state_.DiagMode) {
    bool english = state_.Language == kLanguageEnglish || state_.Language == 0;
    if (allowNonAdminFromFile_ == 1) {
      Fatal(english ? L"This install cannot be run as an Administrator user from within your account.  Please simply "
                      L"re-run this installer under your account (Administrator credentials are not required)."
                    : adminRequired,
            L"Cannot run as Administrator from non-admin account - simply re-run as a non-admin.",
            exit_code::kAdminRequired);
    }
    Fatal(english ? L"This install cannot be run as an Administrator user from within your account. Please run this "
                    L"install directly from an Administrator account."
                  : adminRequired,
          L"Cannot run as Administrator from non-admin account - you must run it directly from Administrator account.",
          exit_code::kAdminRequired);
  }
}

// Mode 1 of an administrator acting for a standard user: that user's part of
// the install is done under the user's own token, when it can be had.
bool SetupStartup::ActForInteractiveUser() {
  const ActingPreparation preparation = PrepareActingForUser(services_);
  // An Error ends Setup unless in diagnostic mode, where it simply means no impersonation.
  if (preparation.answer == ActingPreparation::Error && !state_.DiagMode)
    throw ActingForUserFailure(true, L"Revert", preparation.errorNumber);
  state_.ImpersonateUser = preparation.answer == ActingPreparation::Usable;
  return state_.ImpersonateUser;
}

void SetupStartup::DecideElevation() {
  // The stored state is compared with 3, 5 and 6 in RunInitialLoad.
  state_.ElevationState = UacState(services_.os.Version(), machine_.registry, machine_.system, services_.files,
                                   machine_.system.SpecialFolder(kCsidlProgramFiles));
}

void SetupStartup::ReadFullSettings() {
  OSInfoReboot& os = services_.os;
  auto windowsMatches = [&os](const std::wstring& list) {
    return MatchWindowsList(list, os.Version(), os.Is64BitWindows());
  };
  SettingsContext context{windowsMatches, os.Version().major, os.Version().minor, nullptr};
  try {
    // Pass 1 of ReadSettings; setup items are read only after it succeeds.
    ShowWarnings(ReadSettings(1, state_, definition_.lines, context));
    ApplyLongPathInstall(state_, services_.files);
  } catch (const DefinitionProblem& problem) {
    throw FatalFromProblem(problem);
  }
  ReadSetupItems(state_, services_.files, notices_, definition_);
}

void SetupStartup::DecideBaseFolder() {
  UnicodeFile& files = services_.files;
  const std::wstring initial = StripTrailingBackslash(TrimBlanks(state_.INITIALBASEPATH));
  std::wstring base;
  // Admins and runs without ALLOWNONADMIN 1 use INITIALBASEPATH when that folder exists, otherwise
  // ProgramFilesFolder.
  if (!(state_.ALLOWNONADMIN == 1 && !state_.IsAdmin)) {
    base = !initial.empty() && files.FolderExists(initial) ? initial : state_.ProgramFilesFolder;
  } else {
    state_.installScope = InstallScope::PerUser;
    std::wstring perUserBase = PerUserBaseFolder();
    // True when the folder is non-empty and appears, in any case, inside the initial path.
    auto notForUser = [&](const std::wstring& folder) {
      return !folder.empty() && ContainsNoCase(initial, folder);
    };
    // A per-user install ends as admin-required when no per-user base exists or the initial path
    // points into the Windows or system folder.
    if (perUserBase.empty() || notForUser(state_.WindowsFolder) || notForUser(state_.SystemFolder)) {
      Fatal(LanguageText(state_.Language, 64), kAdminRequiredShort, exit_code::kAdminRequired);
    }
    // The initial path is kept only when it is outside Program Files and exists.
    bool initialUsable = !initial.empty() && !notForUser(state_.ProgramFilesFolder) && files.FolderExists(initial);
    base = initialUsable ? initial : perUserBase;
  }
  // Shortcut scope is settled before the install folder.
  DecideShortcutScope();
  DecideInstallFolder(base);
}

// The per-user install check; the base folder it found, or empty when the
// package cannot be installed without administrator rights.
std::wstring SetupStartup::PerUserBaseFolder() {
  UnicodeFile& files = services_.files;
  std::wstring base = state_.ProgramFilesFolder;
  // Program Files is kept if writable; otherwise the local application data folder is read while
  // the DesktopUserScope is alive.
  if (base.empty() || !files.TestFolderWritable(base, 3)) {
    SetupActingUser acting(state_, services_);
    DesktopUserScope asUser(acting.ForUser(), services_.log);
    base = machine_.system.SpecialFolder(kCsidlLocalAppData);
  }
  if (base.empty()) return std::wstring();
  // Searched again in per-user scope only when the earlier search found nothing; a find here
  // returns empty.
  if (IsUpgradeKind(state_.TYPE) && !state_.OlderVersionFound &&
      FindOlderVersion(state_, machine_, services_, true)) {
    // The upgrade module decides from the found version's uninstall file
    // whether a per-user install may replace it.
    return std::wstring();
  }
  if (!ItemsAllowPerUserInstall(state_, services_.files)) return std::wstring();
  // Links switch to the current user only for a base that is returned.
  SwitchLinkScope(state_, machine_.system, LinkScopeDirection::ToCurrentUser);
  return base;
}

void SetupStartup::DecideShortcutScope() {
  bool perMachine = state_.installScope == InstallScope::PerMachine;
  // Mode 3 forces all-users links and hides the option; otherwise a per-machine install honors
  // /CURRENTUSER before /ALLUSERS, so the first wins if both are given.
  if (adminForUser_ && state_.ADMINBYNONADMIN == 3) {
    SwitchLinkScope(state_, machine_.system, LinkScopeDirection::ToAllUsers);
    state_.SHOWLINKCHANGEOPTION = false;
  } else if (perMachine && Switch(L"/CURRENTUSER")) {
    SwitchLinkScope(state_, machine_.system, LinkScopeDirection::ToCurrentUser);
  } else if (perMachine && Switch(L"/ALLUSERS")) {
    SwitchLinkScope(state_, machine_.system, LinkScopeDirection::ToAllUsers);
  }
  if (perMachine && state_.SHOWLINKCHANGEOPTION) CheckLinkScope(state_);
}

void SetupStartup::DecideInstallFolder(const std::wstring& base) {
  // Falls back from base to SourceFolder, then to the fixed path.
  std::wstring folder = !base.empty() ? base : !state_.SourceFolder.empty() ? state_.SourceFolder : L"C:\\Program Files";
  state_.DefaultBaseFolder = StripTrailingBackslash(folder);
  if (!services_.files.TestFolderWritable(state_.DefaultBaseFolder, 3)) {
    Fatal(L"Error: Insufficient user rights.  This program can only be installed through an Administrator account.",
          L"Insufficient user rights. This program can only be installed through an Administrator account.",
          exit_code::kAdminRequired);
  }
  std::wstring leaf = TrimBlanks(state_.INITIALFOLDER);
  // One leading backslash is dropped, so INITIALFOLDER "\\Tools" gives DefaultBaseFolder +
  // "\\Tools"; an empty value gives NAME + VERSION.
  if (!leaf.empty() && leaf.front() == L'\\') leaf.erase(0, 1);
  if (leaf.empty()) leaf = state_.NAME + state_.VERSION;
  state_.DefaultInstallFolder = EnsureTrailingBackslash(state_.DefaultBaseFolder) + leaf;
  bool given = false;
  std::wstring chosen = FolderFromSwitches(state_.SwitchText, given);
  // A folder from the switches replaces the whole default path, not just the leaf.
  if (given) state_.DefaultInstallFolder = chosen;
}

// ---- the launch ----

void SetupStartup::LaunchInstaller() {
  bool unattended = state_.uiMode != UiMode::Normal;
  // Patch types go to the patch window in every UI mode.
  if (state_.TYPE == ProgramType::Patch) {
    ShowPatchWindow(state_, machine_, services_, notices_, unattended);
    return;
  }
  if (state_.TYPE == ProgramType::ApplicationWithUpgradeSupport) {
    // After this, only Patch or Application types reach the code below; UpgradeOnly without an
    // older version ends.
    state_.TYPE = state_.OlderVersionFound ? ProgramType::Patch : ProgramType::Application;
  } else if (state_.TYPE == ProgramType::UpgradeOnly) {
    if (!state_.OlderVersionFound) {
      Fatal(LanguageText(state_.Language, 52),
            L"No previous installation could be found to upgrade.  This installation is an upgrade for prior "
            L"versions.  One of these prior versions could not be found on your computer and thus there is nothing "
            L"to upgrade.",
            exit_code::kNothingToUpgrade);
    }
    state_.TYPE = ProgramType::Patch;
  }
  // Diagnostic mode writes its log, opens it in Notepad without waiting, and ends before any
  // install.
  if (state_.DiagMode) {
    std::wstring log = log_.WriteDiagnosticLog();
    std::wstring notepad = state_.SystemFolder + L"\\notepad.exe";
    if (!log.empty() && services_.files.FileExists(notepad))
      StartInNormalWindow(services_.launcher, notepad, L"\"" + log + L"\"", false);
    throw SetupEnded();
  }
  // Any mode other than Normal runs unattended.
  if (unattended) {
    RunUnattended(state_, machine_, services_, notices_, log_);
    return;
  }
  const std::wstring& gui = state_.GUITYPE;
  // GUITYPE is compared exactly and case-sensitively; other values start nothing.
  if (gui == L"WIZARD1" || gui == L"WIZARD2" || gui == L"WIZARD3") RunWizard();
  else if (gui == L"CLASSIC") RunClassic();
}

void SetupStartup::RunWizard() {
  // Without windows the run ends here.
  if (!windows_) InstallWindowMissing();
  // The wizard receives RunInitialLoad as its callback instead of it being run here.
  Wizard wizard(state_, machine_, services_, notices_, log_, windows_->OpenWizardWindow(), windows_->Screen(),
                [this] { RunInitialLoad(); });
  windows_->RunWizard(wizard);
}

void SetupStartup::RunClassic() {
  if (!windows_) InstallWindowMissing();
  ClassicInstall classic(state_, machine_, services_, notices_, log_, &windows_->OpenClassicWindow(),
                         [this] { RunInitialLoad(); });
  windows_->RunClassic(classic);
}

}  // namespace tovak
