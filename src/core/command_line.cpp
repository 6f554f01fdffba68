/*
 * Reads Setup's command line in steps: ArgumentsOfProgram drops the program part, ParseCommandLine
 * looks for the definition file's name in what is left and splits it into a source folder before
 * the name and switch text after it, and the switch helpers then search that switch text. Beside
 * this sit the help text and the per-Windows answers for the restore-point hot key and the
 * compatibility assistant.
 */
#include "core/command_line.h"

#include "core/text_case.h"
#include "core/text_helpers.h"

namespace tovak {
namespace {

// Matched against the uppercased arguments, so any case of the name is found; the length must
// equal the name's 12 characters, as it marks where the switches begin.
const wchar_t kDefinitionName[] = L"TOVAKSET.DAT";
constexpr std::size_t kDefinitionNameLength = 12;

}  // namespace

const wchar_t kCommandLineHelpCaption[] = L"Installer Command-Line Help";

ProgramAndArguments SplitProgramAndArguments(const std::wstring& commandLine) {
  std::wstring text = TrimBlanks(commandLine);
  std::size_t end;
  if (!text.empty() && text[0] == L'"') {
    std::size_t close = text.find(L'"', 1);
    end = close == std::wstring::npos ? text.size() : close + 1;
  } else {
    // An unquoted program ends at the first blank at or after the first dot, or at the first blank
    // when there is no dot: "C:\My Apps\setup.exe /SILENT" gives the program up to ".exe" and the
    // arguments "/SILENT".
    std::size_t dot = text.find(L'.');
    end = text.find(L' ', dot == std::wstring::npos ? 0 : dot);
    if (end == std::wstring::npos) end = text.size();
  }
  return {text.substr(0, end), TrimBlanks(text.substr(end))};
}

std::wstring ArgumentsOfProgram(const std::wstring& commandLineIn, const std::wstring& baseName) {
  std::wstring commandLine = commandLineIn.substr(0, commandLineIn.find(L'\0'));
  std::wstring base = ToUpper(baseName);
  std::wstring upper = ToUpper(commandLine);
  // "Setup /SILENT" started without its extension: put it back so the program part ends right.
  if (!base.empty() && StartsWith(upper, base) && !StartsWith(upper, base + L".EXE"))
    commandLine.insert(baseName.size(), L".exe");
  // Example: "Setup /D=x.y /SILENT" with base "Setup" becomes "Setup.exe /D=x.y /SILENT", so the
  // first dot lies in the program name and the split comes after "Setup.exe" instead of after
  // "x.y".
  return SplitProgramAndArguments(commandLine).arguments;
}

SetupCommandLine ParseCommandLine(const std::wstring& commandLine, const std::wstring& setupFolder,
                                  const std::wstring& setupBaseName) {
  std::wstring arguments = ArgumentsOfProgram(commandLine, setupBaseName);
  SetupCommandLine result;
  std::size_t at = ToUpper(arguments).find(kDefinitionName);
  if (at == std::wstring::npos) {
    result.sourceFolder = setupFolder;
    result.switchText = arguments;
    return result;
  }
  // Example: the arguments "C:\My Package\Tovakset.dat" /SILENT, quoted, give the folder C:\My
  // Package once its opening quote and trailing backslash go, and the switch text /SILENT once the
  // closing quote and blanks go.
  std::wstring folder = TrimBlanks(arguments.substr(0, at));
  std::wstring rest = arguments.substr(at + kDefinitionNameLength);
  // A path with blanks comes in quotation marks; they belong to neither part.
  if (!folder.empty() && folder[0] == L'"') folder.erase(0, 1);
  if (!rest.empty() && rest[0] == L'"') rest.erase(0, 1);
  if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  result.sourceFolder = folder;
  result.switchText = TrimBlanks(rest);
  result.definitionPathGiven = true;
  return result;
}

bool HasSwitch(const std::wstring& switchText, const std::wstring& switchName) {
  return FindNoCase(switchText, switchName) != std::wstring::npos;
}

UiMode UiModeFromSwitches(const std::wstring& s) {
  // The silent switches are tested first, so a line with both /SILENT and /PASSIVE is silent.
  if (HasSwitch(s, L"/SILENT") || HasSwitch(s, L"/VERYSILENT") || HasSwitch(s, L"/QUIET")) return UiMode::Silent;
  return HasSwitch(s, L"/PASSIVE") ? UiMode::Passive : UiMode::Normal;
}

bool IsDiagMode(const std::wstring& s) { return ToUpper(s) == L"/DIAG"; }

bool WantsHelp(const std::wstring& s) { return HasSwitch(s, L"/?") || HasSwitch(s, L"/HELP"); }

std::wstring FolderFromSwitches(const std::wstring& s, bool& given) {
  std::size_t p = ToUpper(s).find(L"/D=");
  given = p != std::wstring::npos;
  if (!given) return std::wstring();
  std::size_t start = p + 3;
  if (start < s.size() && s[start] == L'"') {
    // The closing quote is searched from the path's second character, so a quote right after the
    // opening one is not taken as its close.
    std::size_t close = s.find(L'"', start + 2);
    if (close != std::wstring::npos) return TrimBlanks(s.substr(start + 1, close - start - 1));
  }
  // Unquoted, the folder runs to the next slash after "/D=", the start of the next switch:
  // "/D=C:\Apps /SILENT" gives "C:\Apps"; with no later switch it runs to the end.
  std::size_t slash = s.find(L'/', p + 1);
  if (slash != std::wstring::npos) return TrimBlanks(s.substr(start, slash - start));
  return TrimBlanks(s.substr(start));
}

std::wstring CommandLineHelpText() {
  static const wchar_t* kLines[] = {
      L"Tovak Setup, the installer that this program was packaged with.",
      L"",
      L"Command-line switches:",
      L"",
      L"/PASSIVE - Perform passive install (just notice stating it's installing)",
      L"/SILENT or /QUIET - Perform fully silent install",
      L"/NORESTART - For passive/silent installs, never auto restart the computer",
      L"/NOAUTORUN - For passive/silent installs, do not auto run program at end of install",
      L"/D=\"some path\" - For non-patch installs, specifies a different default installation folder",
      L"/SHOWLOG - Always keep log file (even on success) and show when installer closes",
      L"/CLEAR - Force allow a re-install even if installer thinks program already installed",
      L"/ALLUSERS - Change all shortcuts to be for all users on the computer",
      L"/CURRENTUSER - Change all shortcuts to be for the current user only",
      L"/SRN - Do not create a system restore point before install",
      L"/SRY - Attempt to create a system restore point before install",
      L"/BYPASSCHECKS - Bypass most prerequisite checks",
      L"/NOERRORFILE - Ignore all file-related errors",
      L"/DIAG - Create and show a diagnostic log",
  };
  std::wstring text;
  // Entries are joined with CR LF, with nothing before the first; an empty entry makes a blank
  // line.
  for (const wchar_t* line : kLines) text += std::wstring(text.empty() ? L"" : L"\r\n") + line;
  return text;
}

RestorePointHotKey RestorePointHotKeyFor(const WindowsVersion& w) {
  // Windows 6.2 and later get the note on the 24-hour limit; 6.0, 6.1 and every 5.x but 5.0 get
  // the plain message; 5.0 and older are told System Restore is missing and no point is forced.
  if (w.major > 6 || (w.major == 6 && w.minor >= 2))
    return {L"An attempt will be made to create a System Restore point prior to install, but note that it may "
            L"not be created if one was previously created within the last 24 hours. This is 'by design' "
            L"functionality of Windows 8 and greater OS's.",
            true};
  if ((w.major == 5 && w.minor != 0) || w.major == 6)
    return {L"An attempt will be made to create a System Restore point prior to install.", true};
  return {L"Your version of Windows does not support System Restore.", false};
}

bool NeedsCompatibilityAssistantValue(const WindowsVersion& w) {
  return w.major == 6 && w.minor == 1 && w.servicePackMajor == 0;
}

}  // namespace tovak
