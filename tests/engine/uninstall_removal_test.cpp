/*
 * Tests the uninstall removal steps against the simulated machine that UninstallMachineFixture
 * provides. The steps covered are starting uninstall programs, recording task, ACL and rights
 * items as not done, replaying registry statements, and removing listed files. Each test seeds
 * files, registry keys, shared DLL counts or program behaviour. It then calls one Run or Remove
 * function with the fixture's state, services and acting user, and checks the simulated machine,
 * the state's flags and lists, and the log. The Registry and Files helpers parse plain text lines
 * before running them, so each test covers parsing and execution together. Calls in one test share
 * one state, so a later call sees what an earlier one raised.
 */
#include "engine/uninstall/uninstall_removal.h"

#include <gtest/gtest.h>

#include "platform/memory/memory_program_start.h"
#include "support/fake_desktop_user.h"
#include "support/uninstall_machine.h"

namespace tovak {
namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;
using platform::RegOp;

// Joins gtest's Test with UninstallMachineFixture, whose state, machine, services, components,
// actingUser, log and redirection every test here uses; the helpers only wrap fixture calls so
// that a test reads as input lines plus expectations.
class UninstallRemovalTest : public ::testing::Test, protected UninstallMachineFixture {
 protected:
  // Seeds a registry key in the given view before a run. ASSERT_EQ in a void helper returns from
  // the helper, not from the test, so a failed seed is reported here and the test still goes on.
  void AddKey(RegistryRoot root, const std::wstring& path, RegistryView view = RegistryView::Default) {
    bool created = false;
    ASSERT_EQ(mm.m.registry.CreateKey({root, path, view}, created), platform::kOk);
  }
  // Takes the stored spelling: a root name plus path, with Wow6432Node inside it for a 32-bit view
  // key on 64-bit Windows, as the view tests below pass it.
  bool HasKey(const std::wstring& stored) { return mm.m.registry.HasKey(stored); }
  // Any query result other than kOk becomes nullopt, so a missing value and an unreadable one both
  // look absent to the expectations.
  std::optional<RegistryValue> Value(RegistryRoot root, const std::wstring& path, const std::wstring& name,
                                     RegistryView view = RegistryView::Default) {
    RegistryValue value;
    if (mm.m.registry.QueryValue({root, path, view}, name, value) != platform::kOk) return std::nullopt;
    return value;
  }
  // Parses the lines with ReadUninstallRegistry and runs them for whatever actingUser points to at
  // the moment of the call.
  void Registry(const std::vector<std::wstring>& lines) {
    RunUninstallRegistry(state, machine, services, actingUser, ReadUninstallRegistry(lines));
  }
  // Splits test lines into keep-list paths and file entries, then removes the entries.
  // definitionFile stays empty unless a test names the definition file whose companions go with
  // it.
  void Files(const std::vector<std::wstring>& lines, const std::wstring& definitionFile = std::wstring()) {
    std::vector<std::wstring> entries;
    for (const std::wstring& line : lines) {
      // rfind from position 0 tests only the prefix, and substr(5) drops exactly the five
      // characters of KEEP:, so "KEEP:C:\App\a.ini" adds C:\App\a.ini to the keep list and is not
      // removed itself.
      if (line.rfind(L"KEEP:", 0) == 0) state.KeepList.push_back(line.substr(5));
      else entries.push_back(line);
    }
    RemoveUninstallFiles(state, machine, services, components, ReadUninstallFileEntries(entries), definitionFile);
  }
  // Becomes the acting user only in tests that assign it. It records started commands and begin
  // and end counts, and it can be made unreachable.
  FakeDesktopUser desktopUser;
};

// ---- programs and the items left to later uninstallers ----

TEST_F(UninstallRemovalTest, ProgramsStartInOrderAndThePartsUninstallerRunsAsTheRunningCopy) {
  mm.m.files.AddFile(L"C:\\Program Files\\App\\clean.exe", "MZ");
  mm.m.files.AddFile(L"C:\\Temp\\run\\TovakUninstaller.exe", "MZ");
  // The missing.exe line has no file behind it and is passed over. clean.exe starts with /all and
  // is waited for. The TovakUn-Addon.exe line starts from the running copy passed as the last
  // argument rather than from its own path; its data file stays the first argument, /PP /RUNFROMUN
  // is appended, and <NOWAIT> means no wait.
  auto programs = ReadUninstallPrograms({
      L"\"C:\\Program Files\\App\\missing.exe\" /x",
      L"\"C:\\Program Files\\App\\clean.exe\" /all",
      L"\"C:\\Program Files\\Addon\\TovakUn-Addon.exe\" \"C:\\Program Files\\Addon\\tovakun.dat\" <NOWAIT>",
  });
  RunUninstallPrograms(state, services, actingUser, programs, L"C:\\Temp\\run\\TovakUninstaller.exe");
  const auto& started = mm.m.programStart.Starts();
  ASSERT_EQ(started.size(), 2u) << "a program that cannot start is passed over";
  EXPECT_EQ(started[0].file, L"C:\\Program Files\\App\\clean.exe");
  EXPECT_EQ(started[0].arguments, L"/all");
  // Index 0 is clean.exe, not missing.exe, because a program that fails to start leaves no entry
  // in Starts.
  EXPECT_TRUE(mm.m.programStart.WaitedFor(0));
  EXPECT_EQ(started[1].file, L"C:\\Temp\\run\\TovakUninstaller.exe");
  EXPECT_EQ(started[1].arguments, L"\"C:\\Program Files\\Addon\\tovakun.dat\" /PP /RUNFROMUN");
  EXPECT_FALSE(mm.m.programStart.WaitedFor(1));
  EXPECT_TRUE(state.ProcessClosingGrace) << "a program started without waiting gets its 4 seconds";
  // The three programs produce exactly one log line; which program it belongs to is not pinned
  // here.
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(UninstallRemovalTest, DesktopUserProgramsRunAsThatUserOnlyWhenTheRunActsForIt) {
  mm.m.files.AddFile(L"C:\\Program Files\\App\\user.exe", "MZ");
  // The path is unquoted and holds a space, yet the line still splits into the file and /reset.
  auto programs = ReadUninstallPrograms({L"C:\\Program Files\\App\\user.exe /reset <NARUNASNA>"});
  RunUninstallPrograms(state, services, actingUser, programs, L"");
  EXPECT_EQ(mm.m.programStart.Starts().size(), 1u) << "not acting for anyone: started as the process's user";
  // From here the run acts for the desktop user, so the same program goes through FakeDesktopUser
  // and not the program start.
  actingUser = &desktopUser;
  RunUninstallPrograms(state, services, actingUser, programs, L"");
  // The record joins file, arguments, working folder and wait mode with '|'. The folder C:\Program
  // Files\App is the program path without its file name, and "wait" follows from the absent
  // <NOWAIT>.
  EXPECT_EQ(desktopUser.started,
            std::vector<std::wstring>{L"C:\\Program Files\\App\\user.exe|/reset|C:\\Program Files\\App|wait"});
  // A program that is waited for leaves ProcessClosingGrace unset, unlike the <NOWAIT> start in
  // the first test.
  EXPECT_FALSE(state.ProcessClosingGrace);
}

TEST_F(UninstallRemovalTest, WithTheLauncherProgramsOpenThroughTheShellAndA3010AsksForARestart) {
  platform::MemoryProgramStart& start = mm.m.programStart;
  mm.m.files.AddFile(L"C:\\Program Files\\App\\clean.bat", "MZ");
  // Only the third field changes between the two halves of the test, and only the half where it is
  // 3010 for a waited program raises RestartState.
  start.SetProgram(L"C:\\Program Files\\App\\clean.bat", {platform::kExeTypeMsDos, 1500, 0});
  mm.m.files.AddFile(L"C:\\Program Files\\App\\later.exe", "MZ");
  start.SetProgram(L"C:\\Program Files\\App\\later.exe", {platform::kExeTypeWindowsGui, 0, 3010});
  RunUninstallPrograms(state, services, actingUser,
                       ReadUninstallPrograms({L"\"C:\\Program Files\\App\\later.exe\" <NOWAIT>",
                                              L"\"C:\\Program Files\\App\\clean.bat\" /all"}),
                       L"");
  // Starts keep line order, so index 0 is later.exe and index 1 is clean.bat. The batch file went
  // through the shell's open and got show 0, while later.exe got show 1.
  ASSERT_EQ(start.Starts().size(), 2u);
  EXPECT_EQ(start.Starts()[1].way, L"open");
  EXPECT_EQ(start.Starts()[1].arguments, L"/all");
  EXPECT_EQ(start.Starts()[1].show, 0) << "a batch file runs hidden";
  EXPECT_EQ(start.Starts()[0].show, 1);
  EXPECT_EQ(state.RestartState, 0) << "the exit code of a program not waited for is not known";

  // This is the same batch file, now with 3010 in the last field and without <NOWAIT>. Its result
  // is waited for and raises RestartState from 0 to 1.
  start.SetProgram(L"C:\\Program Files\\App\\clean.bat", {platform::kExeTypeMsDos, 1500, 3010});
  RunUninstallPrograms(state, services, actingUser, ReadUninstallPrograms({L"\"C:\\Program Files\\App\\clean.bat\""}),
                       L"");
  EXPECT_EQ(state.RestartState, 1);
  // Every handle the simulated start gave out for waiting must be closed by the end of the run.
  EXPECT_EQ(start.OpenHandles(), 0);
}

TEST_F(UninstallRemovalTest, A3010OfAProgramRunAsTheDesktopUserAsksForARestart) {
  // Overriding LastExitCode makes every program run through this user report 3010.
  struct RestartingUser : FakeDesktopUser {
    uint32_t LastExitCode() override { return 3010; }
  } user;
  actingUser = &user;
  RunUninstallPrograms(state, services, actingUser, ReadUninstallPrograms({L"C:\\App\\user.exe <NARUNASNA> <NOWAIT>"}),
                       L"");
  // With <NOWAIT> the exit code is never asked for, so the state stays 0; the waited run that
  // follows raises it to 1.
  EXPECT_EQ(state.RestartState, 0);
  RunUninstallPrograms(state, services, actingUser, ReadUninstallPrograms({L"C:\\App\\user.exe <NARUNASNA>"}), L"");
  EXPECT_EQ(state.RestartState, 1);
}

TEST_F(UninstallRemovalTest, TasksPermissionsAndRightsAreRecordedAsNotDoneNeverClaimed) {
  // Empty lists must add no NotDone entry and write no log line.
  UninstallMiscItems none;
  RunUninstallTaskItems(state, services, none.tasks);
  RunUninstallAclLines(state, services, none.aclLines);
  UndoPrivilegeChanges(state, services, none.privilegeChanges);
  EXPECT_TRUE(state.NotDone.empty());
  EXPECT_TRUE(log.empty());
  // The task block runs from TASKSCHEDULERITEM to /TASKSCHEDULERITEM and yields one task. With one
  // ACL line and one rights change that makes three items, each recorded once in NotDone and once
  // in the log, and none started as a program.
  UninstallMiscItems items = ReadUninstallMiscItems({L"TASKSCHEDULERITEM: UNINSTALLRUN", L"TaskName: T",
                                                     L"/TASKSCHEDULERITEM", L"ACLCUSTOMLINE: -on C:\\App",
                                                     L"MODIFYRIGHTS: bob <TYPE> ADD <RIGHT> SeBatchLogonRight"});
  RunUninstallTaskItems(state, services, items.tasks);
  RunUninstallAclLines(state, services, items.aclLines);
  UndoPrivilegeChanges(state, services, items.privilegeChanges);
  ASSERT_EQ(state.NotDone.size(), 3u);
  EXPECT_NE(state.NotDone[0].find(L"Task Scheduler items"), std::wstring::npos);
  EXPECT_EQ(log.size(), 3u);
  EXPECT_TRUE(mm.m.programStart.Starts().empty());
}

// ---- registry ----

TEST_F(UninstallRemovalTest, ValuesAreWrittenByTypeFromTheirFileAndUnderTheirCondition) {
  AddKey(RegistryRoot::CurrentUser, L"Software\\Vendor");
  mm.m.registry.SetValue({RegistryRoot::CurrentUser, L"Software\\Vendor"}, L"Mode", TextValue(L"classic fast"));
  mm.m.registry.SetValue({RegistryRoot::CurrentUser, L"Software\\Vendor"}, L"Count", DwordValue(4));
  mm.m.registry.SetValue({RegistryRoot::CurrentUser, L"Software\\Vendor"}, L"Gone", TextValue(L"x"));
  // The file holds three lines separated by CRLF. <LINENUM>2 picks the second line, and the
  // expected "second" shows that the spaces around it are trimmed.
  mm.files.WriteWholeFile(L"C:\\Program Files\\App\\v.txt", L"first\r\n  second  \r\nthird", kCpUtf8, true);
  const std::wstring key = L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Vendor<VALUE>";
  // A %...% pair makes an expand string, while a single % stays plain text. DWORD stores a number,
  // and BINARY writes nothing. A missing <USING> file falls back to the <TO> text. <IF> writes
  // only when the current value satisfies it: "classic fast" satisfies fast and DWORD 4 satisfies
  // 4, while a value that does not exist writes nothing.
  Registry({
      L"CREATEKEY:HKEY_CURRENT_USER\\Software\\Vendor\\New",
      key + L"Plain<TO>text",
      key + L"Expand<TO>%ProgramFiles%\\App",
      key + L"OnePercent<TO>100%",
      key + L"Number<TO>42<TYPE>DWORD",
      key + L"Blob<TO>0102<TYPE>BINARY",
      key + L"FromFile<TO>fallback<USING>C:\\Program Files\\App\\v.txt<LINENUM>2",
      key + L"NoFile<TO>fallback<USING>C:\\Program Files\\App\\none.txt",
      key + L"Mode<TO>restored<IF>fast",
      key + L"Count<TO>9<TYPE>DWORD<IF>4",
      key + L"Missing<TO>x<IF>anything",
      L"DELETEVALUE:HKEY_CURRENT_USER\\Software\\Vendor<VALUE>Gone",
  });
  const std::wstring vendor = L"Software\\Vendor";
  EXPECT_TRUE(HasKey(L"HKEY_CURRENT_USER\\Software\\Vendor\\New"));
  EXPECT_EQ(Value(RegistryRoot::CurrentUser, vendor, L"Plain"), TextValue(L"text"));
  EXPECT_EQ(Value(RegistryRoot::CurrentUser, vendor, L"Expand"), TextValue(L"%ProgramFiles%\\App", kRegExpandSz));
  EXPECT_EQ(Value(RegistryRoot::CurrentUser, vendor, L"OnePercent"), TextValue(L"100%"));
  EXPECT_EQ(Value(RegistryRoot::CurrentUser, vendor, L"Number"), DwordValue(42));
  EXPECT_FALSE(Value(RegistryRoot::CurrentUser, vendor, L"Blob")) << "BINARY writes nothing";
  EXPECT_EQ(Value(RegistryRoot::CurrentUser, vendor, L"FromFile"), TextValue(L"second"));
  EXPECT_EQ(Value(RegistryRoot::CurrentUser, vendor, L"NoFile"), TextValue(L"fallback"));
  EXPECT_EQ(Value(RegistryRoot::CurrentUser, vendor, L"Mode"), TextValue(L"restored"));
  EXPECT_EQ(Value(RegistryRoot::CurrentUser, vendor, L"Count"), DwordValue(9));
  EXPECT_FALSE(Value(RegistryRoot::CurrentUser, vendor, L"Missing")) << "an unreadable current value writes nothing";
  EXPECT_FALSE(Value(RegistryRoot::CurrentUser, vendor, L"Gone"));
}

TEST_F(UninstallRemovalTest, AConditionThatDoesNotHoldLeavesTheValue) {
  AddKey(RegistryRoot::CurrentUser, L"Software\\Vendor");
  mm.m.registry.SetValue({RegistryRoot::CurrentUser, L"Software\\Vendor"}, L"Mode", TextValue(L"classic"));
  mm.m.registry.SetValue({RegistryRoot::CurrentUser, L"Software\\Vendor"}, L"Count", DwordValue(5));
  // Neither condition holds, since "classic" does not satisfy modern and DWORD 5 does not satisfy
  // 4, so both values keep what was seeded.
  Registry({L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Vendor<VALUE>Mode<TO>new<IF>modern",
            L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Vendor<VALUE>Count<TO>1<TYPE>DWORD<IF>4"});
  EXPECT_EQ(Value(RegistryRoot::CurrentUser, L"Software\\Vendor", L"Mode"), TextValue(L"classic"));
  EXPECT_EQ(Value(RegistryRoot::CurrentUser, L"Software\\Vendor", L"Count"), DwordValue(5));
}

TEST_F(UninstallRemovalTest, KeysAreDeletedFromTheLastStatementToTheFirst) {
  AddKey(RegistryRoot::CurrentUser, L"Software\\A\\B");
  // The statements come root first. The recorded deletions run from the last statement back, so B
  // goes before its parent A, and the bare root makes no call at all.
  Registry({L"DELETEKEY:HKEY_CURRENT_USER", L"DELETEKEY:HKEY_CURRENT_USER\\Software\\A",
            L"DELETEKEY:HKEY_CURRENT_USER\\Software\\A\\B"});
  std::vector<std::wstring> order;
  // Only DeleteKey calls are collected, so opens or queries made along the way do not disturb the
  // order.
  for (const auto& call : mm.m.registry.Calls())
    if (call.op == RegOp::DeleteKey) order.push_back(call.key.path);
  EXPECT_EQ(order, (std::vector<std::wstring>{L"Software\\A\\B", L"Software\\A"})) << "a root is never deleted";
  EXPECT_FALSE(HasKey(L"HKEY_CURRENT_USER\\Software\\A"));
}

TEST_F(UninstallRemovalTest, NoRegistryProcessLeavesAllButTheProgramsOwnEntry) {
  const std::wstring entry = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App";
  AddKey(RegistryRoot::LocalMachine, entry);
  AddKey(RegistryRoot::LocalMachine, L"SOFTWARE\\Vendor");
  AddKey(RegistryRoot::CurrentUser, L"Software\\Vendor");
  mm.m.registry.SetValue({RegistryRoot::CurrentUser, L"Software\\Vendor"}, L"Old", TextValue(L"x"));
  // With this flag, the create, set-value, delete-value and vendor-key statements all leave the
  // registry as it was; only the Uninstall\App key in the last statement is removed.
  state.NoRegistryProcess = true;
  Registry({L"CREATEKEY:HKEY_CURRENT_USER\\Software\\Made",
            L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Vendor<VALUE>New<TO>x",
            L"DELETEVALUE:HKEY_CURRENT_USER\\Software\\Vendor<VALUE>Old",
            L"DELETEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor", L"DELETEKEY:HKEY_LOCAL_MACHINE\\" + entry});
  EXPECT_FALSE(HasKey(L"HKEY_LOCAL_MACHINE\\" + entry));
  EXPECT_TRUE(HasKey(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor"));
  EXPECT_FALSE(HasKey(L"HKEY_CURRENT_USER\\Software\\Made"));
  EXPECT_FALSE(Value(RegistryRoot::CurrentUser, L"Software\\Vendor", L"New"));
  EXPECT_TRUE(Value(RegistryRoot::CurrentUser, L"Software\\Vendor", L"Old"));
}

TEST_F(UninstallRemovalTest, EachKeyIsDeletedInItsStatementsViewAndTheEntryInTheInstalls) {
  Use64BitWindows();
  const std::wstring entry = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App";
  // Each key exists in both views, so each expectation shows which single view a statement
  // reached.
  for (RegistryView view : {RegistryView::Bits64, RegistryView::Bits32}) {
    AddKey(RegistryRoot::LocalMachine, L"SOFTWARE\\Wide", view);
    AddKey(RegistryRoot::LocalMachine, L"SOFTWARE\\Narrow", view);
    AddKey(RegistryRoot::LocalMachine, L"SOFTWARE\\Plain", view);
    AddKey(RegistryRoot::LocalMachine, entry, view);
  }
  state.Bits64Mode = 2;  // a 64-bit install with 32-bit registry statements
  // The entry statement says [32BIT], but the expectations show the 64-bit copy deleted and the
  // Wow6432Node copy kept, because Bits64Mode 2 makes the install's view 64-bit.
  Registry({L"DELETEKEY:[64BIT]HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide",
            L"DELETEKEY:[32BIT]HKEY_LOCAL_MACHINE\\SOFTWARE\\Narrow", L"DELETEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\Plain",
            L"DELETEKEY:[32BIT]HKEY_LOCAL_MACHINE\\" + entry});
  EXPECT_FALSE(HasKey(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide"));
  EXPECT_TRUE(HasKey(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Wide"));
  EXPECT_TRUE(HasKey(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Narrow")) << "a 32-bit statement leaves the 64-bit key";
  EXPECT_FALSE(HasKey(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Narrow"));
  EXPECT_TRUE(HasKey(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Plain")) << "without a view: 32-bit unless 64BITMODE is 1";
  EXPECT_FALSE(HasKey(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Plain"));
  EXPECT_FALSE(HasKey(L"HKEY_LOCAL_MACHINE\\" + entry)) << "the program's entry goes in the install's view";
  EXPECT_TRUE(HasKey(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App"));
}

TEST_F(UninstallRemovalTest, On32BitWindowsKeysAreReachedWithoutViewFlags) {
  // Without Use64BitWindows the machine is 32-bit. The [64BIT] key is still deleted, and every
  // recorded registry call, not only the deletion, carries the Default view.
  AddKey(RegistryRoot::LocalMachine, L"SOFTWARE\\Wide");
  Registry({L"DELETEKEY:[64BIT]HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide"});
  EXPECT_FALSE(HasKey(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide"));
  for (const auto& call : mm.m.registry.Calls()) EXPECT_EQ(call.key.view, RegistryView::Default);
}

TEST_F(UninstallRemovalTest, TheDesktopUsersStatementsAreSkippedWhenItsHiveCannotBeOpened) {
  // The key name contains HKEY_USERS, so the statement must be classed by the root at its start.
  AddKey(RegistryRoot::CurrentUser, L"Software\\HKEY_USERS_Tool");
  AddKey(RegistryRoot::LocalMachine, L"SOFTWARE\\Vendor");
  actingUser = &desktopUser;
  // With the hive unreachable, the HKEY_CURRENT_USER statement is skipped and logged once, while
  // the HKEY_LOCAL_MACHINE statement still runs.
  desktopUser.reachable = false;
  Registry({L"DELETEKEY:HKEY_CURRENT_USER\\Software\\HKEY_USERS_Tool", L"DELETEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor"});
  EXPECT_TRUE(HasKey(L"HKEY_CURRENT_USER\\Software\\HKEY_USERS_Tool")) << "never the hive of the account that runs";
  EXPECT_FALSE(HasKey(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor")) << "other roots need no user";
  // One attempt to reach the hive is counted, and no end follows a begin that failed; the
  // reachable run below ends once.
  EXPECT_EQ(desktopUser.begun, 1);
  EXPECT_EQ(desktopUser.ended, 0);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(L"Skipped"), std::wstring::npos);

  desktopUser.reachable = true;
  Registry({L"DELETEKEY:HKEY_CURRENT_USER\\Software\\HKEY_USERS_Tool"});
  EXPECT_FALSE(HasKey(L"HKEY_CURRENT_USER\\Software\\HKEY_USERS_Tool")) << "the root is the one at the start";
  EXPECT_EQ(desktopUser.ended, 1);
}

TEST_F(UninstallRemovalTest, AStatementOnClassesRootAsksForAShellRefresh) {
  // A HKEY_LOCAL_MACHINE statement leaves the flag unset. The HKEY_CLASSES_ROOT deletion sets it
  // even though .abc was never created.
  Registry({L"DELETEVALUE:HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor<VALUE>x"});
  EXPECT_FALSE(state.ShellRefreshNeeded);
  Registry({L"DELETEKEY:HKEY_CLASSES_ROOT\\.abc"});
  EXPECT_TRUE(state.ShellRefreshNeeded);
}

// ---- files ----

TEST_F(UninstallRemovalTest, SharedSystemDllsGoWithTheirLastUserAndProgramDllsAtOnce) {
  const std::wstring kept = L"C:\\Windows\\system32\\kept.dll", last = L"C:\\Windows\\system32\\last.ocx";
  const std::wstring own = L"C:\\Program Files\\App\\own.dll";
  for (const auto& path : {kept, last, own}) mm.m.files.AddFile(path, "MZ");
  mm.m.system.SetSelfRegistering(last);
  mm.m.system.SetSelfRegistering(own);
  // The counts are 3, 1 and 7. kept.dll drops to 2 and stays. last.ocx drops out and goes along
  // with its count value. own.dll lies in the program folder, so it goes at once and its count is
  // left untouched.
  SetSharedCount(kept, 3, RegistryView::Default);
  SetSharedCount(last, 1, RegistryView::Default);
  SetSharedCount(own, 7, RegistryView::Default);
  // own.dll is self-registering but marked <NOREG>, and kept.dll is not self-registering, so the
  // single DllUnregisterServer call comes from last.ocx.
  Files({kept, last, own + L" <NOREG>"});
  EXPECT_TRUE(Exists(kept));
  EXPECT_EQ(SharedCount(kept, RegistryView::Default), 2u);
  EXPECT_FALSE(Exists(last));
  EXPECT_FALSE(SharedCount(last, RegistryView::Default)) << "the count value is removed";
  EXPECT_FALSE(Exists(own));
  EXPECT_EQ(SharedCount(own, RegistryView::Default), 7u) << "a DLL of the program folder has no count to look at";
  ASSERT_EQ(mm.m.system.ComponentCalls().size(), 1u) << "<NOREG> is not unregistered";
  EXPECT_EQ(mm.m.system.ComponentCalls()[0].entry, "DllUnregisterServer");
}

// Only a counter that existed and reached 0 lets a shared file go: without
// one, programs that never counted may still use it. The process closing asks
// the same question before the removal and must get the same answer.
TEST_F(UninstallRemovalTest, ASharedDllWithoutACounterStays) {
  // There is one case per starting counter; removed is what both WillRemoveFileEntry and the
  // removal itself must report.
  struct Case {
    const char* name;
    std::optional<uint32_t> count;
    bool removed;
  };
  // The cases share the fixture, so each loop puts the file back and clears the log, which keeps
  // the note check to its own case.
  for (const Case& c : {Case{"no counter", std::nullopt, false}, Case{"last user", 1u, true},
                        Case{"a counter of 0", 0u, true}, Case{"another user", 2u, false}}) {
    SCOPED_TRACE(c.name);
    const std::wstring dll = L"C:\\Windows\\system32\\shared.dll";
    mm.m.files.AddFile(dll, "MZ");
    if (c.count) SetSharedCount(dll, *c.count, RegistryView::Default);
    log.clear();
    const std::vector<UninstallFileEntry> entries = ReadUninstallFileEntries({dll + L" <NOREG>"});
    // The prediction is asked before the removal runs, on the same parsed entry, and must match
    // what the removal then does.
    EXPECT_EQ(WillRemoveFileEntry(state, machine, services, components, entries[0]), c.removed);
    Files({dll + L" <NOREG>"});
    EXPECT_EQ(Exists(dll), !c.removed);
    const std::wstring note = L" - The shared file " + dll + L" has no shared DLL count; it stays in place";
    EXPECT_EQ(std::find(log.begin(), log.end(), note) != log.end(), !c.count.has_value());
    // The count left is one less when it started above 1, so 2 becomes 1. It is absent when there
    // was no counter, and also when a count of 1 or 0 let the file go and the value was removed.
    const std::optional<uint32_t> left = c.count && *c.count > 1 ? std::optional<uint32_t>(*c.count - 1) : std::nullopt;
    EXPECT_EQ(SharedCount(dll, RegistryView::Default), left);
  }
}

TEST_F(UninstallRemovalTest, A32BitSystemDllOf64BitWindowsCountsUnderThe32BitSystemFolder) {
  Use64BitWindows();
  const std::wstring wide = L"C:\\Windows\\system32\\wide.dll";
  mm.m.files.AddFile(wide, "MZ64");
  mm.m.files.AddFile(L"C:\\Windows\\SysWOW64\\narrow.dll", "MZ32");
  SetSharedCount(wide, 1, RegistryView::Bits64);
  SetSharedCount(L"C:\\Windows\\SysWOW64\\narrow.dll", 2, RegistryView::Bits32);
  // wide.dll is marked <64BIT> and counted in the 64-bit view under system32. narrow.dll is named
  // in system32 with <32BIT>, but its count is read at its SysWOW64 path in the 32-bit view, where
  // 2 drops to 1 and the file stays.
  Files({wide + L" <64BIT> <NOREG>", L"C:\\Windows\\system32\\narrow.dll <32BIT>"});
  EXPECT_FALSE(Exists(wide)) << "redirection is off for a 64-bit file of a 32-bit install";
  EXPECT_FALSE(SharedCount(wide, RegistryView::Bits64));
  EXPECT_EQ(SharedCount(L"C:\\Windows\\SysWOW64\\narrow.dll", RegistryView::Bits32), 1u);
  EXPECT_FALSE(redirection.IsDisabled()) << "the redirection is put back after the entry";
}

TEST_F(UninstallRemovalTest, ARedirected32BitSystemFileInUseIsDeletedAtRestartWhereItReallyIs) {
  Use64BitWindows();
  mm.m.files.AddFile(L"C:\\Windows\\SysWOW64\\busy.dll", "MZ32");
  mm.m.files.HoldOpen(L"C:\\Windows\\SysWOW64\\busy.dll");
  SetSharedCount(L"C:\\Windows\\SysWOW64\\busy.dll", 1, RegistryView::Bits32);
  // The entry names system32 without a marker, yet it reaches the SysWOW64 file, whose count of 1
  // lets it go. Being in use, the file is scheduled at its SysWOW64 path.
  Files({L"C:\\Windows\\system32\\busy.dll <NOREG>"});
  ASSERT_EQ(mm.m.files.PendingRenames().size(), 1u);
  EXPECT_EQ(mm.m.files.PendingRenames()[0].source, L"C:\\Windows\\SysWOW64\\busy.dll");
  EXPECT_EQ(state.RestartState, 1);
  // Restart carries out the pending rename, so the file is gone only after it.
  mm.m.files.Restart();
  EXPECT_FALSE(Exists(L"C:\\Windows\\SysWOW64\\busy.dll"));
}

TEST_F(UninstallRemovalTest, WildcardsNeverReachTheWindowsFolderOrProgramFiles) {
  mm.m.files.AddFile(L"C:\\Windows\\win.ini", "x");
  mm.m.files.AddFile(L"C:\\Windows\\system32\\a.dll", "x");
  mm.m.files.AddFile(L"C:\\Program Files\\other.txt", "x");
  mm.m.files.AddFile(L"C:\\Users\\user\\Documents\\letter.txt", "x");
  mm.m.files.AddFile(L"C:\\Program Files\\App\\a.txt", "x");
  // Only the last line gets past the guard. Wildcards directly in the Windows folder, system32 and
  // Program Files, and the Documents folder line, remove nothing.
  Files({L"C:\\Windows\\*.ini", L"C:\\Windows\\system32\\*.dll", L"C:\\Program Files\\*.*",
         L"C:\\Users\\user\\Documents\\", L"C:\\Program Files\\App\\*.txt"});
  EXPECT_TRUE(Exists(L"C:\\Windows\\win.ini"));
  EXPECT_TRUE(Exists(L"C:\\Windows\\system32\\a.dll"));
  EXPECT_TRUE(Exists(L"C:\\Program Files\\other.txt"));
  EXPECT_TRUE(Exists(L"C:\\Users\\user\\Documents\\letter.txt"));
  EXPECT_FALSE(Exists(L"C:\\Program Files\\App\\a.txt"));
}

TEST_F(UninstallRemovalTest, AFileInUseWaitsForTheRestartAndANonEmptyFolderDoesNot) {
  const std::wstring held = L"C:\\Program Files\\App\\held.dat";
  mm.m.files.AddFile(held, "x");
  mm.m.files.AddFile(L"C:\\Program Files\\App\\data\\user.db", "x");
  mm.m.files.AddFolder(L"C:\\Program Files\\App\\locked");
  // RemoveFolder fails with the injected error 32 for locked, while data fails only because it is
  // not empty.
  mm.m.files.InjectError(platform::FsOp::RemoveFolder, L"locked", 32);
  mm.m.files.HoldOpen(held);
  // Lines after --SETUPCREATEDFOLDERSFLAG-- are folders. held.dat comes before the flag and is a
  // file in use, so it gets a RestartList entry and one pending rename. locked goes to
  // LockedFolders without a rename, and data keeps its user.db.
  Files({held, L"--SETUPCREATEDFOLDERSFLAG--", L"C:\\Program Files\\App\\data", L"C:\\Program Files\\App\\locked"});
  EXPECT_EQ(state.RestartState, 1);
  EXPECT_EQ(state.RestartList, std::vector<std::wstring>{held});
  EXPECT_EQ(state.LockedFolders, std::vector<std::wstring>{L"C:\\Program Files\\App\\locked"});
  ASSERT_EQ(mm.m.files.PendingRenames().size(), 1u) << "a folder that is only not empty is not scheduled";
  EXPECT_TRUE(Exists(L"C:\\Program Files\\App\\data\\user.db"));
  mm.m.files.Restart();
  EXPECT_FALSE(Exists(held));
}

// A wildcard takes what Setup's wildcard item installed: names that end with
// its extension, not the user's "notes.txt.bak" beside them.
TEST_F(UninstallRemovalTest, AWildcardTakesOnlyNamesThatEndWithItsExtension) {
  for (const wchar_t* name : {L"a.txt", L"B.TXT", L"notes.txt.bak", L"list.txtx"})
    mm.m.files.AddFile(std::wstring(L"C:\\Program Files\\App\\") + name, "x");
  Files({L"C:\\Program Files\\App\\*.txt"});
  // a.txt and B.TXT match *.txt regardless of case and are removed; notes.txt.bak and list.txtx do
  // not end with .txt and remain.
  EXPECT_EQ(mm.m.files.Children(L"C:\\Program Files\\App"), (std::vector<std::wstring>{L"list.txtx", L"notes.txt.bak"}));
}

// A folder of the program that became a junction (or a program folder that
// is one) loses the link at most, never what it leads to.
TEST_F(UninstallRemovalTest, NothingIsRemovedThroughALink) {
  const std::wstring letter = L"C:\\Users\\user\\Documents\\letter.doc";
  mm.m.files.AddFile(letter, "user data");
  // data is a junction into Documents, so the file line, the wildcard and the created-folder line
  // all point through the link; only the junction itself is removed.
  mm.m.files.AddJunction(L"C:\\Program Files\\App\\data", L"C:\\Users\\user\\Documents");
  Files({L"C:\\Program Files\\App\\data\\letter.doc", L"C:\\Program Files\\App\\data\\*.*",
         L"--SETUPCREATEDFOLDERSFLAG--", L"C:\\Program Files\\App\\data"});
  EXPECT_TRUE(Exists(letter));
  EXPECT_FALSE(Exists(L"C:\\Program Files\\App\\data"));

  // Here the program folder itself becomes a junction into Documents, and neither the file line
  // nor the wildcard reaches through it.
  mm.m.files.RemoveFolder(L"C:\\Program Files\\App");
  mm.m.files.AddJunction(L"C:\\Program Files\\App", L"C:\\Users\\user\\Documents");
  Files({L"C:\\Program Files\\App\\letter.doc", L"C:\\Program Files\\App\\*.*"});
  EXPECT_TRUE(Exists(letter));
}

TEST_F(UninstallRemovalTest, LoadedFontsAreRemovedBeforeTheirFiles) {
  const std::wstring font = L"C:\\Windows\\Fonts\\sans.ttf", spare = L"C:\\Windows\\Fonts\\spare.fon";
  mm.m.files.AddFile(font, "font");
  mm.m.files.AddFile(spare, "font");
  // Only sans.ttf is loaded, so the run must unload it before deleting it, while spare.fon is
  // deleted directly.
  mm.m.shell.SetFontFile(font, L"Sans", 1);
  mm.m.shell.AddFontFile(font);
  Files({font, spare});
  EXPECT_FALSE(mm.m.shell.FontLoaded(font));
  EXPECT_FALSE(Exists(font));
  EXPECT_FALSE(Exists(spare)) << "a font that is not loaded is just deleted";
}

TEST_F(UninstallRemovalTest, TheVirtualStoreMirrorLosesTheSameEntries) {
  const std::wstring mirror = L"C:\\Users\\user\\AppData\\Local\\VirtualStore\\Program Files\\App";
  // With a mirror folder set in the state, the same relative entry is removed there too. Other
  // mirror files stay, and MirrorEntryDeleted records the removal.
  state.VirtualStoreFolder = mirror;
  mm.m.files.AddFile(L"C:\\Program Files\\App\\app.ini", "x");
  mm.m.files.AddFile(mirror + L"\\app.ini", "x");
  mm.m.files.AddFile(mirror + L"\\other.ini", "x");
  Files({L"C:\\Program Files\\App\\app.ini"});
  EXPECT_FALSE(Exists(L"C:\\Program Files\\App\\app.ini"));
  EXPECT_FALSE(Exists(mirror + L"\\app.ini"));
  EXPECT_TRUE(Exists(mirror + L"\\other.ini"));
  EXPECT_TRUE(state.MirrorEntryDeleted);
}

TEST_F(UninstallRemovalTest, CreatedFoldersOutsideTheProgramFolderJoinTheFolderList) {
  mm.m.files.AddFile(L"C:\\Program Files\\App\\tovakun.dat", "x");
  mm.m.files.AddFile(L"C:\\Program Files\\App\\tovakprocren2.dat", "x");
  mm.m.files.AddFile(L"C:\\Program Files\\App\\TovakExtraProc.exe", "x");
  mm.m.files.AddFile(L"C:\\Data\\App\\Logs\\today.log", "x");
  mm.m.files.AddFolder(L"C:\\Program Files\\App\\empty");
  // The definition file tovakun.dat goes together with tovakprocren2.dat and TovakExtraProc.exe in
  // its folder. Created folders inside the program folder go now. Those outside it are listed in
  // reverse line order, C:\Data\Other first and C:\Data\App last, whether they exist or not. The
  // Documents line is dropped.
  Files({L"--SETUPCREATEDFOLDERSFLAG--", L"C:\\Program Files\\App\\empty", L"C:\\Data\\App", L"C:\\Data\\App\\Logs",
         L"C:\\Data\\App\\Logs\\Old", L"C:\\Users\\user\\Documents", L"C:\\Data\\Other"},
        L"C:\\Program Files\\App\\tovakun.dat");
  EXPECT_FALSE(Exists(L"C:\\Program Files\\App\\empty"));
  EXPECT_EQ(state.FolderList, (std::vector<std::wstring>{L"C:\\Data\\Other", L"C:\\Data\\App\\Logs\\Old",
                                                         L"C:\\Data\\App\\Logs", L"C:\\Data\\App"}));
  EXPECT_TRUE(Exists(L"C:\\Users\\user\\Documents")) << "a profile folder named as created stays and is not listed";
  EXPECT_FALSE(Exists(L"C:\\Program Files\\App\\tovakun.dat"));
  EXPECT_FALSE(Exists(L"C:\\Program Files\\App\\tovakprocren2.dat"));
  EXPECT_FALSE(Exists(L"C:\\Program Files\\App\\TovakExtraProc.exe"));
  // Nothing was in use, so no restart is asked for.
  EXPECT_EQ(state.RestartState, 0);
}

}  // namespace
}  // namespace tovak
