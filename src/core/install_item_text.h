// The text of an item line of the INSTALL section, split into its parts.
//
//   item    = source "<TO>" target [tags]          the first "<TO>" splits the line
//   source  = relative path, may end in a name pattern ("*.dll", "*.*") and carry "<RECURSIVE>"
//   tags    = cut from the end of the target in this order, each with all that follows it:
//             "<NOREG>" (register mode 1), "<REG32>" (2), "<REG64>" (3),
//             "<NOUPGRADE>", "<FLAGS>" list
// Tags are found case-insensitively in the trimmed line; the texts between
// them keep their case. Source and target are trimmed; the target is not
// trimmed again after a tag is cut, and the flag list is the trimmed text
// after "<FLAGS>". So a line with several tags writes them "<FLAGS>" list,
// "<NOUPGRADE>", register tag: a tag written after a register tag is lost with it.
#pragma once

#include <optional>
#include <string>

namespace tovak {

struct InstallItemText {
  std::wstring source;
  std::wstring target;
  int registerMode = 0;     // 0 none given, 1 "<NOREG>", 2 "<REG32>", 3 "<REG64>"
  bool noUpgrade = false;   // "<NOUPGRADE>"
  std::wstring flags;       // the comma-separated list after "<FLAGS>", empty without it
};

extern const wchar_t kSystemFolderWildcardMessage[];

// Whether an item line copies several files ("*.") into the system folder:
// it names `systemFolder` (the folder, or its macro before expansion), or
// "<SYSTEMFOLDER32BIT>" or "<SYSTEMFOLDER64BIT>". Such a line ends the reading.
bool WildcardIntoSystemFolder(const std::wstring& line, const std::wstring& systemFolder);

// The parts of an item line; nothing for a line without "<TO>" (not an item).
std::optional<InstallItemText> SplitInstallItem(const std::wstring& line);

// Whether the item names the internet-update module, which Setup places
// itself and never reads as an install item.
bool IsInternetUpdaterItem(const InstallItemText& item);

// Whether the source names several files ("*." in it): such an item copies
// every matching file of its folder, and of the folders below it with "<RECURSIVE>".
bool IsWildcardSource(const std::wstring& source);
bool IsRecursiveSource(const std::wstring& source);

// The source's name part (after its last backslash) without "<RECURSIVE>" and
// what follows it, trimmed ("*.dll <RECURSIVE>" gives "*.dll"); a name that
// begins with the tag loses just the tag.
std::wstring SourceNamePattern(const std::wstring& source);
// The source's folder part (before its last backslash, which it loses); empty
// for a name alone.
std::wstring SourceFolderPart(const std::wstring& source);

}  // namespace tovak
