/*
 * Supplies the machine-side answers that macro expansion asks for, and wraps the macro passes so
 * that any failure ends Setup with a fixed message and exit code. MachineMacroValues answers the
 * expander's three lookups: a shell folder by number, registry text, and an environment variable.
 * It answers them from the machine and the run's state, while MacroFactsOf gathers the simple
 * values once per pass. ExpandMacros picks the lines by pass, sets up the acting user and hands
 * both to ExpandMacrosWith, which turns exceptions into the correctfolders failure.
 * SubstituteProgramPaths does the same for the program-path macros with the programpaths failure.
 */
#include "engine/definition/macros.h"

#include <exception>

#include "core/numbered_error.h"
#include "core/text_helpers.h"
#include "core/text_case.h"
#include "engine/setup/interactive_user.h"
#include "services/desktop_user_scope.h"

namespace tovak {
namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;

// Per-user means ALLOWNONADMIN is exactly 1 and Setup lacks administrator rights; it decides
// whether folder macros are tested for writability, and it is passed on in the facts.
bool PerUserInstall(const InstallerState& state) { return state.ALLOWNONADMIN == 1 && !state.IsAdmin; }

// Inside the Fonts folder, which FONTNONADMIN lets a per-user install write to.
bool InsideFolder(const std::wstring& path, const std::wstring& folder) {
  // Matches the folder itself or anything below it, case-insensitively; the added backslash keeps
  // "C:\Windows\FontsOld" from matching a Fonts folder of "C:\Windows\Fonts", and an empty folder
  // never matches.
  return !folder.empty() && (EqualsNoCase(path, folder) || StartsWithNoCase(path, folder + L"\\"));
}

// LocalMachine, and any value outside the four listed, falls out of the switch to
// HKEY_LOCAL_MACHINE.
RegistryRoot RootOf(MacroRoot root) {
  switch (root) {
    case MacroRoot::CurrentUser: return RegistryRoot::CurrentUser;
    case MacroRoot::ClassesRoot: return RegistryRoot::ClassesRoot;
    case MacroRoot::Users: return RegistryRoot::Users;
    case MacroRoot::LocalMachine: break;
  }
  return RegistryRoot::LocalMachine;
}

}  // namespace

MachineMacroValues::MachineMacroValues(const InstallerState& state, platform::Machine& machine, Services& services,
                                       DesktopUser* environmentOf)
    : state_(state), machine_(machine), services_(services), environmentOf_(environmentOf) {}

// A blank or missing folder gives only the not-found text, and no writability test is made for it.
FolderMacroValue MachineMacroValues::FolderNumber(int csidl) {
  FolderMacroValue value;
  const std::wstring folder = FolderOfNumber(csidl, state_, machine_, services_);
  if (TrimBlanks(folder).empty() || !services_.files.FolderExists(folder)) {
    value.text = kFolderNotFound;
    return value;
  }
  value.text = folder;
  // Only a per-user install without NABYPASSCHECKS is tested; a folder is marked unwritable when
  // the write test fails, unless FONTNONADMIN is set and the folder lies in the Fonts folder.
  if (PerUserInstall(state_) && !state_.NABYPASSCHECKS) {
    bool fontsAllowed = state_.FONTNONADMIN && InsideFolder(folder, state_.FontsFolder);
    value.unwritableForUser = !fontsAllowed && !services_.files.TestFolderWritable(folder, 3);
  }
  return value;
}

bool MachineMacroValues::RegistryText(MacroRoot root, const std::wstring& key, const std::wstring& name,
                                      std::wstring& text) {
  // The view the run's registry statements use.
  bool view64 = state_.INSTALLAS64BIT && state_.PROCESSREGISTRYAS64BIT && services_.os.Is64BitWindows();
  // The 64-bit view needs all three conditions; on 32-bit Windows, or with either flag off, the
  // default view is read.
  RegistryKey place{RootOf(root), key, view64 ? RegistryView::Bits64 : RegistryView::Default};
  return ReadRegistryAsText(machine_.registry, place, name, text);
}

// An empty name gives empty text without any lookup.
std::wstring MachineMacroValues::Environment(const std::wstring& name) {
  if (name.empty()) return std::wstring();
  // An unchanged result, compared case-insensitively, means the variable is undefined: "%FOO%"
  // coming back as "%FOO%" yields empty text. Without a user, a failed read of Setup's own
  // environment also gives empty text.
  if (environmentOf_) {
    // A name the user's environment lacks comes back unexpanded.
    const std::wstring reference = L"%" + name + L"%";
    const std::wstring value = environmentOf_->ExpandForUser(reference);
    return EqualsNoCase(value, reference) ? std::wstring() : value;
  }
  std::wstring value;
  if (!machine_.system.GetEnvironmentVariable(name, value)) return std::wstring();
  return value;
}

// Windows and system folders and the current user come from the state; beforeVista is a major
// version below 6.
MacroFacts MacroFactsOf(const InstallerState& state, platform::Machine& machine, Services& services) {
  MacroFacts facts;
  facts.windowsFolder = state.WindowsFolder;
  facts.systemFolder = state.SystemFolder;
  facts.currentUser = state.ProcessUser;
  // One clock read, so year through second all describe the same instant.
  platform::LocalTime now = machine.environment.LocalNow();
  facts.year = now.year, facts.month = now.month, facts.day = now.day;
  facts.hour = now.hour, facts.minute = now.minute, facts.second = now.second;
  facts.perUserInstall = PerUserInstall(state);
  facts.beforeVista = services.os.Version().major < 6;
  return facts;
}

// The error number appears only in the long text; the short text is the same for every number.
FatalCondition CorrectFoldersFailure(int32_t errorNumber) {
  FatalCondition fatal;
  fatal.text = L"Setup Error: An error occurred while working with the folders on your computer (correctfolders "
               L"error).  Error Code: " + std::to_wstring(errorNumber);
  fatal.shortText = L"An error occurred while working with the folders on your computer (correctfolders error).";
  fatal.exitCode = exit_code::kFolderMacros;
  return fatal;
}

FatalCondition ProgramPathsFailure() {
  FatalCondition fatal;
  fatal.text = L"Setup error: An error occurred while working with the folders on your computer (programpaths "
               L"error). Setup has been aborted.";
  fatal.shortText = L"An error occurred while working with the folders on your computer (programpaths error).";
  fatal.exitCode = exit_code::kProgramPaths;
  return fatal;
}

// A NumberedError keeps its number in the message; any other std::exception reports kErrOperation.
// Exceptions not derived from std::exception pass through unchanged.
void ExpandMacrosWith(InstallerState& state, std::vector<std::wstring>& lines, const MacroFacts& facts,
                      MacroValues& values) {
  try {
    ExpandMacroLines(lines, facts, values, state.SystemFolderMacroUsed);
  } catch (const NumberedError& error) {
    throw CorrectFoldersFailure(error.number());
  } catch (const std::exception&) {
    throw CorrectFoldersFailure(kErrOperation);
  }
}

void ExpandMacros(InstallerState& state, platform::Machine& machine, Services& services, DefinitionLines& definition,
                  int pass) {
  // Pass 0 selects the main lines; any other value selects the upgrade section's lines.
  std::vector<std::wstring>& lines = pass == 0 ? definition.lines : definition.upgrade.lines;
  // Pass 0 as the desktop user, so that the folder and environment macros
  // give that user's; pass 1 gives Setup's own account's.
  SetupActingUser acting(state, services);
  // acting and asDesktopUser last until the function returns, so they span the whole expansion; on
  // pass 1 the scope is given null.
  DesktopUser* user = pass == 0 ? acting.ForUser() : nullptr;
  DesktopUserScope asDesktopUser(user, services.log);
  // The values read the environment of services.desktopUser, and only when ForUser returned a
  // user.
  MachineMacroValues values(state, machine, services, user ? services.desktopUser : nullptr);
  ExpandMacrosWith(state, lines, MacroFactsOf(state, machine, services), values);
}

// Any std::exception from the substitution becomes ProgramPathsFailure with exit kProgramPaths.
void SubstituteProgramPaths(InstallerState& state, Services& services) {
  try {
    ReplaceProgramPathMacros(state, services.os.Is64BitWindows());
  } catch (const std::exception&) {
    throw ProgramPathsFailure();
  }
}

}  // namespace tovak
