// The uninstall definition file ("Tovakun.dat"): the one record Setup leaves
// in the program folder for the uninstaller (and for a later upgrade). It is
// text in the program's default code page with its byte-order mark (UTF-8
// with its mark when the default cannot hold it), CR LF line ends:
//
//   file          = header identification programinfo misc files registry
//                   [ runprograms ] [ removefolders ] end-line
//   header        = rule "*UNINSTALL DEFINITION FILE" ... "*" "*For " name version ... "*"
//                   "*(Created with Tovak Setup " builder-version " - " address ")" ... "*" rule ""
//   programinfo   = "<PROGRAMINFO>" *( key value ) "</PROGRAMINFO>" ""
//   misc          = "<MISCELLANEOUS>" *( key value | task-block ) "</MISCELLANEOUS>" ""
//   task-block    = "" "TASKSCHEDULERITEM:" action *task-line "/TASKSCHEDULERITEM"
//   files         = "<UNINSTALLFILES>" *entry [ "--SETUPCREATEDFOLDERSFLAG--" *folder ]
//                   "</UNINSTALLFILES>" ""
//   entry         = path [ ( "<64BIT>" | "<32BIT>" ) ( "<YESREG>" | "<NOREG>" ) ] | "KEEP:" path
//   rule          = 64 * "*"
//
// The reader follows the uninstaller's load rules: a key or a section tag is
// found anywhere in the trimmed, upper-cased line, the last occurrence of a
// tag counts, file entries are trimmed and a folder entry (ending in a
// backslash) stands for its files ("*.*" appended).
#pragma once

#include <string>
#include <vector>

namespace tovak {

// The builder's version and web address in line 4 of the header.
extern const wchar_t kBuilderVersion[];
extern const wchar_t kBuilderWebAddress[];

// "--SETUPCREATEDFOLDERSFLAG--": the folders Setup created follow it.
extern const wchar_t kCreatedFoldersFlag[];

// A task item the uninstaller processes: its action ("UNINSTALLCREATE",
// "UNINSTALLRUN", "UNINSTALLDELETE") and the task's own lines.
struct UninstallTaskItem {
  std::wstring action;
  std::vector<std::wstring> lines;
  bool operator==(const UninstallTaskItem& o) const { return action == o.action && lines == o.lines; }
};

struct UninstallDefinition {
  // ---- identification; empty: not written ----
  std::wstring UninstallerFileName, UninstallerFullPath;

  // ---- <PROGRAMINFO> ----
  std::wstring NAME;
  std::wstring VERSION;  // without surrounding blanks
  std::wstring TYPE = L"Application";
  bool MANUALUNINSTALLSUPPORT = true;
  bool REMPROGFOLDER = true;
  bool OLDREMOVEDSAMEFOLDER = false;
  bool ADMINREQ = false;
  bool ADMREQTHREAD = false;  // read only: an elevated administrator needed; Setup does not write it
  long long USEDINSTALLMODE = 0;
  std::wstring INSTALLED_UNDER_USER, LOGGEDON_USER_ACCOUNT;
  long long Mode64Bit = 0;  // "64BITMODE:"
  std::wstring INSTALLEDPATH;

  // ---- <MISCELLANEOUS>; empty texts and zero numbers of the optional lines are not written ----
  long long LANGUAGE = 1;
  long long PROCESSCLOSEMODE = 1;
  std::wstring PATCHESINCLUDED, UNINSTDIAG;
  long long OVFOLDERNUM = 0, SFBFOLDERNUM = 0;
  std::wstring ADDEDAUTORUNUNINSTALLTO;
  bool AUTOKEEPEXTRAFILES = false;
  std::wstring MAINPROG;
  bool REQUIRESELEVATEDADMIN = false;
  long long UNINSTALLSHELLREFRESH = 0;
  bool NOVIRTUALSTOREPROCESS = false;
  std::wstring OPENURLUNINSTALL;
  std::vector<std::wstring> ModifyRights;     // the text after "MODIFYRIGHTS:"
  std::vector<UninstallTaskItem> Tasks;
  std::vector<std::wstring> AclCustomLines;   // the text after "ACLCUSTOMLINE:"

  // ---- <UNINSTALLFILES> ----
  std::vector<std::wstring> FileEntries;     // in file order, tags kept
  std::vector<std::wstring> CreatedFolders;  // after the flag, last created first
  std::vector<std::wstring> KeepList;        // "KEEP:" lines (an upgrade adds them)

  // ---- the other sections, line by line ----
  std::vector<std::wstring> RegistryLines;
  std::vector<std::wstring> RunPrograms;
  std::vector<std::wstring> RemoveProgramFolders;  // deepest first

  bool operator==(const UninstallDefinition& o) const;
};

// The file's lines, in order, without line ends.
std::vector<std::wstring> UninstallDefinitionLines(const UninstallDefinition& definition);

// Why a file cannot drive an uninstall.
enum class UninstallDefinitionLoad {
  Loaded,
  MissingProgramInfo,  // <PROGRAMINFO> or its closing tag missing
  NoFileEntry,         // not a single entry in <UNINSTALLFILES>
};

// What the uninstaller reads from the file.
struct UninstallDefinitionRead {
  UninstallDefinitionLoad result = UninstallDefinitionLoad::Loaded;
  // As written: entries before the flag, folders after it, "KEEP:" lines apart.
  UninstallDefinition definition;
  // Every trimmed entry of <UNINSTALLFILES> in file order, the flag included,
  // a folder entry with "*.*" appended; "KEEP:" lines are not entries.
  std::vector<std::wstring> FileEntries;
  // The trimmed item lines of <MISCELLANEOUS> holding "MODIFYRIGHTS:",
  // "ACLCUSTOMLINE:", or a task block's lines from "TASKSCHEDULERITEM:" to "/TASKSCHEDULERITEM".
  std::vector<std::wstring> MiscItemLines;
};

UninstallDefinitionRead ReadUninstallDefinition(const std::vector<std::wstring>& lines);

}  // namespace tovak
