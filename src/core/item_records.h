// The records of the definition file's item lines: what Setup installs and
// the uninstaller removes again. Readers fill them (definition_items.h,
// miscellaneous_section.h, uninstall_items.h); InstallerState and the
// uninstaller's records hold them. Plain data with no reading of its own, so
// that every reader and holder can name them without the others.
#pragma once

#include <optional>
#include <string>

namespace tovak {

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

struct RunProgramItem {
  std::wstring command;
  bool wait = true;
  bool runAsNonAdmin = false;
};

struct FileAssociationItem {
  std::wstring extension;  // always with its leading full stop
  std::wstring program, icon;
};

struct ModifyRightsItem {
  std::wstring account;
  bool add = false;  // false: the right is removed
  std::wstring right;
  bool noUninstall = false;  // the uninstaller leaves the change in place
};

struct TaskItem {
  std::wstring name;
  std::wstring text;  // every inner line, each after a CR LF
  int appliesTo = 0;  // 0 all users, 1 administrators, 2 standard users
  int nonAdminWhere = 0;
};

struct AclItem {
  std::wstring name, when, appliesTo, mode, permission;
  std::wstring object;  // without a trailing backslash
  std::wstring customLine;
};

}  // namespace tovak
