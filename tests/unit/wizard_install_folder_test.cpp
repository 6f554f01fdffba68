/*
 * Tests ChooseInstallFolder, which checks the folder a user picked in the setup wizard. It returns
 * either the folder to install to or a refusal with an 'Error: ' notice. Machine builds the input
 * with fixed program, base, shell and system folders, so each case varies only the chosen text.
 * Accepted folders are trimmed and lose a trailing backslash, and a folder that is itself one of
 * the holder folders gets the program folder appended.
 */
#include "core/wizard_install_folder.h"

#include <gtest/gtest.h>

namespace tovak {
namespace {

// version starts with a blank so that name and version join as 'MyApp 1.0'; programFilesFolder64
// ends in a backslash, and the cases still match it without one.
FolderChoiceInput Machine(const std::wstring& chosen) {
  FolderChoiceInput in;
  in.chosen = chosen;
  in.name = L"MyApp";
  in.version = L" 1.0";
  in.defaultBaseFolder = L"D:\\Programs";
  in.programFilesFolder = L"C:\\Program Files (x86)";
  in.programFilesFolder64 = L"C:\\Program Files\\";
  in.knownShellFolders = {L"C:\\Users\\Ann\\Documents", L"C:\\Users\\Ann\\Desktop"};
  in.systemFolders = {L"C:\\Windows", L"C:\\Windows\\System32", L"C:\\Windows\\SysWOW64"};
  return in;
}

TEST(InstallFolderChoice, AcceptedFoldersAndTheProgramFolderAppended) {
  struct Case {
    const wchar_t* chosen;
    const wchar_t* folder;
  };
  // Holder folders must match the whole chosen path in any case, so a subfolder of Documents is
  // taken as is; a system folder matches only up to a separator.
  const Case cases[] = {
      {L"  C:\\Apps\\Tool\\  ", L"C:\\Apps\\Tool"},
      {L"C:\\Program Files\\Other", L"C:\\Program Files\\Other"},
      {L"\\\\server\\share\\Apps", L"\\\\server\\share\\Apps"},
      {L"C:\\WindowsApps\\Tool", L"C:\\WindowsApps\\Tool"},  // beside the Windows folder, not in it
      // folders that hold programs' folders
      {L"C:\\Program Files (x86)", L"C:\\Program Files (x86)\\MyApp 1.0"},
      {L"c:\\program files\\", L"c:\\program files\\MyApp 1.0"},
      {L"D:\\Programs", L"D:\\Programs\\MyApp 1.0"},
      {L"C:\\Users\\Ann\\Documents", L"C:\\Users\\Ann\\Documents\\MyApp 1.0"},
      {L"C:\\Users\\Ann\\Documents\\Work", L"C:\\Users\\Ann\\Documents\\Work"},
  };
  for (const Case& c : cases) {
    FolderChoice choice = ChooseInstallFolder(Machine(c.chosen));
    EXPECT_EQ(choice.refusal, FolderRefusal::None) << c.chosen << ": " << choice.notice;
    EXPECT_EQ(choice.folder, c.folder) << c.chosen;
    EXPECT_TRUE(choice.notice.empty()) << c.chosen;
  }

  FolderChoiceInput initial = Machine(L"C:\\Program Files");
  // When initialFolder is set, it replaces name plus version as the appended part.
  initial.initialFolder = L"Example Co\\MyApp";
  EXPECT_EQ(ChooseInstallFolder(initial).folder, L"C:\\Program Files\\Example Co\\MyApp");
}

TEST(InstallFolderChoice, RefusalsSayWhy) {
  struct Case {
    const wchar_t* chosen;
    FolderRefusal refusal;
  };
  const Case cases[] = {
      {L"", FolderRefusal::Empty},
      {L"   ", FolderRefusal::Empty},
      {L"C:\\", FolderRefusal::Root},
      {L"C:", FolderRefusal::Root},
      {L"d:", FolderRefusal::Root},
      {L"\\\\server\\share", FolderRefusal::Root},
      {L"\\\\server\\share\\", FolderRefusal::Root},
      {L"Apps\\Tool", FolderRefusal::Relative},
      {L"\\Apps", FolderRefusal::Relative},
      {L"C:Apps", FolderRefusal::Relative},
      {L"C:\\Apps\\..\\Windows", FolderRefusal::Relative},
      {L"C:\\Apps\\\\Tool", FolderRefusal::Relative},
      {L"\\\\server\\\\Apps", FolderRefusal::Relative},
      {L"C:\\Ap|ps", FolderRefusal::InvalidCharacters},
      {L"C:\\Apps\\<Tool>", FolderRefusal::InvalidCharacters},
      {L"C:\\Apps?", FolderRefusal::InvalidCharacters},
      {L"C:\\Apps\\a:b", FolderRefusal::InvalidCharacters},
      {L"C:/Apps", FolderRefusal::InvalidCharacters},
      {L"C:\\Ap\"ps", FolderRefusal::InvalidCharacters},
      {L"C:\\Apps*", FolderRefusal::InvalidCharacters},
      {L"C:\\Ap\x01ps", FolderRefusal::InvalidCharacters},
      {L"\\\\?\\C:\\Apps", FolderRefusal::InvalidCharacters},
      {L"C:\\Windows", FolderRefusal::SystemFolder},
      {L"c:\\windows\\", FolderRefusal::SystemFolder},
      {L"C:\\Windows\\Tool", FolderRefusal::SystemFolder},
      {L"C:\\WINDOWS\\System32\\Tool", FolderRefusal::SystemFolder},
  };
  for (const Case& c : cases) {
    FolderChoice choice = ChooseInstallFolder(Machine(c.chosen));
    EXPECT_EQ(choice.refusal, c.refusal) << c.chosen;
    // A refusal never carries a folder, and every refusal notice starts with 'Error: '.
    EXPECT_TRUE(choice.folder.empty()) << c.chosen;
    EXPECT_EQ(choice.notice.rfind(L"Error: ", 0), 0u) << c.chosen << ": " << choice.notice;
  }
  EXPECT_EQ(ChooseInstallFolder(Machine(L" ")).notice, L"Error: You have not selected a folder to install to.");
  // The system-folder notice names the chosen path.
  EXPECT_NE(ChooseInstallFolder(Machine(L"C:\\Windows\\Tool")).notice.find(L"C:\\Windows\\Tool"), std::wstring::npos);
}

TEST(InstallFolderChoice, TheSystemFoldersComeFromTheMachine) {
  // With the default system list E:\WinNT is an ordinary folder; it is refused only once the
  // machine reports it, trailing backslash included.
  FolderChoiceInput in = Machine(L"E:\\WinNT\\Tool");
  EXPECT_EQ(ChooseInstallFolder(in).refusal, FolderRefusal::None);
  in.systemFolders = {L"E:\\WinNT\\"};
  EXPECT_EQ(ChooseInstallFolder(in).refusal, FolderRefusal::SystemFolder);
  in.systemFolders = {L""};  // an unknown folder refuses nothing
  EXPECT_EQ(ChooseInstallFolder(in).refusal, FolderRefusal::None);
}

}  // namespace
}  // namespace tovak
