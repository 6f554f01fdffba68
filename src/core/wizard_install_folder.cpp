/*
 * Checks the folder chosen in the window and turns it into either the install folder or a refusal
 * with the message to show. ChooseInstallFolder first trims blanks and the trailing backslash.
 * Refusal then runs its checks in a fixed order: empty, bad characters, the path's shape, then the
 * system folders. The first check that fails decides the notice. A path that passes is kept as it
 * is, unless it equals one of the base folders; then the program's own folder name is appended.
 */
#include "core/wizard_install_folder.h"

#include "core/paths.h"
#include "core/text_case.h"
#include "core/text_helpers.h"

namespace tovak {
namespace {

const wchar_t kNothingChosen[] = L"Error: You have not selected a folder to install to.";

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool StartsWithDrive(const std::wstring& path) {
  return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == L':';
}

bool HasInvalidCharacter(const std::wstring& path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    wchar_t c = path[i];
    // A colon is allowed only as the second character after a drive letter, so the later colon in
    // "C:\a:b" is still refused.
    if (i == 1 && c == L':' && StartsWithDrive(path)) continue;
    // Values below 32 are the control characters. The backslash is not in this list, so separators
    // pass.
    if (c < 32 || std::wstring(L"<>:\"/|?*").find(c) != std::wstring::npos) return true;
  }
  return false;
}

// Empty, "." and ".." steps make PathShape call the whole path relative rather than a folder below
// a root.
bool IsPlainStep(const std::wstring& step) { return !step.empty() && step != L"." && step != L".."; }

bool AllPlainSteps(const std::vector<std::wstring>& steps, std::size_t from) {
  for (std::size_t i = from; i < steps.size(); ++i)
    if (!IsPlainStep(steps[i])) return false;
  return true;
}

// What kind of path it is: a folder below a root (None), a root, or relative.
FolderRefusal PathShape(const std::wstring& path) {
  // For a share, the first two steps are the server and the share. "\\srv\data" has two steps and
  // is a root; "\\srv\data\App" has three and is a folder. Any bad step, such as a missing server
  // name, makes it relative.
  if (StartsWith(path, L"\\\\")) {
    std::vector<std::wstring> steps = SplitText(path.substr(2), L'\\');  // server, share, folders
    if (!AllPlainSteps(steps, 0)) return FolderRefusal::Relative;
    return steps.size() <= 2 ? FolderRefusal::Root : FolderRefusal::None;
  }
  // "folder" and "\folder" fail here. "C:folder" passes this test but is caught two lines on,
  // because its third character is not a backslash.
  if (!StartsWithDrive(path)) return FolderRefusal::Relative;
  if (path.size() == 2) return FolderRefusal::Root;
  if (path[2] != L'\\') return FolderRefusal::Relative;
  std::vector<std::wstring> steps = SplitText(path.substr(3), L'\\');
  return AllPlainSteps(steps, 0) ? FolderRefusal::None : FolderRefusal::Relative;
}

// Compares without case and requires a backslash after the folder, so "C:\Windows" covers
// "C:\Windows\x" but not "C:\WindowsApps". An empty folder entry matches nothing.
bool IsSameOrInside(const std::wstring& path, const std::wstring& folder) {
  std::wstring f = StripTrailingBackslash(folder);
  return !f.empty() && (EqualsNoCase(path, f) || StartsWithNoCase(path, f + L"\\"));
}

// Only an exact match counts, without case. A folder inside one of these bases is used as chosen.
bool IsBaseFolder(const FolderChoiceInput& in, const std::wstring& path) {
  std::vector<std::wstring> bases = in.knownShellFolders;
  bases.insert(bases.end(), {in.defaultBaseFolder, in.programFilesFolder, in.programFilesFolder64});
  for (const std::wstring& base : bases) {
    std::wstring b = StripTrailingBackslash(base);
    if (!b.empty() && EqualsNoCase(path, b)) return true;
  }
  return false;
}

// None yields an empty notice.
std::wstring RefusalNotice(FolderRefusal refusal, const std::wstring& path) {
  switch (refusal) {
    case FolderRefusal::Empty:
      return kNothingChosen;
    case FolderRefusal::InvalidCharacters:
      return L"Error: The folder " + path +
             L" contains characters that folder names cannot hold (< > : \" / | ? * or control characters). "
             L"Please choose another folder to install to.";
    case FolderRefusal::Relative:
      return L"Error: " + path +
             L" is not a complete folder path. Please choose a folder on a drive, such as C:\\Programs\\Example, "
             L"or on a network share, such as \\\\server\\share\\Example.";
    case FolderRefusal::Root:
      return L"Error: " + path +
             L" is the root of a drive or network share. Please choose or create a folder in it to install to.";
    case FolderRefusal::SystemFolder:
      return L"Error: " + path +
             L" is the Windows folder or a system folder, or lies inside one. Please choose another folder to "
             L"install to.";
    case FolderRefusal::None:
      break;
  }
  return std::wstring();
}

// Shape is checked only for paths with valid characters, and the system folders are compared only
// for well-formed absolute paths.
FolderRefusal Refusal(const FolderChoiceInput& in, const std::wstring& path) {
  if (path.empty()) return FolderRefusal::Empty;
  if (HasInvalidCharacter(path)) return FolderRefusal::InvalidCharacters;
  FolderRefusal shape = PathShape(path);
  if (shape != FolderRefusal::None) return shape;
  for (const std::wstring& system : in.systemFolders)
    if (IsSameOrInside(path, system)) return FolderRefusal::SystemFolder;
  return FolderRefusal::None;
}

}  // namespace

FolderChoice ChooseInstallFolder(const FolderChoiceInput& in) {
  FolderChoice choice;
  // The notices quote this trimmed path, not the raw text from the window.
  const std::wstring path = StripTrailingBackslash(TrimBlanks(in.chosen));
  choice.refusal = Refusal(in, path);
  if (choice.refusal != FolderRefusal::None) {
    choice.notice = RefusalNotice(choice.refusal, path);
    return choice;
  }
  // Example: with NAME "MyApp", VERSION " 2.0" and no INITIALFOLDER, choosing the Program Files
  // folder gives that folder plus "\MyApp 2.0". A set INITIALFOLDER is appended instead.
  choice.folder = path;
  // A folder that holds programs' folders: install into the program's own
  // folder in it rather than spread the files among the others.
  if (IsBaseFolder(in, path))
    choice.folder += L"\\" + (in.initialFolder.empty() ? in.name + in.version : in.initialFolder);
  return choice;
}

}  // namespace tovak
