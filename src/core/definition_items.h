// The item sections of the definition file, read into the records of item_records.h:
// files to install (INSTALL), files carried over from an older version
// (UPGRADEFILES), shortcuts (LINKS), registry statements (REGISTRY) and the
// uninstaller's own lists (UNINSTALLFILES, UNINSTALLREGISTRY).
//
//   install   = source "<TO>" target ["<FLAGS>" list] ["<NOUPGRADE>"] ["<NOREG>" | "<REG32>" | "<REG64>"]
//               | "ERRORGENERATE:" n | "OVERWRITE:" n            modes for the item lines after them
//   upgrade   = source "<TO>" target
//   link      = target "<LOCATION>" location "<NAME>" name ["<NOUAC>"] ["<ARGUMENTS>" args]
//               ["<ICON>" file ["," index]] ["<WINDOWSTATE>" MAX | MIN | NOR]
//   registry  = "CREATEKEY:" prefixes key | "DELETEKEY:" prefixes key
//               | "DELETEVALUE:" prefixes key "<VALUE>" name
//               | "SETKEYVALUE:" prefixes key "<VALUE>" name "<TO>" data ["<TYPE>" type]
//                 ["<IF>" condition ["<USING>" file ["<LINENUM>" n]]]
//   prefixes  = ["[KEEP]"] ["[64BIT]" | "[32BIT]"]
//   uninstall = path | "KEEP:" path                               (UNINSTALLFILES)
//             | a registry statement, kept as text                 (UNINSTALLREGISTRY)
// Tags and keywords are found case-insensitively in the trimmed line; the
// texts between them keep their case. The install item line itself is split
// by install_item_text.h.
#pragma once

#include <string>
#include <vector>

#include "core/definition_file.h"
#include "core/definition_problem.h"
#include "core/installer_state.h"

namespace tovak {

// Every list is kept in the file's order. The lists live in InstallerState,
// which holds one field per record list (its count is the list's size):
//   InstallFileItems, UninstallerItemIndex, UpgradeFileItems, LinkItems,
//   CreateKeyStatements, DeleteKeyStatements, DeleteValueStatements,
//   SetValueStatements, UninstallFileLines, KeepFileList, UninstallRegistryStatements.

// The most entries a list holds (its count is a 16-bit number); one more ends the reading.
constexpr std::size_t kItemListCapacity = 32767;
// The most "KEEP:" lines of UNINSTALLFILES, and the most honoured "[KEEP]" prefixes of REGISTRY.
constexpr int kKeepFileLimit = 10;
constexpr int kRegistryKeepLimit = 50;

extern const wchar_t kRecursiveUninstallMessage[];
extern const wchar_t kKeepFileMessage[];
extern const wchar_t kRegistryStatementNotice[];

// Reads every item section of `lines` (the expanded definition lines, whose
// sections InstallerState already knows) into the records of `state`.
// `upgrade` holds the upgrade section as expanded under Setup's own account;
// its lines are released at the end. Lines naming "<UPGRADEFOLDER>" are
// emptied in `lines` when no older version was found. Returns the notices to
// show (the reading goes on after them); throws DefinitionProblem, with the
// 1-based line in `lines` where one line caused it.
std::vector<std::wstring> ReadItems(InstallerState& state, std::vector<std::wstring>& lines, UpgradeSection& upgrade);

}  // namespace tovak
