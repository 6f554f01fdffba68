/*
 * Parses the uninstaller's argument string into UninstallerSwitches and builds its command-line
 * help text. Every switch is found by substring search in an upper-cased copy of the trimmed line,
 * so switches may stand anywhere and in any case. The settings-file path is the text before the
 * first auto-mode switch or, when none is present, before the first path-ending switch.
 */
#include "core/uninstaller_command_line.h"

#include "core/text_case.h"
#include "core/text_helpers.h"

namespace tovak {
namespace {

// Any of these switches turns on auto mode and ends the settings-file path, so the path must come
// before it.
const wchar_t* const kAutoSwitches[] = {L"/AUTO", L"/SILENT", L"/VERYSILENT", L"/QUIET"};
const wchar_t* const kPathEnds[] = {L"/NR", L"/LOG", L"/PP", L"/?", L"/HELP"};
const wchar_t kInUseSwitch[] = L"/PROCREG:";

bool Holds(const std::wstring& upper, const wchar_t* name) { return upper.find(name) != std::wstring::npos; }

// The text before the first of `ends` (in their order) that the line holds;
// `found` tells whether one was there.
template <std::size_t N>
std::wstring TextBeforeFirst(const std::wstring& line, const std::wstring& upper, const wchar_t* const (&ends)[N],
                             bool& found) {
  // The order of the array decides, not the position in the line: the first listed switch the line
  // holds ends the text.
  for (const wchar_t* end : ends) {
    std::size_t at = upper.find(end);
    if (at != std::wstring::npos) {
      found = true;
      return line.substr(0, at);
    }
  }
  found = false;
  return line;
}

}  // namespace

const wchar_t kUninstallerHelpCaption[] = L"Uninstaller Command-Line Help";

UninstallerSwitches ParseUninstallerSwitches(const std::wstring& arguments) {
  UninstallerSwitches s;
  s.Line = TrimBlanks(arguments);
  const std::wstring upper = ToUpper(s.Line);
  bool found = false;
  std::wstring path = TextBeforeFirst(s.Line, upper, kAutoSwitches, found);
  s.AutoUninstallMode = found;
  if (!found) path = TextBeforeFirst(s.Line, upper, kPathEnds, found);
  s.UninstallSettingsFile = TrimBlanks(path);
  s.NOSYSRESTMODE = Holds(upper, L"/NS");
  s.PROMPTREMAINING = Holds(upper, L"/PR");
  s.NOREGISTRYPROCESS = Holds(upper, L"/NR");
  s.AUTOFORCEREBOOTONE = Holds(upper, L"/RB1");
  s.AUTOFORCEREBOOTTWO = Holds(upper, L"/RB2");
  s.ProcessLog = Holds(upper, L"/LOG");
  // The leading blank means "/PP" at the very start of the trimmed line is not counted.
  s.TempCopy = Holds(upper, L" /PP");
  s.RunFromUninstall = Holds(upper, L"/RUNFROMUN");
  s.Help = Holds(upper, L"/?") || Holds(upper, L"/HELP");
  s.GetSetAcl = Holds(upper, L"/GETSETACL");
  s.InUseFromUninstall = Holds(upper, L"/PROCUN");
  // /WTS1 is checked first, so it wins when both are present.
  s.HelperTask = Holds(upper, L"/WTS1") ? 1 : Holds(upper, L"/WTS2") ? 2 : 0;
  std::size_t inUse = upper.find(kInUseSwitch);
  s.InUseMode = inUse != std::wstring::npos;
  // The division gives the switch's length without its terminator, 9. The folder is the rest of
  // the line in its original case, trimmed.
  if (s.InUseMode) s.InUseFolder = TrimBlanks(s.Line.substr(inUse + (sizeof kInUseSwitch / sizeof(wchar_t) - 1)));
  return s;
}

std::wstring UninstallerHelpText(int major, int minor, const std::wstring& programName) {
  const wchar_t* const lines[] = {
      L"/SILENT, /QUIET, or /AUTO - Perform silent auto-uninstall with auto-restore of system files, auto-leaving of "
      L"remaining files, and no reboots. If used, must be first switch.",
      L"/NS - Only allowed for silent/auto uninstalls - specifies to not auto-restore system files that may have been "
      L"replaced during install",
      L"/PR - Only allowed for silent/auto uninstalls - specifies to force a prompt asking whether to remove any "
      L"remaining files",
      L"/RB2 - Only allowed for silent/auto uninstalls - specifies to auto-reboot if a reboot is absolutely required",
      L"/RB1 - Only allowed for silent/auto uninstalls - specifies to auto-reboot if a reboot is even potentially "
      L"required",
      L"/NR - Do not process any registry instructions",
  };
  std::wstring text = L"This uninstaller was created with Tovak Setup " + std::to_wstring(major) + L"." +
                      std::to_wstring(minor) + L" (https://tovak.example) and is used to uninstall " +
                      programName + L" and any related updates.\r\n\r\nCommand-line switches:\r\n";
  // Each switch line is preceded by CR LF, which leaves one blank line under the heading and no
  // break at the end.
  for (const wchar_t* line : lines) text += L"\r\n" + std::wstring(line);
  return text;
}

}  // namespace tovak
