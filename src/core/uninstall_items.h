// The item lines of the uninstall definition file, read into the records the
// uninstaller works through. Each reader takes the raw lines of one section.
//
//   program   = command ["<NOWAIT>"] ["<NARUNASNA>"]                      (RUNPROGRAMS)
//   task      = "TASKSCHEDULERITEM:" kind, task lines, a line with "/TASKSCHEDULERITEM"
//   acl       = "ACLCUSTOMLINE:" ["<IMP>"] command line                    (MISCELLANEOUS)
//   rights    = "MODIFYRIGHTS:" account "<TYPE>" ADD | REM "<RIGHT>" privilege
//   registry  = [view] "CREATEKEY:" key | [view] "DELETEKEY:" key            (REGISTRY)
//             | [view] "DELETEVALUE:" key "<VALUE>" name
//             | [view] "SETKEYVALUE:" key "<VALUE>" name "<TO>" data ["<TYPE>" type]
//               ["<IF>" condition] ["<USING>" file] ["<LINENUM>" n]
//   key       = [view] path, the root name at the start of the path
//   view      = "[64BIT]" | "[32BIT]"
//   file      = path ["<YESREG>" | "<NOREG>"] ["<32BIT>" | "<64BIT>"]      (UNINSTALLFILES)
//             | "KEEP:" path                                              (first column, upper case)
//             | "--SETUPCREATEDFOLDERSFLAG--"
// Keywords and tags are found in any case; the texts between them keep
// theirs. Each part of a line ends where the next tag begins.
#pragma once

#include <string>
#include <vector>

#include "core/item_records.h"
#include "core/uninstall_definition.h"

namespace tovak {

// An ACL command line for the permission tool.
struct UninstallAclLine {
  std::wstring line;
  bool impersonate = false;  // "<IMP>": run it as the desktop user only
};

// One entry of UNINSTALLFILES.
struct UninstallFileEntry {
  std::wstring path;         // tags cut off; a folder entry ending in a backslash gets "*.*"
  bool noRegister = false;   // "<NOREG>"
  int bits = 0;              // 32 or 64 from its tag; 0: as the install (64BITMODE)
  bool createdFoldersFlag = false;
  bool IsWildcard() const { return path.find(L"*.") != std::wstring::npos; }
};

struct UninstallRegistryItems {
  std::vector<RegistryStatement> createdKeys, setValues, deletedValues, deletedKeys;
};

struct UninstallMiscItems {
  std::vector<TaskItem> tasks;  // `name` holds the kind ("UNINSTALLCREATE" ...)
  std::vector<UninstallAclLine> aclLines;
  std::vector<ModifyRightsItem> privilegeChanges;
};

std::vector<RunProgramItem> ReadUninstallPrograms(const std::vector<std::wstring>& lines);
UninstallMiscItems ReadUninstallMiscItems(const std::vector<std::wstring>& lines);
UninstallRegistryItems ReadUninstallRegistry(const std::vector<std::wstring>& lines);
// The entries of UNINSTALLFILES as the definition file's reader gives them
// (trimmed, "KEEP:" lines apart), with their tags read.
std::vector<UninstallFileEntry> ReadUninstallFileEntries(const std::vector<std::wstring>& entries);


}  // namespace tovak
