// The install run of the windows: the user's cancel carried out the way the
// point of the install allows, on the in-memory machine.
#include "engine/setup/install_run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/language_text.h"
#include "engine/install/uninstall_records.h"
#include "engine/setup/install_checks.h"
#include "support/unattended_installation.h"

namespace tovak {
namespace {

struct CancellingInstall : Installation {
  // Start-up as Setup runs it, then the install into the default folder by
  // a run whose step asks to cancel once the install has reached `when`
  // (`before`, if any, runs first at that point).
  InstallOutcome Run(CancelMode when, std::function<void()> before = {}) {
    m.system.SetCommandLine(L"\"" + std::wstring(kPackage) + L"\\Setup.exe\" /NORESTART");
    const SetupIdentity identity = PackageSetup();
    InstallLog installLog(state, machine, files, os);
    runLog.target = &installLog;
    SetupStartup startup(state, machine, services, notices, installLog, identity);
    startup.Load();
    startup.RunInitialLoad();
    state.InstallFolder = CompleteInstallFolder(state, state.DefaultInstallFolder);
    MakeInstallFolder(state, services);
    InstallRun* self = nullptr;
    InstallRun run(state, machine, services, notices, installLog, [&] {
      logPath = state.LogPath;
      if (asked || self->Cancel() != when) return;
      asked = true;
      if (before) before();
      accepted = self->RequestCancel();
    });
    self = &run;
    const InstallOutcome outcome = run.Run();
    if (outcome == InstallOutcome::Completed) installLog.FinishLog();
    run.Report();
    runLog.target = nullptr;
    return outcome;
  }
  bool Shown(const std::wstring& text) const {
    return std::find(notices.shown.begin(), notices.shown.end(), L"notice: " + text) != notices.shown.end();
  }
  bool UninstallerStarted() const {
    const std::wstring uninstaller = std::wstring(kProgram) + L"\\" + state.UninstallerName;
    for (const platform::RecordedStart& start : m.programStart.Starts())
      if (start.file == uninstaller && start.arguments.find(L"/AUTO") != std::wstring::npos) return true;
    return false;
  }
  std::wstring Installed() const { return std::wstring(kProgram) + L"\\a.txt"; }

  bool asked = false, accepted = false;
  std::wstring logPath;
};

TEST(InstallRun, ACancelIsCarriedOutTheWayThePointOfTheInstallAllows) {
  const std::wstring cancelled = LanguageText(kLanguageEnglish, 72);
  struct Case {
    const char* what;
    CancelMode when;
    bool accepted;
    InstallOutcome outcome;
    bool installedLeft, uninstallerStarted;
  } cases[] = {
      {"during the file phase: rolled back", CancelMode::ByRollback, true, InstallOutcome::Cancelled, false, false},
      // The recorded uninstaller of the in-memory machine removes nothing:
      // the files left show that the rollback did not run in its place.
      {"after the uninstall file: by the uninstaller", CancelMode::ByUninstaller, true, InstallOutcome::Cancelled,
       true, true},
      {"once the install is complete: dropped", CancelMode::Complete, false, InstallOutcome::Completed, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CancellingInstall run;
    run.Definition();
    EXPECT_EQ(run.Run(c.when), c.outcome);
    EXPECT_TRUE(run.asked);
    EXPECT_EQ(run.accepted, c.accepted);
    EXPECT_EQ(run.files.FileExists(run.Installed()), c.installedLeft);
    EXPECT_EQ(run.UninstallerStarted(), c.uninstallerStarted);
    const bool cancelledRun = c.outcome == InstallOutcome::Cancelled;
    EXPECT_EQ(run.state.ExitCode, cancelledRun ? 22 : 0);
    EXPECT_EQ(run.Shown(cancelled), cancelledRun);
    EXPECT_EQ(run.files.FileExists(run.logPath) || run.files.FileExists(run.KeptLog()), !cancelledRun);
  }
}

// Without its uninstaller the install cannot be undone once its uninstall
// file is written: it goes on, and its log says why.
TEST(InstallRun, ACancelTheUninstallerCannotCarryOutLetsTheInstallGoOn) {
  CancellingInstall run;
  run.Definition();
  const auto removeUninstaller = [&] {
    ASSERT_EQ(run.m.files.Delete(std::wstring(kProgram) + L"\\" + run.state.UninstallerName), platform::kOk);
  };
  EXPECT_EQ(run.Run(CancelMode::ByUninstaller, removeUninstaller), InstallOutcome::Completed);
  EXPECT_TRUE(run.accepted);
  EXPECT_EQ(run.state.ExitCode, 0);
  EXPECT_TRUE(run.files.FileExists(run.Installed()));
  const std::vector<std::wstring> events = run.Events(run.KeptLog());
  EXPECT_NE(std::find(events.begin(), events.end(),
                      L" - The install cannot be cancelled now: its uninstaller or uninstall file is missing"),
            events.end());
  EXPECT_TRUE(run.notices.shown.empty());
}

}  // namespace
}  // namespace tovak
