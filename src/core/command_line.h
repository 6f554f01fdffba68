// Setup's command line: an optional path of the definition file followed by
// switches, e.g.  "C:\My Package\Tovakset.dat" /SILENT /D="C:\Apps\Demo"
//
// A switch is found by a case-insensitive search anywhere in the switch text,
// so a switch whose text holds another also sets that one; only "/DIAG" must
// be the whole switch text.
#pragma once

#include <string>

#include "core/windows_version.h"

namespace tovak {

enum class UiMode { Normal = 0, Passive = 1, Silent = 2 };

struct SetupCommandLine {
  std::wstring sourceFolder;  // folder of the definition file and the package files
  std::wstring switchText;
  bool definitionPathGiven = false;  // then the current directory becomes sourceFolder
};

// The program and its arguments: a quoted program ends at its closing quote,
// an unquoted one at the first blank after its extension.
struct ProgramAndArguments {
  std::wstring program;
  std::wstring arguments;  // trimmed
};
ProgramAndArguments SplitProgramAndArguments(const std::wstring& commandLine);

// The arguments of a process command line (anything after a NUL dropped). A
// line that starts with the program's bare name `baseName` (no ".exe" right
// behind it) gets ".exe" put behind that name before it is split.
std::wstring ArgumentsOfProgram(const std::wstring& commandLine, const std::wstring& baseName);

// Reads the process command line. `setupFolder` is Setup's own folder and
// `setupBaseName` its file name without ".exe".
SetupCommandLine ParseCommandLine(const std::wstring& commandLine, const std::wstring& setupFolder,
                                  const std::wstring& setupBaseName);

bool HasSwitch(const std::wstring& switchText, const std::wstring& switchName);
UiMode UiModeFromSwitches(const std::wstring& switchText);
bool IsDiagMode(const std::wstring& switchText);
bool WantsHelp(const std::wstring& switchText);

// The folder of "/D=", quoted or not; `given` tells whether the switch is there.
std::wstring FolderFromSwitches(const std::wstring& switchText, bool& given);

extern const wchar_t kCommandLineHelpCaption[];
std::wstring CommandLineHelpText();

// What the restore-point hot key (Alt+F11) says on this Windows, and whether
// a restore point is then forced (false: System Restore is not supported).
struct RestorePointHotKey {
  std::wstring message;
  bool forceRestorePoint;
};
RestorePointHotKey RestorePointHotKeyFor(const WindowsVersion& windows);

// Whether Setup registers itself with the Windows 7 compatibility assistant:
// Windows 7 without a service pack only.
bool NeedsCompatibilityAssistantValue(const WindowsVersion& windows);

}  // namespace tovak
