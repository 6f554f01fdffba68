// The uninstaller's command line: the path of the uninstall definition file
// followed by switches, e.g.
//   "C:\Program Files\Demo\Tovakun.dat" /AUTO /NS /NR
//
//   line        := path [auto-switch] [switch ...]
//   auto-switch := "/AUTO" | "/SILENT" | "/VERYSILENT" | "/QUIET"
//   switch      := "/NR" | "/LOG" | "/PP" | "/RUNFROMUN" | "/?" | "/HELP" | "/NS" | "/PR" | "/RB1" | "/RB2"
//                | "/PROCUN" | "/WTS1" | "/WTS2" | "/GETSETACL" | "/PROCREG:" folder
//
// Every switch is found by a case-insensitive search anywhere in the line.
// The path is the text before the first auto switch the line holds (tested
// in the order above); without one, the text before the first of "/NR",
// "/LOG", "/PP", "/?", "/HELP" (in that order); without any, the whole line.
// So the auto switch must come first among the switches: what stands before
// it is taken as the path. "/PROCREG:" takes the rest of the line as its folder.
#pragma once

#include <string>

namespace tovak {

struct UninstallerSwitches {
  std::wstring Line;  // the arguments, trimmed
  std::wstring UninstallSettingsFile;
  bool AutoUninstallMode = false;
  bool NOSYSRESTMODE = false;       // /NS
  bool PROMPTREMAINING = false;     // /PR
  bool NOREGISTRYPROCESS = false;   // /NR
  bool AUTOFORCEREBOOTONE = false;  // /RB1
  bool AUTOFORCEREBOOTTWO = false;  // /RB2
  bool ProcessLog = false;          // /LOG
  bool TempCopy = false;            // " /PP", with its blank
  bool RunFromUninstall = false;    // /RUNFROMUN
  bool Help = false;                // /? or /HELP
  bool GetSetAcl = false;           // /GETSETACL
  bool InUseMode = false;           // /PROCREG:
  std::wstring InUseFolder;         // the rest of the line after "/PROCREG:", trimmed
  bool InUseFromUninstall = false;  // /PROCUN
  int HelperTask = 0;               // 1 for /WTS1, 2 for /WTS2, else 0
};

UninstallerSwitches ParseUninstallerSwitches(const std::wstring& arguments);

// The command-line help box of the uninstaller.
extern const wchar_t kUninstallerHelpCaption[];
std::wstring UninstallerHelpText(int major, int minor, const std::wstring& programName);

}  // namespace tovak
