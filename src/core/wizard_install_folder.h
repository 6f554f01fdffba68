// The install folder the user chose, checked and completed: the one rule the
// wizard and the classic window share.
#pragma once

#include <string>
#include <vector>

namespace tovak {

struct FolderChoiceInput {
  std::wstring chosen;  // as the window holds it
  std::wstring name, version, initialFolder;  // NAME, VERSION (with its leading blank), INITIALFOLDER
  // Folders that hold programs' folders rather than being one: a choice of
  // exactly one of them gets the program's folder name appended.
  std::wstring defaultBaseFolder, programFilesFolder, programFilesFolder64;
  std::vector<std::wstring> knownShellFolders;  // Documents, Desktop, the user's program data ...
  // The Windows folder and the system folders: nothing installs into them.
  std::vector<std::wstring> systemFolders;
};

enum class FolderRefusal { None, Empty, Relative, InvalidCharacters, Root, SystemFolder };

struct FolderChoice {
  FolderRefusal refusal = FolderRefusal::None;
  std::wstring folder;  // the install folder, without a trailing "\" (set when not refused)
  std::wstring notice;  // the message the window shows for a refusal
};

// The chosen folder trimmed and without its trailing "\". Refused: nothing
// chosen; a relative path (also "C:folder", "\folder", "." or ".." steps);
// characters Windows does not allow in names (< > : " / | ? * outside the
// drive's colon, control characters); the root of a drive ("C:\", "C:") or
// of a share ("\\server\share"); the Windows and system folders and what lies
// inside them. A share's folder ("\\server\share\folder") is a valid choice.
FolderChoice ChooseInstallFolder(const FolderChoiceInput& input);

}  // namespace tovak
