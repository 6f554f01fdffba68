/*
 * Builds the installation log's header as a list of lines from the installer's state and from
 * facts measured on the machine. LogHeaderLines calls the block writers in a fixed order, each
 * appending to one HeaderLines buffer, and mode -1 leaves out the last block; it only reads its
 * inputs. The public helpers give the line shapes the rest of the log uses (banner, event, timed
 * event, critical error), plus names for program types and Windows versions.
 */
#include "core/log_lines.h"

#include "core/command_line.h"
#include "core/text_case.h"
#include "core/text_helpers.h"

namespace tovak {
namespace {

// Widens each byte to one wchar_t by value, which keeps ASCII text as it is; RuntimeLibraryLine
// uses it for its compile-time strings.
std::wstring Widened(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Builds the header one line at a time.
class HeaderLines {
 public:
  void Line(const std::wstring& text) { lines_.push_back(text); }
  void Empty() { lines_.emplace_back(); }
  void Banner(const std::wstring& title) {
    for (const std::wstring& line : BannerLines(title)) lines_.push_back(line);
  }
  // The buffer is moved out, so Take is the builder's last call.
  std::vector<std::wstring> Take() { return std::move(lines_); }

 private:
  std::vector<std::wstring> lines_;
};

// Maps UsedInstallMode to its log text; an unlisted mode gives an empty text, so the line carries
// its label only.
const wchar_t* InstallModeText(int mode) {
  switch (mode) {
    case 0: return L"Install not allowed (if you see this, there's a bug!)";
    case 1: return L"Admin install by non-admin; non-admin profile used";
    case 2: return L"Admin install by non-admin; admin/provided profile used";
    case 3: return L"Admin install by non-admin; shortcuts for all users";
    case 100: return L"Admin/Normal install";
    case 101: return L"NON-ADMIN INSTALL";
    case 102: return L"NON-ADMIN INSTALL (admin treated as non-admin)";
  }
  return L"";
}

// Values 0 to 3 are GetSystemDEPPolicy's answers; -1, the facts' default when the policy was not
// measured, prints Unknown.
const wchar_t* DepPolicyText(int policy) {
  switch (policy) {
    case 0: return L"Always Off";
    case 1: return L"Always On";
    case 2: return L"OS Components Only (opt-in)";
    case 3: return L"On (opt-out)";
  }
  return L"Unknown";
}

// The first lines: the program, Setup's version, the date, and how Setup was started.
void RunLines(HeaderLines& out, const InstallerState& s, const LogHeaderFacts& facts, int mode) {
  const std::wstring& switches = s.SwitchText;
  out.Line(L"INSTALLATION LOG FILE FOR " + s.NAME + s.VERSION);
  out.Line(L"(Created by Tovak Setup v" + s.SetupVersion + L")");
  // Only mode 0 writes the diagnostic marker, so the -1 failure log leaves it out even in
  // diagnostic mode.
  if (s.DiagMode && mode == 0) out.Line(L"***DIAGNOSTIC MODE***");
  out.Empty();
  out.Line(L"Date and time log file started: " + facts.now);
  out.Line(facts.runtimeLibrary);
  out.Empty();
  // /IBS is read only together with /IU, and it only changes the wording.
  if (HasSwitch(switches, L"/IU")) {
    out.Line(HasSwitch(switches, L"/IBS")
                 ? L"Started by the Tovak Setup Internet Update Module (with bootstrapper)"
                 : L"Started by the Tovak Setup Internet Update Module");
  }
  // Each note below is followed by an empty line, unlike the lines above it.
  auto noted = [&out](const wchar_t* text) {
    out.Line(text);
    out.Empty();
  };
  if (HasSwitch(switches, L"/PS")) noted(L"Run via the patch setup stub");
  if (s.RunningFromTemp) noted(L"Running via EXE distribution");
  // The bootstrapper note is left out of diagnostic runs.
  if (HasSwitch(switches, L"/BS") && !s.DiagMode) noted(L"Using the main setup bootstrapper");
  if (s.uiMode == UiMode::Passive) noted(L"PASSIVE/SEMI-SILENT INSTALL!");
  if (s.uiMode == UiMode::Silent) noted(L"VERY SILENT INSTALL!");
}

void PreliminaryLines(HeaderLines& out, const InstallerState& s) {
  out.Banner(L"PRELIMINARY INFO");
  // Uninstall support counts as enabled whenever an uninstaller name is set.
  out.Line(s.UninstallerName.empty() ? L"Uninstall Support: DISABLED" : L"Uninstall Support: ENABLED");
  out.Line(L"Installation Type: " + ProgramTypeName(s.OriginalType));
  // A Patch run names the found version as a Patch when it was defined as one, and as an Upgrade
  // otherwise.
  if (s.TYPE == ProgramType::Patch) {
    const std::wstring kind = s.OriginalType == ProgramType::Patch ? L"Patch" : L"Upgrade";
    out.Line(kind + L" Version FOUND: " + s.OldName);
    out.Line(kind + L" Version location: " + s.OldVersionFolder);
  }
  // Written when the run is an Application although its original type was another one.
  if (s.TYPE == ProgramType::Application && s.OriginalType != ProgramType::Application)
    out.Line(L"NO VERSIONS FOUND FOR UPGRADING");
  // WizardLook, when set, is named in place of GUITYPE.
  out.Line(L"GUI Type: " + (s.WizardLook.empty() ? s.GUITYPE : s.WizardLook));
  if (!s.WIZARDLEFTIMAGE.empty()) out.Line(L"Wizard Left Image: " + s.WIZARDLEFTIMAGE);
  if (!s.WIZARDSMALLIMAGE.empty()) out.Line(L"Wizard Small Image: " + s.WIZARDSMALLIMAGE);
  out.Line(L"Installation Source: " + s.SourceFolder);
  // Before a folder is chosen, this names the default folder.
  out.Line(L"Installation Destination: " + LogInstallFolder(s));
  out.Empty();
}

void WindowsLines(HeaderLines& out, const InstallerState& s, const LogHeaderFacts& facts) {
  out.Banner(L"WINDOWS INFO");
  out.Line(WindowsVersionLine(facts.windows, facts.windowsName));
  out.Line(facts.is64BitWindows ? L"Running Under 64-Bit Windows: Yes" : L"Running Under 64-Bit Windows: No");
  // Any mention of ALL32BIT in NOINSTALLOS, in any letter case, adds the warning.
  if (FindNoCase(s.NOINSTALLOS, L"ALL32BIT") != std::wstring::npos) out.Line(L"THIS IS A 64-BIT OS ONLY INSTALL!");
  out.Line(std::wstring(L"DEP Policy: ") + DepPolicyText(facts.depPolicy));
  out.Line(L"Windows folder detected: " + s.WindowsFolder);
  // On 64-bit Windows both system folders are listed; otherwise only SystemFolder is.
  if (facts.is64BitWindows) {
    out.Line(L"System folder detected (64-bit): " + s.SystemFolder);
    out.Line(L"System folder detected (32-bit): " + s.SystemFolder32);
  } else {
    out.Line(L"System folder detected: " + s.SystemFolder);
  }
  out.Line(L"Program Files folder detected: " + s.ProgramFilesFolder);
  out.Empty();
}

void UserLines(HeaderLines& out, const InstallerState& s, const LogHeaderFacts& facts) {
  out.Banner(L"USER INFO");
  // With the admin check bypassed no account is named, and the impersonation line is left out.
  if (s.BYPASSADMINCHECK) {
    out.Line(L"Running under account: Unknown (Admin & User Checks Disabled)");
  } else if (facts.isNt) {
    // Treating an admin as non-admin takes precedence over IsAdmin.
    const wchar_t* rights = s.AdminTreatedAsNonAdmin ? L" (Admin, but treating as Non-Admin)"
                            : s.IsAdmin             ? L" (Admin)"
                                                    : L" (Non-Admin)";
    out.Line(L"Running under account: " + s.ProcessUser + rights);
    static const wchar_t* const kKinds[] = {L" (Non-Admin)", L" (Admin)", L" (Admin status unknown)"};
    // A LoggedOnUserKind outside 0 to 2 is read as 2, the unknown status, which keeps the table
    // index in range.
    int kind = s.LoggedOnUserKind >= 0 && s.LoggedOnUserKind <= 2 ? s.LoggedOnUserKind : 2;
    out.Line(L"Install started by: " + (s.LoggedOnUser.empty() ? L"Unknown" : s.LoggedOnUser) + kKinds[kind]);
    out.Line(s.ImpersonateUser ? L"Impersonation Mode: Enabled" : L"Impersonation Mode: Disabled");
  } else {
    out.Line(L"Running under account: N/A (Admin assumed)");
  }
  out.Line(std::wstring(L"Installation Mode: ") + InstallModeText(s.UsedInstallMode));
  out.Empty();
}

void HardwareLines(HeaderLines& out, const LogHeaderFacts& facts) {
  out.Banner(L"HARDWARE INFO");
  out.Line(L"Video resolution: " + std::to_wstring(facts.screenWidth) + L"x" + std::to_wstring(facts.screenHeight));
  // A bit depth of 0 or less, the default, prints Unknown.
  out.Line(L"Video bit depth: " + (facts.bitsPerPixel > 0 ? std::to_wstring(facts.bitsPerPixel) : L"Unknown"));
  if (facts.processorsMeasured) {
    out.Line(L"CPU # of processors/cores: " + std::to_wstring(facts.processorCount));
    // A count below 2 prints the total speed alone; two or more cores print the first core's speed
    // and then the total.
    if (facts.processorCount < 2) {
      out.Line(L"CPU speed: " + facts.totalSpeed);
    } else {
      out.Line(L"CPU speed (first processor/core): " + facts.firstSpeed);
      out.Line(L"CPU speed (all combined): " + facts.totalSpeed);
    }
  } else {
    out.Line(L"CPU # of processors/cores: Unknown");
    out.Line(L"CPU speed: Unknown");
  }
  out.Line(L"Disk space total (" + facts.diskDrive + L"): " + facts.diskTotal);
  out.Line(L"Disk space free (" + facts.diskDrive + L"): " + facts.diskFree);
  out.Line(L"Physical memory total: " + facts.memoryTotal);
  out.Line(L"Physical memory free: " + facts.memoryFree);
  out.Empty();
}

void CustomPrerequisiteLines(HeaderLines& out, const InstallerState& s) {
  // With no custom prerequisites even the heading is left out; entries without log text are
  // skipped, but the heading stays.
  if (s.CustomPrerequisites.empty()) return;
  out.Line(L"**CUSTOM PREREQUISITE CHECK RESULTS**");
  for (const CustomPrerequisite& prerequisite : s.CustomPrerequisites) {
    if (prerequisite.checkLogText.empty()) continue;
    out.Empty();
    out.Line(prerequisite.checkLogText);
  }
  out.Empty();
}

std::wstring DllLine(const wchar_t* label, const DllFact& fact) {
  // For example, an existing file of version 6.1 gives the label followed by True/6.1, and a
  // missing one keeps the default False/0.
  return std::wstring(label) + (fact.exists ? L"True" : L"False") + L"/" + fact.version;
}

void EndingLines(HeaderLines& out, const InstallerState& s, const LogHeaderFacts& facts) {
  // Normal runs end with the installation banner and its first timed event; diagnostic runs list
  // the DLL facts and the end marker instead.
  if (!s.DiagMode) {
    out.Banner(L"PROGRAM INSTALLATION");
    out.Line(TimedEventLine(facts.now, L"BEGIN Program Installation"));
    out.Empty();
    return;
  }
  out.Line(L"*DLL INFORMATION*");
  out.Line(DllLine(L"GIF89.DLL in System Folder: ", facts.gif89InSystem));
  out.Line(DllLine(L"psapi.dll in System Folder: ", facts.psapiInSystem));
  out.Line(DllLine(L"psapi.dll in Source Folder: ", facts.psapiInSource));
  out.Empty();
  out.Line(L"END DIAGNOSTIC MODE LOG FILE");
}

}  // namespace

// The empty second line belongs to every banner, so callers get the spacing without adding it.
std::vector<std::wstring> BannerLines(const std::wstring& title) { return {L"**" + title + L"**", L""}; }
std::wstring EventLine(const std::wstring& text) { return L" - " + text; }
std::wstring TimedEventLine(const std::wstring& now, const std::wstring& text) { return now + L" - " + text; }

// The description is trimmed of blanks, and an empty line separates it from the failure notice.
std::vector<std::wstring> CriticalErrorLines(int32_t number, const std::wstring& description) {
  return {L"**CRITICAL ERROR ENCOUNTERED!**", L"ERROR NUMBER: " + std::to_wstring(number),
          L"ERROR DESCRIPTION: " + TrimBlanks(description), L"", L"**INSTALL FAILED!**"};
}

std::wstring ProgramTypeName(ProgramType type) {
  switch (type) {
    case ProgramType::Application: return L"Application";
    case ProgramType::ApplicationWithUpgradeSupport: return L"ApplicationWithUpgradeSupport";
    case ProgramType::UpgradeOnly: return L"UpgradeOnly";
    case ProgramType::Patch: return L"Patch";
  }
  // Reached only for a value outside the four enumerators.
  return L"";
}

std::wstring WindowsVersionLine(const WindowsVersion& windows, const std::wstring& name) {
  std::wstring number =
      std::to_wstring(windows.major) + L"." + std::to_wstring(windows.minor) + L"." + std::to_wstring(windows.build);
  std::wstring servicePack = TrimBlanks(windows.servicePack);
  // Without a name, the trim drops the space an empty service pack leaves behind, giving for
  // example 6.1.7601 alone.
  if (name.empty()) return L"OS Version: " + TrimBlanks(number + L" " + servicePack);
  // For example, Windows 7 with build 7601 and Service Pack 1 gives "OS Version: Windows 7
  // (6.1.7601 Service Pack 1)".
  if (servicePack.empty()) return L"OS Version: " + name + L" (" + number + L")";
  return L"OS Version: " + name + L" (" + number + L" " + servicePack + L")";
}

std::wstring RuntimeLibraryLine() {
  std::string text = "C++ run-time library: ";
#if defined(__GLIBCXX__)
  text += "GNU libstdc++ " + std::to_string(_GLIBCXX_RELEASE) + " (" + std::to_string(__GLIBCXX__) + ")";
#elif defined(_LIBCPP_VERSION)
  text += "LLVM libc++ " + std::to_string(_LIBCPP_VERSION);
#else
  text += "unknown";
#endif
#if defined(__MINGW64_VERSION_STR)
  // Adjacent string literals join, so the macro's text becomes part of the literal.
  text += ", mingw-w64 runtime " __MINGW64_VERSION_STR;
#endif
#if defined(__VERSION__)
  text += ", compiler " __VERSION__;
#endif
  return Widened(text);
}

std::wstring LogInstallFolder(const InstallerState& state) {
  return state.InstallFolder.empty() ? state.DefaultInstallFolder : state.InstallFolder;
}

std::vector<std::wstring> LogHeaderLines(const InstallerState& state, const LogHeaderFacts& facts, int mode) {
  HeaderLines out;
  RunLines(out, state, facts, mode);
  PreliminaryLines(out, state);
  WindowsLines(out, state, facts);
  UserLines(out, state, facts);
  HardwareLines(out, facts);
  CustomPrerequisiteLines(out, state);
  // Mode -1 stops before the ending block, so the failure log has neither the installation banner
  // nor the DLL section.
  if (mode != -1) EndingLines(out, state, facts);
  return out.Take();
}

}  // namespace tovak
