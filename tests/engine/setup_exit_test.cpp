/*
 * Checks how Setup ends on a fatal condition and how it tidies up afterwards. In silent mode
 * ReportFatal writes the short text to a return-error file and shows nothing. In normal and
 * passive modes it shows the earlier warnings and an error window instead, and it sets the exit
 * code in every mode. WriteReturnError swallows file failures and encodes in the default code
 * page, and DeleteSetupTemporaryFiles removes only the paths that SetupTemporaryFiles lists. The
 * fixture wraps an in-memory machine in a UnicodeFile with long paths on and a C:\Temp folder.
 */
#include "engine/setup/setup_exit.h"

#include <gtest/gtest.h>

#include "core/text_codec.h"
#include "platform/memory/memory_machine.h"
#include "support/recorded_notices.h"
#include "support/run_logs.h"

namespace tovak {
namespace {

using platform::MemoryMachine;

class SetupExit : public ::testing::Test {
 protected:
  // m is declared before files, so it is built before files is bound to its machine.
  SetupExit() : files(m.machine) {
    files.SetLongPathMode(true);
    m.files.AddFolder(L"C:\\Temp");
  }
  std::string ReturnError() { return m.files.Content(L"C:\\Temp\\tovakreturnerror.dat"); }

  MemoryMachine m;
  UnicodeFile files;
  RecordedNotices notices;
  InstallerState state;
};

TEST_F(SetupExit, SilentRunsWriteTheReturnErrorFileAndShowNothing) {
  state.uiMode = UiMode::Silent;
  FatalCondition fatal;
  fatal.text = L"This program is not compatible with your version of Windows and cannot be installed.";
  fatal.shortText = L"Your version of Windows is not supported.";
  fatal.exitCode = exit_code::kWindowsUnsupported;
  fatal.warningsBefore = {L"a warning"};
  std::vector<std::wstring> log;
  LinesRunLog lines{log};
  // When a run log is given, the warnings before the fatal end go there instead of to notices.
  ReportFatal(state, fatal, notices, files, L"C:\\Temp", &lines);
  EXPECT_TRUE(notices.shown.empty());
  EXPECT_EQ(ReturnError(), "Your version of Windows is not supported.\r\n");
  EXPECT_EQ(state.ExitCode, 29);
  EXPECT_EQ(log, std::vector<std::wstring>{L"a warning"});

  // A notice that a Part shows "in every mode" does not block an unattended run either.
  DefinitionProblem missingName(kMissingNameMessage, false);
  // With no run log and a definition problem as the source, the exit code becomes 2 and the file
  // holds the message as UTF-8.
  ReportFatal(state, FatalFromProblem(missingName), notices, files, L"C:\\Temp");
  EXPECT_TRUE(notices.shown.empty());
  EXPECT_EQ(ReturnError(), EncodeUnicode(kCpUtf8, kMissingNameMessage) + "\r\n");
  EXPECT_EQ(state.ExitCode, 2);
}

TEST_F(SetupExit, OtherModesShowTheWindowAndWriteNoFile) {
  for (UiMode mode : {UiMode::Normal, UiMode::Passive}) {
    state.uiMode = mode;
    notices.shown.clear();
    DefinitionProblem box(L"HD: setting must specify B,K,M, or G (for bytes, kilobytes, megabytes, gigabytes) after number",
                          true);
    box.warningsBefore = {L"first"};
    ReportFatal(state, FatalFromProblem(box), notices, files, L"C:\\Temp");
    ASSERT_EQ(notices.shown.size(), 2u);
    EXPECT_EQ(notices.shown[0], L"notice: first");
    EXPECT_EQ(notices.shown[1].rfind(L"box Error: HD: setting", 0), 0u);
    EXPECT_EQ(state.NoticeText, box.message());
    EXPECT_FALSE(m.files.Exists(L"C:\\Temp\\tovakreturnerror.dat"));
  }
}

TEST_F(SetupExit, ReturnErrorFileProblemsAreIgnored) {
  // Opening the return-error file is made to fail, and the drive named below does not exist.
  // Neither call may throw or leave a handle open.
  m.files.InjectError(platform::FsOp::Open, L"tovakreturnerror", 5);
  WriteReturnError(files, L"C:\\Temp", L"x");  // no throw
  WriteReturnError(files, L"Q:\\NoSuchDrive", L"x");
  EXPECT_EQ(m.files.OpenHandleCount(), 0);
  files.SetDefaultCodePage(kCpUtf16Le);  // the definition file's encoding decides the file's
  WriteReturnError(files, L"C:\\Temp", L"\u65E5");
  EXPECT_EQ(ReturnError(), EncodeUnicode(kCpUtf16Le, L"\u65E5\r\n"));
}

TEST_F(SetupExit, TemporaryFilesAreDeletedWithoutComplaint) {
  std::vector<std::wstring> paths = SetupTemporaryFiles(L"C:\\Temp", L"Uninstall-Demo.exe", L"C:\\Users\\u\\Temp");
  EXPECT_NE(std::find(paths.begin(), paths.end(), L"C:\\Temp\\S-Uninstall-Demo.exe"), paths.end());
  EXPECT_NE(std::find(paths.begin(), paths.end(), L"C:\\Users\\u\\Temp\\Tovak-SetACL.exe"), paths.end());
  // Without an uninstaller name or a user temp folder, the list loses exactly the two paths built
  // from them.
  EXPECT_EQ(SetupTemporaryFiles(L"C:\\Temp", L"", L"").size(), paths.size() - 2);
  m.files.AddFile(L"C:\\Temp\\S-Uninstall-Demo.exe", "MZ");
  m.files.AddFile(L"C:\\Temp\\TOVAKTEMP.GIF", "GIF");
  m.files.AddFile(L"C:\\Temp\\keep.txt", "mine");
  DeleteSetupTemporaryFiles(files, paths);
  // Listed files are deleted, listed paths that do not exist cause no error, and unlisted files
  // stay.
  EXPECT_EQ(m.files.Children(L"C:\\Temp"), std::vector<std::wstring>{L"keep.txt"});
}

}  // namespace
}  // namespace tovak
