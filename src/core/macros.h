// The path and value macros of the definition file, and the install-time
// folder macros in the records read from it.
//
//   simple    = "<WINDOWSFOLDER>" | "<SYSTEMFOLDER>" | "<FUNCTION:DATE>" | "<FUNCTION:DATESTD>"
//             | "<FUNCTION:TIME>" | "<FUNCTION:TIMESTD>" | "<FUNCTION:TIMESTD2>" | "<CURRENTUSER>"
//             | "<ROOTDRIVE>"
//   number    = "<&H" hex-digits ">"                           a shell folder (CSIDL)
//   registry  = "<REGVAL:" [root sep] key ["\" name] ["|" default] ">"
//   variable  = "<%" name "%>" | "<&H%" name "%>"
//   install   = "<PROGRAMFOLDER>" | "<UPGRADEFOLDER>" | "<ACCESSFOLDER>"   (records, once the folder is known)
//
// Names are matched without regard to case; the text around a macro keeps
// its own. A line is expanded in four steps (simple, number, registry,
// variable), each scanning the line once from left to right and going on
// after each value it inserts: a value is never read again by its own step,
// so a value that holds a macro, or a macro without its end, cannot make the
// expansion run on; an opener without its end stays as text. A number or
// variable step that meets "<&H%" first leaves every "<&H" number after it
// unexpanded. A registry value with two "%" becomes a variable macro for the
// variable step. A value that cannot be found becomes "<FOLDERNOTFOUND>".
#pragma once

#include <string>
#include <vector>

#include "core/installer_state.h"

namespace tovak {

extern const wchar_t kFolderNotFound[];  // "<FOLDERNOTFOUND>"

enum class MacroRoot { LocalMachine, CurrentUser, ClassesRoot, Users };

// The value of a folder-number macro: a folder, or kFolderNotFound.
struct FolderMacroValue {
  std::wstring text;
  bool unwritableForUser = false;  // a per-user install cannot write there
};

// Where the macros' values come from: the machine, or a test's table.
class MacroValues {
 public:
  virtual ~MacroValues() = default;
  // Shell folder `csidl` with its fallbacks and checks.
  virtual FolderMacroValue FolderNumber(int csidl) = 0;
  // A registry value as text; false when it cannot be read.
  virtual bool RegistryText(MacroRoot root, const std::wstring& key, const std::wstring& name,
                            std::wstring& text) = 0;
  // An environment variable; empty when it is not set.
  virtual std::wstring Environment(const std::wstring& name) = 0;
};

// What the simple macros give, and the facts the others depend on.
struct MacroFacts {
  std::wstring windowsFolder, systemFolder, currentUser;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;  // now, local time
  bool perUserInstall = false;  // ALLOWNONADMIN 1 without administrator rights
  bool beforeVista = false;     // "<%PUBLIC%>" falls back to ALLUSERSPROFILE
};

// One line. `exempt` is true inside PREREQUISITES and MISCELLANEOUS, where
// machine-wide folders do not set `systemFolderMacroUsed`.
std::wstring ExpandMacroLine(const std::wstring& line, bool exempt, const MacroFacts& facts, MacroValues& values,
                             bool& systemFolderMacroUsed);

// Every line in order, following the PREREQUISITES and MISCELLANEOUS tags.
void ExpandMacroLines(std::vector<std::wstring>& lines, const MacroFacts& facts, MacroValues& values,
                      bool& systemFolderMacroUsed);

// Every occurrence of `macro` (without regard to case) replaced by `value`,
// scanning forward so that the value is not searched again.
std::wstring ReplaceMacro(const std::wstring& text, const std::wstring& macro, const std::wstring& value);

// "<PROGRAMFOLDER>", "<UPGRADEFOLDER>" and "<ACCESSFOLDER>" (the last two
// only when their folder is known) in every record that names install
// folders, shortcut locations included; the system-folder markers of
// UNINSTALLFILES and of the ACL objects. `windows64`: 64-bit Windows.
void ReplaceProgramPathMacros(InstallerState& state, bool windows64);

}  // namespace tovak
