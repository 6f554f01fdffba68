/*
 * Checks InUseFiles, which replaces a file that is in use at the next restart. It copies the new
 * file into a numbered, protected folder, queues a restart move onto the target, may list the file
 * in TOVAKregisf.dat for registration, and arranges a logon run of a helper made from the
 * uninstaller through Task Scheduler tasks or a RunOnce value. InUseRun sets up one run on a
 * MemoryStartupMachine with Windows 7, fixed folders and the uninstaller resource, and collects
 * the run log and the folders reported as created. Later calls in a run reuse the folder, list and
 * helper of the first, and ScheduleInUseCleanup and RevertForRollback queue removals or reversals
 * that the memory file system's Restart then carries out.
 */
#include "engine/install/in_use_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "core/registry_value.h"
#include "resource_ids.h"
#include "services/restart_operations.h"
#include "support/memory_startup.h"
#include "support/test_helpers.h"

namespace tovak::platform {
// Lets gtest compare and print the renames queued for the restart; an entry with an empty target
// is a deletion.
inline bool operator==(const PendingRename& a, const PendingRename& b) {
  return a.source == b.source && a.target == b.target;
}
inline void PrintTo(const PendingRename& r, std::ostream* out) {
  *out << "{" << ::testing::PrintToString(r.source) << " -> " << ::testing::PrintToString(r.target) << "}";
}
}  // namespace tovak::platform

namespace tovak {
namespace {

using platform::FsOp;
using platform::MachineBitness;
using platform::PendingRename;
using platform::ProtectedAccess;
using testing::Caught;

constexpr wchar_t kCommon[] = L"C:\\ProgramData";
constexpr wchar_t kTemp[] = L"C:\\Users\\me\\AppData\\Local\\Temp";
constexpr wchar_t kProgram[] = L"C:\\Program Files\\App";
const std::wstring kTree = L"\\Tovak Setup Installer Platform";
const std::wstring kProcessing = kTree + L"\\InUseProcessing";
// The first numbered processing folder below the common data folder; kTree and kProcessing are
// also appended to the temp folder when the common one cannot be used.
const std::wstring kFolder1 = kCommon + kProcessing + L"\\1";
// The current user's RunOnce key; its value is named TovakRegMod followed by the program id.
const std::wstring kRunOnce = L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUNONCE";
// The uninstaller resource's bytes; the helper's content shows whether it was decompressed from
// this resource or copied from an installed uninstaller.
constexpr char kUninstallerBytes[] = "MZ uninstaller";

WindowsVersion Nt(uint32_t major, uint32_t minor, uint32_t build) {
  WindowsVersion v;
  v.major = major, v.minor = minor, v.build = build, v.platformId = kPlatformNt;
  return v;
}
// Windows 2000 and XP come before the point where logon tasks are tried and Windows 7 after it;
// Windows 2000 also gets its restart moves in short form only.
const WindowsVersion kWindows2000 = Nt(5, 0, 2195);
const WindowsVersion kWindowsXp = Nt(5, 1, 2600);
const WindowsVersion kWindows7 = Nt(6, 1, 7601);

// Expected rename entries: a move from source to target, or a deletion with an empty target.
PendingRename Moved(const std::wstring& source, const std::wstring& target) { return {source, target}; }
PendingRename Deleted(const std::wstring& path) { return {path, std::wstring()}; }


// A Task Scheduler whose answers each test chooses; it keeps the items it was given.
struct FakeTaskScheduler : HelperTaskScheduler {
  bool Reachable() override { return reachable; }
  // Records each item text and gives the first answer for the first call and the second answer for
  // every later one; the cases below set both.
  Creation CreateFromItem(const std::wstring& itemText) override {
    items.push_back(itemText);
    return items.size() == 1 ? first : second;
  }
  bool reachable = true;
  Creation first{true, 1, 0}, second{true, 1, 0};
  std::vector<std::wstring> items;
};

// One Setup run on the in-memory machine, up to its in-use processing.
struct InUseRun {
  // `withTasks`: the program reaches the Task Scheduler through `scheduler`.
  explicit InUseRun(bool withTasks = false)
      : inUse(state, m.machine, m.services, [this](const std::wstring& folder) { created.push_back(folder); },
              withTasks ? &scheduler : nullptr) {
    // Routes the run log into log, so tests compare exact log lines.
    m.runLog.target = &lines;
    SetVersion(kWindows7);
    state.CommonAppDataFolder = kCommon;
    state.TempFolder = kTemp;
    state.SystemFolder = L"C:\\Windows\\System32";
    state.InstallFolder = kProgram;
    state.UninstallerName = L"Uninstall-App.exe";
    state.ProgramId = L"App";
    state.ProcessUser = L"PC\\me";
    // Only the common and temp folders exist at first; the program folder appears once a target
    // file is added.
    fs().AddFolder(kCommon);
    fs().AddFolder(kTemp);
    m.m.system.SetResource(kRcDataResourceType, kUninstallerResourceId, kUninstallerBytes);
  }

  platform::MemoryFileSystem& fs() { return m.m.files; }
  void SetVersion(const WindowsVersion& v) {
    m.m.system.SetVersion(v);
    // Detect runs again so the OS info reflects the version just set.
    m.os.Detect();
  }
  // A new file in the package and the running program's copy it replaces.
  std::wstring InUseTarget(const std::wstring& name, const std::string& installed = "old") {
    // The package copy's content is "new " plus the name, so a later Content check shows which
    // file reached the target; the name is narrowed one character at a time, so it must be ASCII.
    fs().AddFile(std::wstring(kTemp) + L"\\pkg\\" + name, "new " + std::string(name.begin(), name.end()));
    const std::wstring target = std::wstring(kProgram) + L"\\" + name;
    fs().AddFile(target, installed);
    // MarkRunning makes the installed copy count as in use.
    fs().MarkRunning(target);
    return target;
  }
  // The source is the package copy of the same name. list asks for a line in the registration
  // list, is64Bit gives <64BIT>, and noRegistration writes <NOREG> instead of <YESREG>.
  void Process(uint16_t k, const std::wstring& target, bool list = false, bool is64Bit = false,
               bool noRegistration = false) {
    const std::wstring name = target.substr(target.rfind(L'\\') + 1);
    inUse.InUseProcess(k, std::wstring(kTemp) + L"\\pkg\\" + name, target, list, is64Bit, noRegistration);
  }
  // Returns nullopt when the value is absent, so a missing logon run is told apart from an empty
  // one.
  std::optional<std::wstring> RunOnceValue() {
    RegistryValue value;
    std::wstring text;
    platform::RegistryKey key{platform::RegistryRoot::CurrentUser, kRunOnce, platform::RegistryView::Default};
    if (m.m.registry.QueryValue(key, L"TovakRegMod" + state.ProgramId, value) != platform::kOk) return std::nullopt;
    ReadRegistryText(value, text);
    return text;
  }
  // Reads TOVAKregisf.dat through the file service, which detects its code page and byte order
  // mark.
  std::wstring ListText(const std::wstring& folder) {
    int codePage = 0;
    bool bom = false;
    return m.files.GetContents(folder + L"\\TOVAKregisf.dat", codePage, kCpDefault, bom);
  }
  // Makes the folder as an earlier run would have, with the protected access list, so it is
  // accepted and reused.
  void Protect(const std::wstring& folder) {
    fs().AddFolder(folder);
    fs().SetProtection(folder, ProtectedAccess::AdminsSystemFullUsersRead);
  }

  MemoryStartupMachine m;
  Win64Redirection& redirection = m.redirection;
  InstallerState state;
  std::vector<std::wstring> log, created;
  LinesRunLog lines{log};
  FakeTaskScheduler scheduler;
  // Declared after everything its constructor receives, so those are already built.
  InUseFiles inUse;
};

class InUseFilesTest : public ::testing::Test, public InUseRun {};

// ---- one run ----

TEST_F(InUseFilesTest, TwoFilesShareOneFolderOneListAndOneLogonRun) {
  // The first call creates folder 1, parks lib.dll as tovakprocren1.dat, queues the restart move,
  // starts the list and writes the helper and its RunOnce value; the second call reuses all of
  // that and only parks and lists its own file as number 2.
  const std::wstring dll = InUseTarget(L"lib.dll"), ocx = InUseTarget(L"grid.ocx");
  Process(1, dll, true, true);
  const std::wstring parked1 = kFolder1 + L"\\tovakprocren1.dat";
  // The restart move names the parked file by its short path and the target in full.
  EXPECT_EQ(log, (std::vector<std::wstring>{
                     L" - File is IN USE!  Will set to overwrite on reboot.",
                     L" - Created folder: " + kFolder1,
                     L" - Writing file for reboot replace as: " + parked1,
                     L" - Now setting up reboot replace operation",
                     L" - Reboot move op: C:\\PROGRA~1\\TOVAKS~1\\INUSEP~1\\1\\TOVAKP~1.DAT<TO>" + dll,
                     L" - Write TOVAKregisf.dat to in-use folder",
                     L" - Write to TOVAKregisf.dat as 64-bit",
                     L" - Decompressing uninstaller to in-use folder as TovakExtraProc.exe",
                     L" - This is Pre-Vista OS or Task Scheduler 2.0 not available, so write RunOnce key to "
                     L"TovakExtraProc program which will just process the registering of sys files after restart",
                 }));
  log.clear();
  Process(2, ocx, true, false, true);
  EXPECT_EQ(log, (std::vector<std::wstring>{
                     L" - File is IN USE!  Will set to overwrite on reboot.",
                     L" - Writing file for reboot replace as: " + kFolder1 + L"\\tovakprocren2.dat",
                     L" - Now setting up reboot replace operation",
                     L" - Reboot move op: C:\\PROGRA~1\\TOVAKS~1\\INUSEP~1\\1\\TOVAKP~2.DAT<TO>" + ocx,
                     L" - Write TOVAKregisf.dat to in-use folder",
                     L" - Write to TOVAKregisf.dat as 32-bit",
                 }));
  EXPECT_EQ(created, std::vector<std::wstring>{kFolder1});
  EXPECT_EQ(fs().Content(parked1), "new lib.dll");
  // The list holds the common folder, the program id, then one line per file with its marks, each
  // line ended by CRLF.
  EXPECT_EQ(ListText(kFolder1), std::wstring(kCommon) + L"\r\nApp\r\n" + dll + L"<64BIT><YESREG>\r\n" + ocx +
                                    L"<NOREG>\r\n");
  EXPECT_EQ(fs().Content(kFolder1 + L"\\TovakExtraProc.exe"), kUninstallerBytes);
  // The RunOnce command starts the helper with /PROCREG and the folder to process.
  EXPECT_EQ(RunOnceValue(), kFolder1 + L"\\TovakExtraProc.exe /PROCREG:" + kFolder1);
  EXPECT_EQ(fs().PendingRenames().size(), 2u);
  EXPECT_EQ(state.REBOOT, 1);
  const InUseState& s = inUse.State();
  EXPECT_EQ(s.InUseFolderNumber, 1);
  // Two levels count as created: the tree and InUseProcessing folders, which did not exist before.
  EXPECT_EQ(s.InUseCreatedLevels, 2);
  EXPECT_TRUE(s.InUseRegistrationPending);
  EXPECT_TRUE(s.InUseHelperScheduled);
  // The tree is made with the protected access list.
  for (const std::wstring& folder : {kCommon + kTree, kCommon + kProcessing, kFolder1})
    EXPECT_EQ(fs().Protection(folder), ProtectedAccess::AdminsSystemFullUsersRead) << folder;
}

TEST_F(InUseFilesTest, TheInstalledUninstallerIsCopiedAsTheHelper) {
  // An uninstaller already installed in the program folder under UninstallerName is copied as the
  // helper instead of the embedded resource, and the log says copying instead of decompressing.
  fs().AddFile(std::wstring(kProgram) + L"\\Uninstall-App.exe", "MZ installed uninstaller");
  Process(1, InUseTarget(L"lib.dll"), true);
  EXPECT_EQ(fs().Content(kFolder1 + L"\\TovakExtraProc.exe"), "MZ installed uninstaller");
  EXPECT_NE(std::find(log.begin(), log.end(), L" - Copying uninstaller to in-use folder as TovakExtraProc.exe"),
            log.end());
}

// An uninstall lists a system file it puts back at the restart; its running
// copy becomes the helper, started with "/PROCUN".
TEST_F(InUseFilesTest, AnUninstallListsAFileForTheLogonRun) {
  fs().AddFile(std::wstring(kProgram) + L"\\Uninstall-App.exe", "MZ running uninstaller");
  const std::wstring dll = L"C:\\Windows\\System32\\shared.dll";

  // Listing alone, with no file processed, still creates folder 1 and writes the list, the helper
  // and a RunOnce command with /PROCUN before /PROCREG.
  inUse.ListForRegistrationAtLogon(dll, true);

  EXPECT_EQ(ListText(kFolder1), std::wstring(kCommon) + L"\r\nApp\r\n" + dll + L"<64BIT><YESREG>\r\n");
  EXPECT_EQ(fs().Content(kFolder1 + L"\\TovakExtraProc.exe"), "MZ running uninstaller");
  EXPECT_EQ(RunOnceValue(), kFolder1 + L"\\TovakExtraProc.exe /PROCUN /PROCREG:" + kFolder1);
  EXPECT_TRUE(fs().PendingRenames().empty()) << "nothing of the folder goes before the logon run";
}

TEST_F(InUseFilesTest, TakesTheFirstFreeFolderNumberBelowProtectedFolders) {
  // The existing folders 1 and 2 are skipped, so number 3 is taken, and because the protected
  // fixed folders already existed no level counts as created.
  Protect(kCommon + kTree);
  Protect(kCommon + kProcessing);
  fs().AddFolder(kCommon + kProcessing + L"\\1");
  fs().AddFolder(kCommon + kProcessing + L"\\2");
  Process(1, InUseTarget(L"lib.dll"));
  EXPECT_EQ(inUse.State().InUseFolder, kCommon + kProcessing + L"\\3");
  EXPECT_EQ(inUse.State().InUseFolderNumber, 3);
  EXPECT_EQ(inUse.State().InUseCreatedLevels, 0);
  EXPECT_TRUE(fs().Exists(kCommon + kProcessing + L"\\3\\tovakprocren1.dat"));
}

TEST_F(InUseFilesTest, AFileWithoutRegistrationLeavesNothingBehindAfterTheRestart) {
  // Without list, no list file, helper or RunOnce value is written. Cleanup then queues deletion
  // of the numbered folder and the two created levels after the move, deepest first, so after the
  // restart only the common folder remains.
  const std::wstring target = InUseTarget(L"app.exe");
  Process(7, target);
  EXPECT_FALSE(fs().Exists(kFolder1 + L"\\TOVAKregisf.dat"));
  EXPECT_FALSE(fs().Exists(kFolder1 + L"\\TovakExtraProc.exe"));
  EXPECT_EQ(RunOnceValue(), std::nullopt);
  inUse.ScheduleInUseCleanup();
  const std::wstring parked = kFolder1 + L"\\tovakprocren7.dat";
  EXPECT_EQ(fs().PendingRenames(),
            (std::vector<PendingRename>{Moved(L"C:\\PROGRA~1\\TOVAKS~1\\INUSEP~1\\1\\TOVAKP~1.DAT", target),
                                        Deleted(L"C:\\PROGRA~1\\TOVAKS~1\\INUSEP~1\\1"),
                                        Deleted(L"C:\\PROGRA~1\\TOVAKS~1\\INUSEP~1"),
                                        Deleted(L"C:\\PROGRA~1\\TOVAKS~1")}));
  fs().Restart();
  EXPECT_EQ(fs().Content(target), "new app.exe");
  EXPECT_FALSE(fs().Exists(kCommon + kTree));
  EXPECT_TRUE(fs().Exists(kCommon));
}

TEST_F(InUseFilesTest, CleanupKeepsTheFolderThatTheLogonRunNeeds) {
  // With a logon run pending, cleanup queues nothing beyond the move, and folder 1 still holds the
  // list, the helper and the parked file.
  Process(1, InUseTarget(L"lib.dll"), true);
  inUse.ScheduleInUseCleanup();
  EXPECT_EQ(fs().PendingRenames().size(), 1u);
  EXPECT_EQ(fs().Children(kFolder1), (std::vector<std::wstring>{L"TOVAKregisf.dat", L"TovakExtraProc.exe",
                                                                 L"tovakprocren1.dat"}));
}

// ---- Windows versions ----

TEST_F(InUseFilesTest, SystemFilesOf64BitWindowsAreMovedWhereTheRestartFindsThem) {
  // A 32-bit Setup on 64-bit Windows: with redirection on, a System32 target is queued as
  // SysWOW64, while after Disable the same path is queued as System32 itself.
  m.m.system.SetBitness(MachineBitness::Windows64Process32);
  SetVersion(kWindows7);
  fs().AddFile(L"C:\\Windows\\SysWOW64\\x.dll", "old 32");
  fs().AddFile(L"C:\\Windows\\System32\\x.dll", "old 64");
  fs().AddFile(std::wstring(kTemp) + L"\\pkg\\x.dll", "new");
  const std::wstring source = std::wstring(kTemp) + L"\\pkg\\x.dll";
  inUse.InUseProcess(1, source, L"C:\\Windows\\System32\\x.dll", false, false, false);
  ASSERT_TRUE(redirection.Disable());
  inUse.InUseProcess(2, source, L"C:\\Windows\\System32\\x.dll", false, true, false);
  ASSERT_EQ(fs().PendingRenames().size(), 2u);
  EXPECT_EQ(fs().PendingRenames()[0].target, L"C:\\Windows\\SysWOW64\\x.dll");  // redirection on
  EXPECT_EQ(fs().PendingRenames()[1].target, L"C:\\Windows\\System32\\x.dll");  // redirection off
  EXPECT_NE(std::find(log.begin(), log.end(),
                      L" - Reboot move op: C:\\PROGRA~1\\TOVAKS~1\\INUSEP~1\\1\\TOVAKP~1.DAT<TO>"
                      L"C:\\Windows\\SysWOW64\\x.dll"),
            log.end());
}

TEST_F(InUseFilesTest, Windows2000IsGivenShortFormsWithoutALogLine) {
  // On Windows 2000 both ends of the restart move are short paths and no move line is logged;
  // ShortPathOf gives an empty string for a file that does not exist.
  SetVersion(kWindows2000);
  const std::wstring target = InUseTarget(L"library file.dll");
  Process(1, target);
  EXPECT_EQ(fs().PendingRenames(),
            std::vector<PendingRename>{Moved(L"C:\\PROGRA~1\\TOVAKS~1\\INUSEP~1\\1\\TOVAKP~1.DAT",
                                             L"C:\\PROGRA~2\\App\\LIBRAR~1.DLL")});
  for (const std::wstring& line : log) EXPECT_EQ(line.find(L"Reboot move op"), std::wstring::npos) << line;
  EXPECT_EQ(ShortPathOf(fs(), std::wstring(kProgram) + L"\\missing.dll"), L"");
}

// One row per Windows version and scheduler behaviour: runOnce says whether the RunOnce value must
// exist and itemsGiven how many task items the scheduler received.
struct LogonRunCase {
  const char* name;
  WindowsVersion version;
  bool reachable;
  HelperTaskScheduler::Creation first, second;
  bool runOnce;
  int itemsGiven;
  std::vector<std::wstring> lines;  // after the helper was written
};

// On XP no task is tried even with a scheduler present. On Windows 7 the first task is tried; if
// it fails or cannot be read, the RunOnce value is written and the second task is never asked for.
// Once the first succeeds, no RunOnce value is written; a failing second task is logged, an unread
// one not at all.
TEST_F(InUseFilesTest, TheLogonRunGoesThroughTasksFromVistaOnElseTheRunOnceValue) {
  const std::wstring attempt = L" - Attempt creating Task Scheduler tasks for TovakExtraProc to process the "
                               L"registering of sys files after restart";
  const std::wstring preVistaWay = L"so do Pre-Vista way: Write RunOnce key to TovakExtraProc program which will "
                                   L"just process the registering of sys files after restart";
  const std::wstring adminTask = L" - Task scheduler logon task created for Admin context: Tovak Setup Installer "
                                 L"Helper for App-1";
  const LogonRunCase cases[] = {
      {"XP with a scheduler", kWindowsXp, true, {true, 1, 0}, {true, 1, 0}, true, 0,
       {L" - This is Pre-Vista OS or Task Scheduler 2.0 not available, so write RunOnce key to TovakExtraProc "
        L"program which will just process the registering of sys files after restart"}},
      {"both tasks", kWindows7, true, {true, 1, 0}, {true, 2, 0}, false, 2,
       {attempt, adminTask,
        L" - Task scheduler logon task created for SYSTEM context: Tovak Setup Installer Helper for App-2"}},
      {"second task fails", kWindows7, true, {true, 2, 0}, {true, 0, 5}, false, 2,
       {attempt, adminTask, L" - Error: Could not create task for SYSTEM context: Tovak Setup Installer Helper for App-2"}},
      {"second task unread", kWindows7, true, {true, 1, 0}, {false, 0, 0}, false, 2, {attempt, adminTask}},
      {"first task fails", kWindows7, true, {true, 0, -2147024891}, {true, 1, 0}, true, 1,
       {attempt, L" - Task scheduler didn't work (Error -2147024891), " + preVistaWay}},
      {"first task unread", kWindows7, true, {false, 0, 0}, {true, 1, 0}, true, 1,
       {attempt, L" - Task scheduler didn't work (ReadTS failed), " + preVistaWay}},
  };
  for (const LogonRunCase& c : cases) {
    InUseRun run(true);
    run.SetVersion(c.version);
    run.scheduler.reachable = c.reachable;
    run.scheduler.first = c.first;
    run.scheduler.second = c.second;
    run.Process(1, run.InUseTarget(L"lib.dll"), true);
    run.Process(2, run.InUseTarget(L"more.dll"), true);
    auto helper = std::find(run.log.begin(), run.log.end(),
                            L" - Decompressing uninstaller to in-use folder as TovakExtraProc.exe");
    ASSERT_NE(helper, run.log.end()) << c.name;
    // Only as many lines after the helper line as the row expects are compared, clamped to what
    // the log holds, so a short log fails the comparison instead of reading past its end.
    std::vector<std::wstring> after(helper + 1, helper + 1 + std::min<std::ptrdiff_t>(run.log.end() - helper - 1,
                                                                                      c.lines.size()));
    EXPECT_EQ(after, c.lines) << c.name;
    EXPECT_EQ(run.RunOnceValue().has_value(), c.runOnce) << c.name;
    EXPECT_EQ(static_cast<int>(run.scheduler.items.size()), c.itemsGiven) << c.name;
    // Whichever way it went, the helper counts as scheduled.
    EXPECT_TRUE(run.inUse.State().InUseHelperScheduled) << c.name;
  }
}

// ---- the helper tasks ----

TEST(InUseHelperTasks, ItemsFollowTheTaskTable) {
  const std::wstring folder = L"C:\\ProgramData\\Tovak Setup Installer Platform\\InUseProcessing\\4";
  // The second task differs from the first in five lines: its name and /WTS2 argument, the SYSTEM
  // user, a 20-minute restart interval, and a 20-second trigger delay in place of the trigger's
  // user id.
  const std::vector<std::wstring> first = InUseHelperTaskLines(1, L"App", folder, L"PC\\me");
  EXPECT_EQ(first, (std::vector<std::wstring>{
                       L"TaskName:Tovak Setup Installer Helper for App-1",
                       L"TaskDesc:This is used by the Tovak Setup installer platform to process in-use system files "
                       L"after reboot. The task is typically run once and then deleted.",
                       L"TaskFolder:\\",
                       L"TaskAuthor:Tovak Setup Installer Platform",
                       L"ActionEXE:" + folder + L"\\TovakExtraProc.exe",
                       L"ActionEXEArgs:/WTS1 /PROCREG:" + folder,
                       L"ExecutionTimeLimit:PT5M",
                       L"BlockHardTerminate:False",
                       L"NoBatteryStart:False",
                       L"StartWhenAvailable:False",
                       L"MultipleInstances:2",
                       L"LogonType:TASK_LOGON_INTERACTIVE_TOKEN",
                       L"UserId:PC\\me",
                       L"Hidden:False",
                       L"RunElevated:True",
                       L"RunElevatedCreateAnyway:False",
                       L"RestartCount:2",
                       L"RestartInterval:PT15M",
                       L"TriggerType:TASK_TRIGGER_LOGON",
                       L"TriggerUserId:PC\\me",
                       L"TriggerStopTime:NOW+7TNOW",
                       L"DeleteExpiredTaskAfter:PT30M",
                   }));
  std::vector<std::wstring> second = first;
  second[0] = L"TaskName:Tovak Setup Installer Helper for App-2";
  second[5] = L"ActionEXEArgs:/WTS2 /PROCREG:" + folder;
  second[12] = L"UserId:SYSTEM";
  second[17] = L"RestartInterval:PT20M";
  second[19] = L"TriggerDelay:PT0M20S";
  EXPECT_EQ(InUseHelperTaskLines(2, L"App", folder, L"PC\\me"), second);
  // Set up by an uninstall: the same with "/PROCUN".
  second[5] = L"ActionEXEArgs:/WTS2 /PROCUN /PROCREG:" + folder;
  EXPECT_EQ(InUseHelperTaskLines(2, L"App", folder, L"PC\\me", true), second);
  // Lines are joined with CRLF, with none after the last.
  EXPECT_EQ(JoinTaskItemLines({L"A:1", L"B:2"}), L"A:1\r\nB:2");
}

// ---- failures ----

TEST_F(InUseFilesTest, AParkingCopyThatFailsIsTheItemsError) {
  // A parking copy that fails, from a full disk or a copy cut short, raises an error and leaves
  // nothing behind: no move, no parked file, no reboot flag and no RunOnce value.
  const struct {
    const char* name;
    std::function<void(platform::MemoryFileSystem&)> fault;
  } cases[] = {
      {"disk full", [](platform::MemoryFileSystem& fs) { fs.SetFreeSpace(3); }},
      {"copy cut short", [](platform::MemoryFileSystem& fs) { fs.ShortenNextCopy(2); }},
  };
  for (const auto& c : cases) {
    InUseRun run;
    const std::wstring target = run.InUseTarget(L"lib.dll");
    c.fault(run.fs());
    EXPECT_NE(Caught([&] { run.Process(1, target, true); }).number(), 0) << c.name;
    EXPECT_TRUE(run.fs().PendingRenames().empty()) << c.name;
    EXPECT_FALSE(run.fs().Exists(kFolder1 + L"\\tovakprocren1.dat")) << c.name;
    EXPECT_EQ(run.state.REBOOT, 0) << c.name;
    EXPECT_EQ(run.RunOnceValue(), std::nullopt) << c.name;
  }
}

TEST_F(InUseFilesTest, ARestartMoveThatWindowsRefusesIsTheItemsError) {
  const std::wstring target = InUseTarget(L"lib.dll");
  // The error is injected into the move whose path contains TOVAKP~1, the first parked file's
  // short name; folder 1 is then left without its parked file and no reboot is flagged.
  fs().InjectError(FsOp::Move, L"TOVAKP~1", platform::kErrorAccessDenied);
  EXPECT_EQ(Caught([&] { Process(1, target, true); }).number(), kErrPathFileAccess);
  EXPECT_EQ(fs().Children(kFolder1), std::vector<std::wstring>{});
  EXPECT_EQ(state.REBOOT, 0);
}

TEST_F(InUseFilesTest, AFixedFolderThatNonAdministratorsMayChangeIsNotUsed) {
  const std::wstring alternate = std::wstring(kTemp) + kProcessing;
  // Whether the unprotected folder is the tree itself or InUseProcessing below a protected tree,
  // the refusal is logged, the temp folder's tree is used instead, and nothing is put into the
  // refused folder.
  for (const std::wstring& planted : {kCommon + kTree, kCommon + kProcessing}) {
    InUseRun run;
    run.Protect(kCommon + kTree);
    run.fs().AddFolder(planted);
    // Clears the protection, leaving the folder open to changes by non-administrators.
    run.fs().SetProtection(planted, std::nullopt);
    run.Process(1, run.InUseTarget(L"lib.dll"), true);
    EXPECT_EQ(run.inUse.State().InUseFolder, alternate + L"\\1");
    EXPECT_EQ(std::vector<std::wstring>(run.log.begin() + 1, run.log.begin() + 4),
              (std::vector<std::wstring>{
                  L" - ERROR: The folder " + planted +
                      L" already exists but is not protected against changes by non-administrators, so it is not used",
                  L" - Switching to use alternate folder: " + alternate,
                  L" - Created folder: " + alternate + L"\\1",
              }));
    // The helper is only ever written below the common folder: here the file
    // is replaced at the restart but not registered.
    EXPECT_EQ(run.fs().PendingRenames().size(), 1u);
    EXPECT_FALSE(run.fs().Exists(alternate + L"\\1\\TovakExtraProc.exe"));
    EXPECT_FALSE(run.fs().Exists(alternate + L"\\1\\TOVAKregisf.dat"));
    EXPECT_EQ(run.RunOnceValue(), std::nullopt);
    EXPECT_FALSE(run.inUse.State().InUseRegistrationPending);
    EXPECT_TRUE(run.fs().Children(planted).empty());
  }
}

TEST_F(InUseFilesTest, FallsBackToTheTempFolderWhenTheCommonFolderCannotBeMade) {
  // When the protected common folder cannot be created, the tree is built below the temp folder
  // instead; InUseBase records the temp folder and both fixed levels count as created there.
  const std::wstring alternate = std::wstring(kTemp) + kProcessing;
  fs().InjectError(FsOp::CreateProtectedFolder, kCommon, platform::kErrorAccessDenied);
  Process(1, InUseTarget(L"lib.dll"));
  EXPECT_EQ(std::vector<std::wstring>(log.begin() + 1, log.begin() + 4),
            (std::vector<std::wstring>{
                L" - ERROR: Could not create folder: " + std::wstring(kCommon) + kProcessing,
                L" - Switching to use alternate folder: " + alternate,
                L" - Created folder: " + alternate + L"\\1",
            }));
  EXPECT_EQ(inUse.State().InUseBase, kTemp);
  EXPECT_EQ(inUse.State().InUseCreatedLevels, 2);
  EXPECT_TRUE(fs().Exists(alternate + L"\\1\\tovakprocren1.dat"));
}

// Fixed folders below the temp folder that someone else made first could be
// swapped, with the parked file, before the restart moves it into place.
TEST_F(InUseFilesTest, PlantedFixedFoldersBelowTheTempFolderGiveWayToAFreshFolder) {
  for (const std::wstring& planted : {std::wstring(kTemp) + kTree, std::wstring(kTemp) + kProcessing}) {
    InUseRun run;
    run.fs().InjectError(FsOp::CreateProtectedFolder, kCommon, platform::kErrorAccessDenied);
    // A parked file already sits in the temp tree's folder 1; the run avoids the planted tree
    // entirely and makes a folder named TovakInUse- plus 32 characters directly in the temp
    // folder, with the protected list.
    run.fs().AddFile(std::wstring(kTemp) + kProcessing + L"\\1\\tovakprocren1.dat", "theirs");
    run.fs().SetProtection(std::wstring(kTemp) + kTree, ProtectedAccess::AdminsSystemFullUsersRead);
    run.fs().SetProtection(planted, std::nullopt);
    run.Process(1, run.InUseTarget(L"lib.dll"));
    const std::wstring folder = run.inUse.State().InUseFolder;
    EXPECT_EQ(folder.rfind(std::wstring(kTemp) + L"\\TovakInUse-", 0), 0u) << folder;
    // 12 is the length of \TovakInUse- and 32 that of the suffix after it.
    EXPECT_EQ(folder.size(), std::wstring(kTemp).size() + 12 + 32);
    EXPECT_TRUE(run.fs().Protection(folder) == ProtectedAccess::AdminsSystemFullUsersRead);
    EXPECT_TRUE(run.fs().Exists(folder + L"\\tovakprocren1.dat"));
    ASSERT_EQ(run.fs().PendingRenames().size(), 1u);
    // The move's source contains no InUseProcessing, so nothing in the planted tree is used.
    EXPECT_EQ(run.fs().PendingRenames()[0].source.find(kProcessing), std::wstring::npos);
    const auto refused = std::find(run.log.begin(), run.log.end(), L" - ERROR: The folder " + planted +
        L" already exists but is not protected against changes by non-administrators, so it is not used");
    ASSERT_GE(run.log.end() - refused, 2);
    EXPECT_EQ(std::vector<std::wstring>(refused, refused + 2),
              (std::vector<std::wstring>{
                  L" - ERROR: The folder " + planted +
                      L" already exists but is not protected against changes by non-administrators, so it is not used",
                  L" - Created folder: " + folder}))
        << planted;
    EXPECT_EQ(run.inUse.State().InUseCreatedLevels, 0);
  }
}

TEST_F(InUseFilesTest, ANumberedFolderThatCannotBeMadeMovesToTheTempFolderOrRaises250) {
  // When only the common tree's folder 1 cannot be made, the same number is taken below the temp
  // folder, and the created callback reports just that folder.
  fs().InjectError(FsOp::CreateProtectedFolder, kFolder1, platform::kErrorAccessDenied, 2);
  Process(1, InUseTarget(L"lib.dll"));
  const std::wstring alternateFolder = std::wstring(kTemp) + kProcessing + L"\\1";
  EXPECT_EQ(std::vector<std::wstring>(log.begin() + 1, log.begin() + 4),
            (std::vector<std::wstring>{
                L" - ERROR: Could not create folder: " + kFolder1,
                L" - Switching to use user alternate folder: " + alternateFolder,
                L" - Created folder: " + alternateFolder,
            }));
  EXPECT_EQ(created, std::vector<std::wstring>{alternateFolder});

  InUseRun run;
  // Here the injected error matches folder 1 in both trees, so the alternate folder fails too,
  // kErrNoInUseFolder is raised and no restart move is queued.
  run.fs().InjectError(FsOp::CreateProtectedFolder, L"\\InUseProcessing\\1", platform::kErrorAccessDenied, 3);
  const std::wstring target = run.InUseTarget(L"lib.dll");
  EXPECT_EQ(Caught([&] { run.Process(1, target); }).number(), kErrNoInUseFolder);
  EXPECT_EQ(std::vector<std::wstring>(run.log.end() - 2, run.log.end()),
            (std::vector<std::wstring>{L" - ERROR: Could not create alternate folder either: " + alternateFolder,
                                       L" - This is serious. Generating an error."}));
  EXPECT_TRUE(run.fs().PendingRenames().empty());
}

// ---- rollback ----

TEST_F(InUseFilesTest, RollbackPutsEveryOriginalBackAfterItsMove) {
  // Three kinds of target: a running file whose original can be read, one held open so no copy of
  // its original can be kept, and one that did not exist. After the restart each is as before the
  // run: the running file gets its kept original by a fourth move queued after the first, the new
  // file is deleted, and the tree is removed; the RunOnce value written for lib.dll is gone too.
  const std::wstring running = InUseTarget(L"lib.dll", "old lib");
  const std::wstring locked = InUseTarget(L"data.bin", "old data");
  fs().HoldOpen(locked);  // not even readable: no copy of it can be kept
  fs().AddFile(std::wstring(kTemp) + L"\\pkg\\fresh.dll", "new fresh");
  const std::wstring fresh = std::wstring(kProgram) + L"\\fresh.dll";
  Process(1, running, true);
  Process(2, locked);
  Process(3, fresh);
  inUse.RevertForRollback();
  const std::wstring shortFolder = L"C:\\PROGRA~1\\TOVAKS~1\\INUSEP~1\\1";
  EXPECT_EQ(fs().PendingRenames(), (std::vector<PendingRename>{
                                       Moved(shortFolder + L"\\TOVAKP~1.DAT", running),
                                       Moved(shortFolder + L"\\TOVAKP~2.DAT", locked),
                                       Moved(shortFolder + L"\\TOVAKP~3.DAT", fresh),
                                       Moved(shortFolder + L"\\TOVAKP~4.DAT", running),  // the kept original
                                       Deleted(fresh),
                                       Deleted(shortFolder),
                                       Deleted(L"C:\\PROGRA~1\\TOVAKS~1\\INUSEP~1"),
                                       Deleted(L"C:\\PROGRA~1\\TOVAKS~1"),
                                   }));
  EXPECT_EQ(RunOnceValue(), std::nullopt);
  fs().Restart();
  EXPECT_EQ(fs().Content(running), "old lib");
  EXPECT_EQ(fs().Content(locked), "old data");
  EXPECT_FALSE(fs().Exists(fresh));
  EXPECT_FALSE(fs().Exists(kCommon + kTree));
}

TEST_F(InUseFilesTest, RollbackAfterTheCleanupCallsTheReplacementOff) {
  // Rollback still works after ScheduleInUseCleanup has queued its deletions: the original is back
  // after the restart and the tree is gone.
  const std::wstring target = InUseTarget(L"lib.dll", "old lib");
  Process(1, target);
  inUse.ScheduleInUseCleanup();
  inUse.RevertForRollback();
  fs().Restart();
  EXPECT_EQ(fs().Content(target), "old lib");
  EXPECT_FALSE(fs().Exists(kCommon + kTree));
}

TEST_F(InUseFilesTest, NothingToUndoWithoutFilesInUse) {
  // With no file processed, both calls queue nothing and log nothing.
  inUse.ScheduleInUseCleanup();
  inUse.RevertForRollback();
  EXPECT_TRUE(fs().PendingRenames().empty());
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace tovak
