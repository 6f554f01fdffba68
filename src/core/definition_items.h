// The item sections of the definition file and the records read from them:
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

#include <optional>
#include <string>
#include <vector>

#include "core/definition_file.h"

namespace tovak {

struct InstallerState;

// One file (or one name pattern) to install.
struct InstallFileItem {
  std::wstring SourcePath;  // SourceFolder, a backslash and the source text; wildcards and "<RECURSIVE>" stay in it
  std::wstring TargetPath;  // the target's full path, completed with the source's name where it names a folder
  int ErrorMode = 1;        // 0: a failure is logged and the install goes on
  int OverwriteMode = 0;    // 1: overwrite a newer file
  int RegisterMode = 0;     // 0 decided by the file phase, 1 not, 2 as 32-bit, 3 as 64-bit, 4 register
  int NoUpgradeState = 0;   // 1 "<NOUPGRADE>"; the upgrade sets 2
  int Attributes = -1;      // -1 none given; else 1 read-only + 2 hidden, or 0 normal
};

// One file an upgrade carries over from the older version.
struct UpgradeFileItem {
  std::wstring SourcePath;
  std::wstring TargetPath;
  int Handling = 0;  // set by the upgrade
};

// One shortcut or Internet link.
struct LinkItem {
  std::wstring Target;    // program path, web address or other target text ("<UNINSTALLPROGRAM>")
  std::wstring Location;  // location keyword with optional subfolder, or a folder path
  std::wstring Name;      // without extension
  std::wstring Arguments;
  std::wstring IconFile;
  std::wstring IconIndex;
  std::wstring WindowState = L"5";  // "3" maximised, "7" minimised, "5" normal
  bool NoUac = false;
};

enum class RegistryStatementKind { CreateKey, DeleteKey, DeleteValue, SetValue };

// One statement of REGISTRY. Only set-value statements use the fields after ValueName.
struct RegistryStatement {
  RegistryStatementKind Kind = RegistryStatementKind::CreateKey;
  std::wstring Key;  // with its root name, prefixes removed
  int View = 0;      // 0 the registry phase's default view, 64 or 32
  bool Keep = false;  // the uninstaller leaves it in place
  std::wstring ValueName;  // empty: the key's default value
  std::wstring Data;
  std::wstring ValueType = L"STRING";
  std::optional<std::wstring> Condition;  // absent and empty differ
  std::wstring UsingFile;
  int UsingLine = 0;  // 1 when "<USING>" has no "<LINENUM>"; 0 without "<USING>"
  std::wstring StatementText;  // the whole trimmed line, for the log
};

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
