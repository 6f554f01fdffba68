/*
 * Runs unattended installs end to end through the Installation harness and checks what each run
 * leaves behind. Each test builds a package definition, calls Install with command-line switches,
 * and then inspects the installed files, the registry, the ordered log events, the restore-point
 * calls, the notices shown, the exit code and the return-error text. Standalone TESTs build a
 * fresh Installation for each case, so no files, keys or switches carry over from one case to the
 * next. The install checks, install-folder completion and AmountTest are also called directly. The
 * helpers turn logs, golden text and registry values into forms that EXPECT_EQ can compare.
 */
#include "engine/setup/unattended_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/registry_value.h"
#include "core/text_codec.h"
#include "core/language_text.h"
#include "engine/setup/install_checks.h"
#include "engine/setup/requirement_amounts.h"
#include "engine/setup/setup_startup.h"
#include "resource_ids.h"
#include "support/registry_snapshot.h"
#include "support/unattended_installation.h"
#include "uninstall_file_golden.h"

namespace tovak {
namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;

// Returns true when every expected line occurs in events in the same relative order, with any
// other lines allowed between them. Each search resumes at the previous match, so events {A, X, B}
// satisfy {A, B}, but {B, A} fails because the search for A starts at B. An empty expected list is
// always satisfied.
bool InOrder(const std::vector<std::wstring>& events, const std::vector<std::wstring>& expected) {
  auto at = events.begin();
  for (const std::wstring& line : expected) {
    at = std::find(at, events.end(), line);
    if (at == events.end()) return false;
  }
  return true;
}

// Protected inheritance from Installation lets TEST_F bodies call Definition, Install, state,
// files and the other harness members unqualified, without making them part of the fixture's
// public interface.
class UnattendedInstallTest : public ::testing::Test, protected Installation {};

TEST_F(UnattendedInstallTest, ASilentInstallPutsEveryFileInPlaceAndKeepsItsLog) {
  // With no arguments, Definition builds the package that the other tests vary. Its files a.txt,
  // docs\b.txt and docs\deep\c.txt hold 14 bytes in all ("alpha", "beta", "gamma").
  Definition();
  // The ASSERT ends the test on a non-zero exit code. The streamed return-error text explains why
  // the install stopped.
  ASSERT_EQ(Install(), 0) << ReturnError();
  const std::wstring program = kProgram;
  EXPECT_EQ(m.files.Content(program + L"\\a.txt"), "alpha");
  EXPECT_EQ(m.files.Content(program + L"\\docs\\b.txt"), "beta");
  EXPECT_EQ(m.files.Content(program + L"\\docs\\deep\\c.txt"), "gamma");
  EXPECT_EQ(m.files.Content(program + L"\\" + state.UninstallerName), "MZ uninstaller");
  // Zero leftovers means the run folder under the temp folder and the uninstaller copy inside it
  // were both removed after the copy phase.
  EXPECT_EQ(TempLeftovers(), 0u) << "the run folder and the uninstaller's copy are gone";
  // The uninstaller's copy was written into a folder of the run that only
  // Administrators and SYSTEM may write (Setup runs elevated here), below
  // the temp folder.
  const std::wstring uninstallerSource = state.InstallFileItems.front().SourcePath;
  // Cuts the path at its last backslash to get the folder. For example, a path of the form
  // <temp>\TovakSetup-<x>\S-<uninstaller> gives <temp>\TovakSetup-<x>.
  const std::wstring runFolder = uninstallerSource.substr(0, uninstallerSource.rfind(L'\\'));
  // rfind with a start position of 0 can only match at position 0, so a result of 0 means
  // runFolder starts with the temp folder followed by TovakSetup-.
  EXPECT_EQ(runFolder.rfind(std::wstring(kTemp) + L"\\TovakSetup-", 0), 0u) << runFolder;
  EXPECT_EQ(uninstallerSource, runFolder + L"\\S-" + state.UninstallerName);
  const auto& calls = m.files.Calls();
  // At least one recorded CreateProtectedFolder call must touch the run folder with exactly the
  // AdminsSystemOnly access flags. A folder created with any other access does not satisfy the
  // check.
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const platform::FsCall& call) {
    return call.op == platform::FsOp::CreateProtectedFolder && call.path.find(runFolder) != std::wstring::npos &&
           call.flags == static_cast<uint32_t>(platform::ProtectedAccess::AdminsSystemOnly);
  }));

  // The default definition keeps its log, so the log file must still exist after a successful run.
  const std::wstring log = KeptLog();
  ASSERT_TRUE(files.FileExists(log));
  std::vector<std::wstring> events = Events(log);
  // Only the relative order of these milestones is checked: the restore point is made before files
  // are copied and finalized after the copy phase. Any other events may appear between them.
  EXPECT_TRUE(InOrder(events, {L" - BEGIN Program Installation", L" - File installation mode: Copy",
                               L" - BEGIN inserting the user chosen program path into the Tovakset.dat file",
                               L" - END inserting the user chosen program path into the Tovakset.dat file",
                               L" - Create Restore Point: Installed Demo 1.0",
                               L" - Restore Point created successfully",
                               L" - Uninstaller TEST mode - using TovakUninstaller.exe in current path instead of "
                               L"extracting from resource",
                               L" - BEGIN Copying Files", L" - END Copying Files",
                               L" - Finalize Restore Point: Demo 1.0 Install", L" - END Program Installation"}));
  std::vector<std::wstring> lines = LogLines(log);
  // The size is checked first so that the indexing of lines.size() - 2 below cannot underflow on a
  // log shorter than two lines.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), L"**PROGRAM INSTALLATION COMPLETE!**");
  EXPECT_EQ(lines[lines.size() - 2], L"");
  // The shell sees exactly one begin with the install's description and then an end. There is no
  // remove call, which a rollback would add.
  EXPECT_EQ(m.shell.RestoreCalls(), (std::vector<std::wstring>{L"begin Installed Demo 1.0", L"end 41"}));
  EXPECT_EQ(m.shell.AssociationNotices(), 1);
}

TEST_F(UnattendedInstallTest, AWithoutKeepLogFileTheLogIsDeleted) {
  // KEEPLOGFILE: 0 in the MISCELLANEOUS section asks for the log to be deleted after a successful
  // install.
  Definition(L"", L"<MISCELLANEOUS>\r\nKEEPLOGFILE: 0\r\n</MISCELLANEOUS>\r\n");
  ASSERT_EQ(Install(), 0) << ReturnError();
  EXPECT_FALSE(files.FileExists(std::wstring(kProgram) + L"\\TovakLastInstallLog.txt"));
  // Passes either when the log path was cleared or when it still names a file that no longer
  // exists.
  EXPECT_TRUE(state.LogPath.empty() || !files.FileExists(state.LogPath));
}

TEST_F(UnattendedInstallTest, ASingleFileSetupWritesOutTheUninstallerItCarries) {
  Definition();
  m.system.SetResource(kRcDataResourceType, kUninstallerResourceId, "MZ carried uninstaller");
  // A single Setup.exe: the definition comes from its resource, and a file
  // beside it of the uninstaller's name is not trusted.
  m.system.SetResource(kRcDataResourceType, kDefinitionResourceId,
                       m.files.Content(std::wstring(kPackage) + L"\\Tovakset.dat"));
  // Removing the loose definition and its flag file from the package folder leaves the resource as
  // the only source of the definition.
  m.files.Delete(std::wstring(kPackage) + L"\\Tovakset.dat");
  m.files.Delete(std::wstring(kPackage) + L"\\bp-tovaksetflag.dat");
  ASSERT_EQ(Install(), 0) << ReturnError();
  ASSERT_TRUE(state.DefinitionFromResource);
  EXPECT_EQ(m.files.Content(std::wstring(kProgram) + L"\\" + state.UninstallerName), "MZ carried uninstaller");
}

TEST(UnattendedInstall, RestorePointSwitches) {
  struct Case {
    const wchar_t* switches;
    const wchar_t* definitionExtra;
    bool created;
  };
  // /SRN suppresses the restore point, and a later /SRY restores it. The fourth case repeats the
  // switches of the first, but with the HKLM SOFTWARE\Tovak Setup key present, and it expects no
  // restore point.
  const Case cases[] = {{L"/SILENT", L"", true},
                        {L"/SILENT /SRN", L"", false},
                        {L"/SILENT /SRN /SRY", L"", true},
                        {L"/SILENT", L"", false}};  // the builder's key on the machine
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.switches);
    Installation run;
    // The index ties this setup to the fourth case, so reordering the cases array changes which
    // run gets the key.
    if (i == 3) {
      bool created = false;
      // Only the key's existence matters here. The created flag is required by the call and is
      // then ignored.
      run.m.registry.CreateKey({RegistryRoot::LocalMachine, L"SOFTWARE\\Tovak Setup"}, created);
    }
    run.Definition(c.definitionExtra);
    ASSERT_EQ(run.Install(c.switches), 0) << run.ReturnError();
    // A restore point counts as created when the shell recorded any restore call at all.
    EXPECT_EQ(!run.m.shell.RestoreCalls().empty(), c.created);
    // The "not created" log line must appear exactly when no restore point was made, so the log
    // and the shell calls agree in every case.
    EXPECT_EQ(InOrder(run.Events(run.KeptLog()), {L" - Restore Point not created for this install."}), !c.created);
  }
}

// Each check of the install command stops the run with its exit code and its
// return-error text, before anything is installed.
TEST(UnattendedInstall, ChecksThatStopTheRun) {
  // Each case gives a setup step run on a fresh Installation, the switches, and the exit code and
  // exact return-error text expected.
  struct Case {
    const char* name;
    std::function<void(Installation&)> prepare;
    std::wstring switches;
    int exitCode;
    std::wstring returnError;
  };
  const std::wstring uninstallKey = L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\Demo 1.0";
  const Case cases[] = {
      {"already installed",
       [&](Installation& run) {
         bool created = false;
         // An uninstall entry for Demo 1.0 under CurrentUser in the 32-bit view is enough to make
         // Setup stop with exit code 12 as already installed.
         run.m.registry.CreateKey({RegistryRoot::CurrentUser, uninstallKey, RegistryView::Bits32}, created);
         run.Definition();
       },
       L"/SILENT", 12, L"This appears to already have been installed on your computer.\r\n"},
      {"not enough disk space",
       [](Installation& run) {
         // 300 << 20 is 314,572,800 bytes, which the message reports as 300MB. It falls short of
         // the 1G required by the HD prerequisite, so the run stops with exit code 14.
         run.m.files.SetFreeSpace(int64_t{300} << 20);
         run.Definition(L"", L"<PREREQUISITES>\r\nHD: 1G\r\n</PREREQUISITES>\r\n");
       },
       L"/SILENT", 14,
       L"Not enough disk space to install. 1GB of space is required, but your default drive only has 300MB of "
       L"space.\r\n"},
      {"folder that cannot be made", [](Installation& run) { run.Definition(); }, L"/SILENT /D=Q:\\Nowhere", 28,
       L"Could not create the installation folder.\r\n"},
      {"a file of the package already in the folder",
       [](Installation& run) {
         // A file that the package would install already exists in the target folder, which stops
         // the run with exit code 35 instead of overwriting it.
         run.m.files.AddFile(std::wstring(kProgram) + L"\\a.txt", "the user's own");
         run.Definition();
       },
       L"/SILENT", 35, L"One or more of the files that need to be installed already exist in the target folder.\r\n"},
      // A Passive run shows no notice that would wait for a click for these two.
      {"a file of the package already in the folder, passive",
       [](Installation& run) {
         run.m.files.AddFile(std::wstring(kProgram) + L"\\a.txt", "the user's own");
         run.Definition();
       },
       L"/PASSIVE", 35, L"One or more of the files that need to be installed already exist in the target folder.\r\n"},
      {"the licence file missing, passive",
       [](Installation& run) { run.Definition(L"", L"<DISCLAIMER>\r\nDEFAULT<USE>licence.txt\r\n</DISCLAIMER>\r\n"); },
       L"/PASSIVE", 26,
       L"The license/disclaimer file specified for this language cannot be found. You cannot install this program."
       L"\r\n"},
  };
  // Every case must also leave no installed files, no uninstaller and no temp leftovers, so each
  // check runs before any copying begins.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation run;
    c.prepare(run);
    EXPECT_EQ(run.Install(c.switches), c.exitCode);
    EXPECT_EQ(run.ReturnError(), c.returnError);
    // Apart from the progress notice, nothing may be shown. A notice that waits for a click would
    // hang an unattended run.
    EXPECT_TRUE(std::none_of(run.notices.shown.begin(), run.notices.shown.end(), [](const std::wstring& shown) {
      return shown.rfind(L"progress", 0) != 0;  // a Passive run's progress message waits for nothing
    }));
    EXPECT_FALSE(run.files.FileExists(std::wstring(kProgram) + L"\\docs\\b.txt"));
    EXPECT_FALSE(run.files.FileExists(std::wstring(kProgram) + L"\\" + run.state.UninstallerName));
    EXPECT_EQ(run.TempLeftovers(), 0u);
  }
}

TEST(UnattendedInstall, ClearRemovesTheOldEntryFirst) {
  Installation run;
  bool created = false;
  const RegistryKey key{RegistryRoot::LocalMachine,
                        L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\Demo 1.0", RegistryView::Bits32};
  run.m.registry.CreateKey(key, created);
  // A stale value marks the old entry. If the entry were merely updated in place, this value would
  // survive.
  run.m.registry.SetValue(key, L"Stale", TextValue(L"of the old install"));
  run.Definition();
  // /CLEAR deletes the existing HKLM 32-bit entry before the install writes its own, so the
  // already-installed check does not stop the run.
  EXPECT_EQ(run.Install(L"/SILENT /CLEAR"), 0) << run.ReturnError();
  // The entry is the new install's own, written afresh.
  RegistryValue value;
  // The stale value is gone while DisplayName exists. Together these show the key was deleted and
  // then written afresh.
  EXPECT_NE(run.m.registry.QueryValue(key, L"Stale", value), platform::kOk);
  EXPECT_EQ(run.m.registry.QueryValue(key, L"DisplayName", value), platform::kOk);
}

// A Passive run shows the progress message while it installs, and closes it
// whether the install went through or failed.
TEST(UnattendedInstall, APassiveRunShowsItsProgressMessageWhileItInstalls) {
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failed" : "installed");
    Installation run;
    // A RUNPROGRAMS item is what makes the failing run fail with exit code 28, as in the rollback
    // test below.
    run.Definition(L"", fails ? L"<RUNPROGRAMS>\r\n<PROGRAMFOLDER>\\a.txt\r\n</RUNPROGRAMS>\r\n" : L"");
    EXPECT_EQ(run.Install(L"/PASSIVE"), fails ? 28 : 0);
    // The progress notice is shown first and closed second, whatever the outcome, so the error
    // notice on failure can only come after it is closed.
    ASSERT_GE(run.notices.shown.size(), 2u);
    EXPECT_EQ(run.notices.shown[0], L"progress Installing Demo: Installing Demo.  Please wait...");
    EXPECT_EQ(run.notices.shown[1], L"progress closed");
    if (fails) {
      EXPECT_EQ(run.notices.shown.back(), L"notice: Setup error: An error occurred while trying to install.");
    }
  }
}

TEST(UnattendedInstall, ARestartThatMayNotHappenEndsWith3010) {
  Installation run;
  run.Definition(L"", L"<MISCELLANEOUS>\r\nREBOOT: 1\r\n</MISCELLANEOUS>\r\n");
  // REBOOT: 1 asks for a restart. /NORESTART forbids it, so the run reports 3010 even though the
  // files are fully installed.
  EXPECT_EQ(run.Install(L"/SILENT /NORESTART"), 3010) << run.ReturnError();
  EXPECT_EQ(run.m.files.Content(std::wstring(kProgram) + L"\\a.txt"), "alpha");
}

// A package with items this build cannot install yet fails and is rolled
// back, rather than report them as installed.
TEST(UnattendedInstall, ItemsOfALaterPhaseFailTheInstallAndRollItBack) {
  Installation run;
  // A RUNPROGRAMS item triggers the failure, after the files have been copied, so there is real
  // work to roll back.
  run.Definition(L"", L"<RUNPROGRAMS>\r\n<PROGRAMFOLDER>\\a.txt\r\n</RUNPROGRAMS>\r\n");
  EXPECT_EQ(run.Install(), 28);
  EXPECT_EQ(run.ReturnError(), L"An error occurred while trying to install.\r\n");
  EXPECT_FALSE(run.files.FileExists(std::wstring(kProgram) + L"\\a.txt"));
  EXPECT_FALSE(run.files.FolderExists(std::wstring(kProgram) + L"\\docs"));
  // Rollback removes even the program folder itself, not just its contents, because that folder
  // was created by this run.
  EXPECT_FALSE(run.files.FolderExists(kProgram));
  EXPECT_EQ(run.TempLeftovers(), 0u);
  // On rollback, the restore point that was begun is removed instead of ended.
  EXPECT_EQ(run.m.shell.RestoreCalls(), (std::vector<std::wstring>{L"begin Installed Demo 1.0", L"remove 41"}));
  std::vector<std::wstring> entries;
  // The Uninstall list in the default view must have no subkeys, so no entry written during the
  // run survives the rollback.
  run.m.registry.ListSubkeys({platform::RegistryRoot::LocalMachine,
                              L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", platform::RegistryView::Default},
                             entries);
  EXPECT_TRUE(entries.empty()) << "the rolled-back program is not listed as installed";

  // A restore point that could not be made has nothing to remove.
  Installation refused;
  // With restore points unavailable, the begin call is still recorded, but with nothing to undo,
  // no remove follows it.
  refused.m.shell.SetRestoreAvailable(false);
  refused.Definition(L"", L"<RUNPROGRAMS>\r\n<PROGRAMFOLDER>\\a.txt\r\n</RUNPROGRAMS>\r\n");
  EXPECT_EQ(refused.Install(), 28);
  EXPECT_EQ(refused.m.shell.RestoreCalls(), std::vector<std::wstring>{L"begin Installed Demo 1.0"});
}

// A later phase that fails takes the registry back with the files: the
// package's statements, the entry in the list of installed programs, a value
// it replaced and one it deleted, whoever's hive they were in.
TEST(UnattendedInstall, ARollbackPutsTheRegistryBackAsItWas) {
  Installation run;
  const platform::RegistryKey settings{platform::RegistryRoot::CurrentUser, L"Software\\Kept",
                                       platform::RegistryView::Default};
  bool created = false;
  ASSERT_EQ(run.m.registry.CreateKey(settings, created), platform::kOk);
  ASSERT_EQ(run.m.registry.SetValue(settings, L"Mode", TextValue(L"old")), platform::kOk);
  // Gone is the value that the package's DELETEVALUE statement removes. Mode is the one it
  // replaces. Both must return after rollback.
  ASSERT_EQ(run.m.registry.SetValue(settings, L"Gone", DwordValue(5)), platform::kOk);
  // The list of installed programs, as every Windows has it.
  ASSERT_EQ(run.m.registry.CreateKey({platform::RegistryRoot::LocalMachine,
                                      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                                      platform::RegistryView::Default},
                                     created),
            platform::kOk);
  // The snapshot is taken before Definition, so anything Definition or Install leaves in the
  // registry shows up as a difference.
  const RegistrySnapshot before = TakeRegistry(run.m.registry);
  // The statements cover both hives: a new HKLM key with a value, a replaced HKCU value and a
  // deleted HKCU value. RUNPROGRAMS then forces the failure.
  run.Definition(L"", L"<REGISTRY>\r\n"
                      L"CREATEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\Demo\\Deep\r\n"
                      L"SETKEYVALUE:HKEY_LOCAL_MACHINE\\SOFTWARE\\Demo\\Deep <VALUE> Home <TO> <PROGRAMFOLDER>\r\n"
                      L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Kept <VALUE> Mode <TO> new\r\n"
                      L"DELETEVALUE:HKEY_CURRENT_USER\\Software\\Kept <VALUE> Gone\r\n"
                      L"</REGISTRY>\r\n<RUNPROGRAMS>\r\n<PROGRAMFOLDER>\\a.txt\r\n</RUNPROGRAMS>\r\n");
  ASSERT_EQ(run.Install(), 28);
  // The whole registry must equal the snapshot, which covers created keys, restored values and the
  // removed Uninstall entry at once.
  EXPECT_EQ(TakeRegistry(run.m.registry), before);
}

// A 64-bit install on 64-bit Windows by a 32-bit Setup: the redirection is
// off around the process check and for the file phase only, and on again at
// the end, where the shell, process launches and the registry need it.
TEST(UnattendedInstall, A64BitInstallSwitchesTheRedirectionOnlyAroundTheFiles) {
  Installation run;
  // The SysWOW64 folder and the bitness are set before os.Detect, which reads them. Calling Detect
  // first would see a plain machine.
  run.m.system.SetBitness(platform::MachineBitness::Windows64Process32);
  run.m.files.AddFolder(L"C:\\Windows\\SysWOW64");
  run.m.files.AddFile(std::wstring(kPackage) + L"\\wide.txt", "sixty-four");
  run.os.Detect();
  // INSTALLAS64BIT: 1 makes this a 64-bit install. The third argument adds a file item aimed at
  // the 64-bit system folder.
  run.Definition(L"INSTALLAS64BIT: 1\r\n", L"", L"wide.txt <TO> <SYSTEMFOLDER64BIT>\\wide.txt\r\n");
  ASSERT_EQ(run.Install(), 0) << run.ReturnError();
  // Redirection must be back on when Install returns, even though it was switched off twice during
  // the run.
  EXPECT_FALSE(run.m.system.RedirectionDisabled());
  // The file is found under system32, which a 32-bit process reaches only while redirection is
  // disabled.
  EXPECT_EQ(run.m.files.Content(L"C:\\Windows\\system32\\wide.txt"), "sixty-four");
  // Uses the run's own log path when one is set, and otherwise falls back to the kept log.
  std::vector<std::wstring> events = run.Events(run.state.LogPath.empty() ? run.KeptLog() : run.state.LogPath);
  // The expected order is off around the process check, back on, then off again just before
  // copying. The end of the install follows the copy phase.
  EXPECT_TRUE(InOrder(events, {L" - DISABLE 64-BIT File Redirection", L" - 64-BIT File Redirection disabled",
                               L" - RE-ENABLE 64-BIT File Redirection", L" - 64-BIT File Redirection re-enabled",
                               L" - DISABLE 64-BIT File Redirection", L" - BEGIN Copying Files",
                               L" - END Copying Files", L" - END Program Installation"}));
  // The second disable is logged with the plain event, never with an "(again)" variant.
  EXPECT_EQ(std::count(events.begin(), events.end(), L" - DISABLE 64-BIT File Redirection (again)"), 0);
}

// A file that another program holds is installed at the next restart; after
// a rolled-back install, the restart puts the original back instead.
TEST(UnattendedInstall, AFileInUseGoesInAtTheRestartOrStaysAfterARollback) {
  const std::wstring shared = L"C:\\Shared\\lib.dat";
  // The overwrite flag allows replacing the existing shared file, which is held open below.
  const std::wstring item = L"lib.dat <TO> C:\\Shared\\lib.dat <FLAGS> overwrite\r\n";
  for (bool rolledBack : {false, true}) {
    SCOPED_TRACE(rolledBack ? "rolled back" : "installed");
    Installation run;
    run.m.files.AddFolder(L"C:\\ProgramData");
    run.m.files.AddFile(std::wstring(kPackage) + L"\\lib.dat", "new library");
    run.m.files.AddFile(shared, "old library");
    // Held as a loaded library is: others may read it, nobody may replace it.
    platform::FileHandle held = 0;
    // Opening with read-only sharing mimics a loaded library: the file stays readable, but Setup
    // cannot replace it now.
    ASSERT_EQ(run.m.files.Open(shared, platform::FileAccess::Read, platform::FileCreation::OpenExisting,
                               platform::kShareRead, held),
              platform::kOk);
    run.Definition(L"", rolledBack ? L"<RUNPROGRAMS>\r\n<PROGRAMFOLDER>\\a.txt\r\n</RUNPROGRAMS>\r\n" : L"",
                   item);
    // The installed case returns 3010 because the file goes in only at a restart that /NORESTART
    // forbids. The rolled-back case returns 28.
    EXPECT_EQ(run.Install(L"/SILENT /NORESTART"), rolledBack ? 28 : 3010) << run.ReturnError() << run.Text(run.state.LogPath);
    // Directly after the run, the shared file still holds the old content in both cases.
    EXPECT_EQ(run.m.files.Content(shared), "old library");
    // A pending rename is queued in both cases. It is the delayed replacement, or the entry that
    // puts the original back after rollback.
    EXPECT_FALSE(run.m.files.PendingRenames().empty());
    run.m.files.Close(held);
    // The handle is closed before the restart so that the pending renames can take effect.
    run.m.files.Restart();
    EXPECT_EQ(run.m.files.Content(shared), rolledBack ? "old library" : "new library");
  }
}

TEST(InstallChecks, TheDisclaimerFileAndTheOlderVersionsFolder) {
  Installation run;
  InstallerState& state = run.state;
  state.Language = kLanguageEnglish;
  state.SourceFolder = kPackage;
  state.DisclaimerFiles[29] = L"licence.txt";
  // FatalOf returns the fatal condition raised inside the call, or an empty optional when the call
  // completes.
  std::optional<FatalCondition> fatal = FatalOf([&] { CheckDisclaimerFile(state, run.services); });
  ASSERT_TRUE(fatal);
  EXPECT_EQ(fatal->exitCode, 26);
  // Once the licence file exists in the package folder, the same check passes.
  run.m.files.AddFile(std::wstring(kPackage) + L"\\licence.txt", "terms");
  EXPECT_FALSE(FatalOf([&] { CheckDisclaimerFile(state, run.services); }));

  // An upgrade that keeps the older version may not go into its folder.
  state.TYPE = ProgramType::Patch;
  state.OriginalType = ProgramType::ApplicationWithUpgradeSupport;
  state.UPGRADELEAVEOLD = true;
  // The two folders differ in letter case and by a trailing backslash, yet they count as the same
  // folder.
  state.OldVersionFolder = L"C:\\Apps\\Old\\";
  state.InstallFolder = L"c:\\apps\\old";
  // Both folder modes are fatal with exit code 27. Their short texts are the same, but the full
  // text starts with language text 51 for mode 1 and with a literal "ERROR:" line otherwise.
  for (long long mode : {1LL, 2LL}) {
    state.UPGRADEFOLDERMODE = mode;
    fatal = FatalOf([&] { CheckUpgradeFolder(state); });
    ASSERT_TRUE(fatal);
    EXPECT_EQ(fatal->exitCode, 27);
    EXPECT_EQ(fatal->shortText, L"A version already resides in this folder location. Folder location is: c:\\apps\\old");
    EXPECT_EQ(fatal->text.rfind(mode == 1 ? LanguageText(kLanguageEnglish, 51) : L"ERROR: A version already", 0), 0u);
  }
  // Without UPGRADELEAVEOLD, installing into the old version's folder is allowed.
  state.UPGRADELEAVEOLD = false;
  EXPECT_FALSE(FatalOf([&] { CheckUpgradeFolder(state); }));
}

TEST(InstallChecks, TheInstallFolderAsGiven) {
  InstallerState state;
  state.ProgramFilesFolder = L"C:\\Program Files";
  state.NAME = L"Demo";
  state.VERSION = L" 1.0";
  // Surrounding spaces and the trailing backslash are removed from a folder given in full.
  EXPECT_EQ(CompleteInstallFolder(state, L"  C:\\Apps\\Demo\\ "), L"C:\\Apps\\Demo");
  // The given folder equals ProgramFilesFolder when case and the trailing backslash are ignored,
  // so NAME and VERSION are appended. The leading space in VERSION yields "Demo 1.0".
  EXPECT_EQ(CompleteInstallFolder(state, L"c:\\program files\\"), L"c:\\program files\\Demo 1.0");
  state.INITIALFOLDER = L"Vendor\\Demo";
  // INITIALFOLDER replaces NAME and VERSION as the subfolder appended under the program files
  // folder.
  EXPECT_EQ(CompleteInstallFolder(state, L"C:\\Program Files"), L"C:\\Program Files\\Vendor\\Demo");
}

TEST(RequirementAmounts, DiskSpaceAndMemory) {
  struct Case {
    Amount measured;
    const wchar_t* required;
    AmountKind kind;
    int result;
  };
  // In these cases the result is 1 for enough and 0 for too little. The measured numbers act as
  // hundredths of their unit: 100 G equals 1G and is not enough disk, while 20100 M is 201M and
  // passes against 200M.
  const Case cases[] = {
      {{0, L'B'}, L"1G", AmountKind::DiskSpace, -1},      // unknown measure passes
      {{50000, L'K'}, L"1M", AmountKind::DiskSpace, 0},    // a disk measured in K fails
      {{50000, L'K'}, L"1M", AmountKind::Memory, -1},
      {{100, L'G'}, L"1G", AmountKind::DiskSpace, 0},      // strictly more for disk space
      {{100, L'G'}, L"1G", AmountKind::Memory, 1},
      {{20000, L'M'}, L"200M", AmountKind::DiskSpace, 0},
      {{20100, L'M'}, L"200M", AmountKind::DiskSpace, 1},
      {{150, L'G'}, L"900M", AmountKind::DiskSpace, 1},    // below 1000M against G
      {{150, L'G'}, L"1500M", AmountKind::DiskSpace, 0},   // 1.5G, not more
      {{151, L'G'}, L"1500M", AmountKind::DiskSpace, 1},
      {{90000, L'M'}, L"1G", AmountKind::DiskSpace, 0},    // G required, M measured
      {{200, L'G'}, L"1.5g", AmountKind::DiskSpace, 1},
      {{200, L'G'}, L"1,5G", AmountKind::DiskSpace, 1},
      {{200, L'G'}, L"500K", AmountKind::DiskSpace, 1},
      {{200, L'G'}, L"15", AmountKind::DiskSpace, 0},      // no unit letter
  };
  // SCOPED_TRACE tags each failure with the required amount, so a failing row of the table can be
  // identified.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.required);
    EXPECT_EQ(AmountTest(c.measured, c.required, c.kind), c.result);
  }
}

// ---- what the install leaves for the uninstaller ----

const wchar_t kUninstallEntry[] = L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\Demo 1.0";

// Splits on newlines and drops a carriage return that ends a line. A final newline adds no empty
// line, so "a\r\n\r\nb" gives {"a", "", "b"}. The end > start test keeps an empty line from
// reading before its start.
std::vector<std::wstring> SplitLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start + (end > start && text[end - 1] == L'\r' ? -1 : 0)));
  // Keeps any text after the last newline as its own line.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The golden file, written by hand, with the values of this machine in braces.
std::vector<std::wstring> GoldenLines(const Installation& run) {
  // The golden file is stored as UTF-8 and is decoded before the placeholders are replaced.
  std::wstring text = DecodeUnicode(kCpUtf8, kGoldenUninstallFile);
  auto put = [&](const std::wstring& name, const std::wstring& value) {
    // Each search starts again from the beginning of the text, so every occurrence of the
    // placeholder is replaced.
    for (std::size_t at; (at = text.find(name)) != std::wstring::npos;) text.replace(at, name.size(), value);
  };
  put(L"{UNINSTALLER}", run.state.UninstallerName);
  put(L"{PROCESSUSER}", run.state.ProcessUser);
  put(L"{LOGGEDONUSER}", run.state.LoggedOnUser);
  // UsedInstallMode is a number, so it is written out as decimal text.
  put(L"{USEDINSTALLMODE}", std::to_wstring(run.state.UsedInstallMode));
  return SplitLines(text);
}

RegistryKey EntryKey(RegistryRoot root, RegistryView view) { return {root, kUninstallEntry, view}; }

std::wstring TextOf(Installation& run, const RegistryKey& key, const wchar_t* name) {
  RegistryValue value;
  std::wstring text;
  if (run.m.registry.QueryValue(key, name, value) != platform::kOk || !ReadRegistryText(value, text)) return L"<none>";
  return text;
}

TEST_F(UnattendedInstallTest, TheUninstallFileMatchesTheGoldenFileAndTheEntryNamesIt) {
  // The UNINSTALLFILES section adds a cache folder for the uninstaller to remove, so the golden
  // file covers that line kind.
  Definition(L"", L"<UNINSTALLFILES>\r\n<PROGRAMFOLDER>\\cache\\\r\n</UNINSTALLFILES>\r\n");
  ASSERT_EQ(Install(), 0) << ReturnError();
  const std::wstring file = std::wstring(kProgram) + L"\\Tovakun.dat";
  const std::vector<std::wstring> actual = SplitLines(Text(file)), golden = GoldenLines(*this);
  for (std::size_t i = 0; i < std::max(actual.size(), golden.size()); ++i)
    EXPECT_EQ(i < actual.size() ? actual[i] : L"<none>", i < golden.size() ? golden[i] : L"<none>") << "line " << i + 1;
  // Only the hidden and read-only bits are masked and compared, so other attributes may be set.
  EXPECT_EQ(m.files.Attributes(file) & (platform::kAttrHidden | platform::kAttrReadOnly),
            platform::kAttrHidden | platform::kAttrReadOnly);
  // No .tmp file remains beside the uninstall file once it has been written.
  EXPECT_FALSE(m.files.Exists(file + L".tmp"));
  // Per machine: only Administrators and SYSTEM may change it.
  EXPECT_EQ(m.files.Protection(file), platform::ProtectedAccess::AdminsSystemFullUsersRead);
  EXPECT_TRUE(m.files.IsProtectedFile(file));

  const RegistryKey key = EntryKey(RegistryRoot::LocalMachine, RegistryView::Default);
  EXPECT_EQ(TextOf(*this, key, L"DisplayName"), L"Demo 1.0");
  EXPECT_EQ(TextOf(*this, key, L"DisplayVersion"), L"1.0");
  // UninstallString is the uninstaller's full path, a space, and then the uninstall file's path.
  EXPECT_EQ(TextOf(*this, key, L"UninstallString"),
            std::wstring(kProgram) + L"\\" + state.UninstallerName + L" " + file);
  EXPECT_EQ(TextOf(*this, key, L"InstallLocation"), std::wstring(kProgram) + L"\\");
  RegistryValue value;
  uint32_t number = 0;
  // NoModify and NoRepair must each be a DWORD of 1.
  for (const wchar_t* name : {L"NoModify", L"NoRepair"}) {
    ASSERT_EQ(m.registry.QueryValue(key, name, value), platform::kOk) << name;
    ASSERT_TRUE(ReadRegistryDword(value, number));
    EXPECT_EQ(number, 1u);
  }
  // Fourteen bytes make no whole kilobyte.
  EXPECT_NE(m.registry.QueryValue(key, L"EstimatedSize", value), platform::kOk);
  // The default definition sets no publisher information, so none of these values is written.
  for (const wchar_t* name : {L"DisplayIcon", L"Publisher", L"URLInfoAbout", L"HelpLink"})
    EXPECT_EQ(TextOf(*this, key, name), L"<none>") << name;
  EXPECT_TRUE(InOrder(Events(KeptLog()),
                      {L" - BEGIN Getting the Uninstall File Path", L" - END Getting the Uninstall File Path",
                       L" - BEGIN Putting Uninstall info in Add/Remove Programs",
                       L" - END Putting Uninstall info in Add/Remove Programs",
                       L" - BEGIN Writing Uninstall Info File", L" - END Writing Uninstall Info File",
                       L" - END Program Installation"}));
}

// The entry's root follows the install scope, its view the install's bitness;
// the publisher's values appear only as web addresses.
TEST(UnattendedInstall, TheEntryInItsRootAndView) {
  struct Case {
    const char* name;
    platform::MachineBitness bitness;
    std::wstring extra;
    RegistryView view;
  };
  // Each case gives the registry view expected to hold the entry. A 32-bit install on 64-bit
  // Windows uses the 32-bit view, and INSTALLAS64BIT uses the 64-bit view.
  const Case cases[] = {
      {"32-bit Windows", platform::MachineBitness::Windows32, L"", RegistryView::Default},
      {"32-bit install on 64-bit Windows", platform::MachineBitness::Windows64Process32, L"", RegistryView::Bits32},
      {"64-bit install", platform::MachineBitness::Windows64Process32, L"INSTALLAS64BIT: 1\r\n", RegistryView::Bits64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation run;
    run.m.system.SetBitness(c.bitness);
    run.m.files.AddFolder(L"C:\\Windows\\SysWOW64");
    run.os.Detect();
    // 2600 bytes here plus the default package's 14 gives the 2,614 bytes that EstimatedSize
    // reports.
    run.m.files.AddFile(std::wstring(kPackage) + L"\\big.bin", std::string(2600, 'x'));
    run.Definition(c.extra,
                   L"<PUBLISHERINFO>\r\nPUBLISHER: Example Ltd\r\nPUBLISHERURL: ftp://example.com\r\n"
                   L"SUPPORTURL: www.example.com/help\r\n</PUBLISHERINFO>\r\n",
                   L"big.bin <TO> <PROGRAMFOLDER>\\big.bin\r\n");
    ASSERT_EQ(run.Install(), 0) << run.ReturnError();
    // On 64-bit Windows, the entry must not also appear in the view of the other width.
    if (c.view != RegistryView::Default) {  // not in the other width's view
      const RegistryView other = c.view == RegistryView::Bits32 ? RegistryView::Bits64 : RegistryView::Bits32;
      EXPECT_NE(run.m.registry.OpenKey(EntryKey(RegistryRoot::LocalMachine, other)), platform::kOk);
    }
    const RegistryKey key = EntryKey(RegistryRoot::LocalMachine, c.view);
    EXPECT_EQ(TextOf(run, key, L"DisplayName"), L"Demo 1.0");
    EXPECT_EQ(TextOf(run, key, L"Publisher"), L"Example Ltd");
    // The ftp address given as PUBLISHERURL yields no URLInfoAbout, while the www address is kept
    // as HelpLink.
    EXPECT_EQ(TextOf(run, key, L"URLInfoAbout"), L"<none>");
    EXPECT_EQ(TextOf(run, key, L"HelpLink"), L"www.example.com/help");
    RegistryValue size;
    uint32_t kb = 0;
    EXPECT_TRUE(run.m.registry.QueryValue(key, L"EstimatedSize", size) == platform::kOk && ReadRegistryDword(size, kb));
    // 2,614 bytes is about 2.55 KB and is stored as 3. The 14 bytes of the default package write
    // no EstimatedSize at all.
    EXPECT_EQ(kb, 3u) << "2,614 bytes in whole kilobytes";
    // The install scope puts the entry under LocalMachine only, so opening it under CurrentUser
    // fails with file not found.
    EXPECT_EQ(run.m.registry.OpenKey(EntryKey(RegistryRoot::CurrentUser, c.view)), platform::kErrorFileNotFound);
  }
}

TEST(UnattendedInstall, ASecondFileBesideTheFirstIsNumbered) {
  Installation run;
  // A Tovakun.dat already in the program folder must be kept, so this install writes its file
  // under the next number.
  run.m.files.AddFile(std::wstring(kProgram) + L"\\Tovakun.dat", "the first install's");
  run.Definition();
  ASSERT_EQ(run.Install(), 0) << run.ReturnError();
  EXPECT_EQ(run.state.UninstallFileNumber, 1);
  EXPECT_EQ(run.m.files.Content(std::wstring(kProgram) + L"\\Tovakun.dat"), "the first install's");
  EXPECT_NE(run.Text(std::wstring(kProgram) + L"\\Tovakun1.dat").find(L"<PROGRAMINFO>"), std::wstring::npos);
  // The entry names the numbered file, so the uninstaller reads this install's file and not the
  // earlier one.
  EXPECT_EQ(TextOf(run, EntryKey(RegistryRoot::LocalMachine, RegistryView::Default), L"UninstallString"),
            std::wstring(kProgram) + L"\\" + run.state.UninstallerName + L" " + kProgram + L"\\Tovakun1.dat");
}

// The line that deletes the entry is written as soon as the key exists,
// even when none of its values could be written.
TEST(UnattendedInstall, AnEntryWhoseValuesFailIsStillRemovedByTheUninstaller) {
  Installation run;
  run.Definition();
  // The injected error makes the value writes fail, while creating the key still succeeds.
  run.m.registry.InjectError(platform::RegOp::SetValue, L"", 5, 100);
  ASSERT_EQ(run.Install(), 0) << run.ReturnError();
  EXPECT_EQ(run.m.registry.OpenKey(EntryKey(RegistryRoot::LocalMachine, RegistryView::Default)), platform::kOk);
  // InstallLocation is missing, which confirms that the value writes really failed.
  EXPECT_EQ(TextOf(run, EntryKey(RegistryRoot::LocalMachine, RegistryView::Default), L"InstallLocation"), L"<none>");
  std::vector<std::wstring> lines = SplitLines(run.Text(std::wstring(kProgram) + L"\\Tovakun.dat"));
  // The DELETEKEY line in the uninstall file still names the entry, so the uninstaller can remove
  // a key whose values were never written.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      L"DELETEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\Demo 1.0"),
            lines.end());
}

// A write that fails half-way leaves no file the entry could name; the
// silent install says so in its log and return-error file, and goes on.
TEST(UnattendedInstall, AFailedUninstallFileLeavesNoHalfWrittenFile) {
  Installation run;
  run.Definition();
  // A write to the uninstall file fails with disk full.
  run.m.files.InjectError(platform::FsOp::Write, L"Tovakun", platform::kErrorDiskFull, 1);
  ASSERT_EQ(run.Install(), 0) << run.ReturnError();
  // Neither the final file nor the temporary one remains, so the entry cannot name a half-written
  // file.
  EXPECT_FALSE(run.m.files.Exists(std::wstring(kProgram) + L"\\Tovakun.dat"));
  EXPECT_FALSE(run.m.files.Exists(std::wstring(kProgram) + L"\\Tovakun.dat.tmp"));
  EXPECT_EQ(run.ReturnError(),
            L"Error Creating the Uninstall Information file!  This program may not be able to be uninstalled!\r\n");
  // A silent run reports the failure only through its log and return-error file, never by showing
  // a notice.
  EXPECT_TRUE(run.notices.shown.empty());
  EXPECT_TRUE(InOrder(run.Events(run.KeptLog()),
                      {L" - BEGIN Writing Uninstall Info File",
                       L" - Error Creating the Uninstall Information file!  This program may not be able to be "
                       L"uninstalled!",
                       L" - END Writing Uninstall Info File", L" - END Program Installation"}));
  // The rest of the install still completes after the uninstall-file failure, as the installed
  // a.txt shows.
  EXPECT_EQ(run.m.files.Content(std::wstring(kProgram) + L"\\a.txt"), "alpha");
}

}  // namespace
}  // namespace tovak
