/*
 * Tests ComponentRegistration against an in-memory machine: shared-DLL reference counters in the
 * registry, component registration through the DLL's own entry or the system's tool, and font
 * installation with its registry value and uninstall lines. Each test gets a fresh fixture whose
 * run log writes into `log`, so warnings can be checked line by line. The system folder is both
 * set in the state and created, because the registration tool is looked up there.
 */
#include "engine/component_registration.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/uninstall_items.h"
#include "support/memory_startup.h"

namespace tovak {
namespace {

using platform::MachineBitness;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;
using platform::RegOp;

class ComponentRegistrationTest : public ::testing::Test {
 protected:
  ComponentRegistrationTest() {
    // The constructor body runs after every member is built, so `lines` already exists when its
    // address is taken.
    mm.runLog.target = &lines;
    state.SystemFolder = L"C:\\Windows\\system32";
    mm.m.files.AddFolder(L"C:\\Windows\\system32");
  }
  // Detect runs after SetBitness so the detected OS reflects the new bitness.
  void Bitness(MachineBitness bitness) {
    mm.m.system.SetBitness(bitness);
    mm.os.Detect();
  }
  // The counter as a view sees it; none when there is no value.
  std::optional<uint32_t> Counter(const std::wstring& path, RegistryView view) {
    // Queries LocalMachine under kSharedDllsKey in the given view, with the file's full path as
    // the value name.
    RegistryValue value;
    uint32_t count = 0;
    // Any result other than kOk counts as no counter.
    if (mm.m.registry.QueryValue({RegistryRoot::LocalMachine, kSharedDllsKey, view}, path, value) != platform::kOk)
      return std::nullopt;
    // A value that exists but is not a DWORD fails the test, yet its count is still returned.
    EXPECT_TRUE(ReadRegistryDword(value, count));
    return count;
  }
  // Same pattern as Counter, for the font's text value under kFontsKey.
  std::optional<std::wstring> FontValue(const std::wstring& name, RegistryView view) {
    RegistryValue value;
    std::wstring text;
    if (mm.m.registry.QueryValue({RegistryRoot::LocalMachine, kFontsKey, view}, name, value) != platform::kOk)
      return std::nullopt;
    EXPECT_TRUE(ReadRegistryText(value, text));
    return text;
  }

  MemoryStartupMachine mm;
  InstallerState state;
  std::vector<std::wstring> log;
  LinesRunLog lines{log};
  ComponentRegistration components{state, mm.machine, mm.services};
};

constexpr wchar_t kDll[] = L"C:\\Shared\\x.dll";

// Starting at two when the file was found in place and at one otherwise: kDll gives 2 then 3, and
// new.dll gives 1 then 2. A change of 7 is rejected as kSharedCountFailed and leaves the counter
// at 3.
TEST_F(ComponentRegistrationTest, IncrementsStartAtOneForNewFilesAndTwoForFilesFoundInPlace) {
  EXPECT_EQ(components.UpdateSharedDllCount(kDll, false, 0, true), kSharedCountWritten);
  EXPECT_EQ(Counter(kDll, RegistryView::Default), 2u);
  EXPECT_EQ(components.UpdateSharedDllCount(kDll, false, 0, true), kSharedCountWritten);
  EXPECT_EQ(Counter(kDll, RegistryView::Default), 3u) << "a counter that exists grows by one";
  EXPECT_EQ(components.UpdateSharedDllCount(L"C:\\Shared\\new.dll", false, 0, false), kSharedCountWritten);
  EXPECT_EQ(components.UpdateSharedDllCount(L"C:\\Shared\\new.dll", false, 0, false), kSharedCountWritten);
  EXPECT_EQ(Counter(L"C:\\Shared\\new.dll", RegistryView::Default), 2u);
  EXPECT_EQ(components.UpdateSharedDllCount(kDll, false, 7, false), kSharedCountFailed);
  EXPECT_EQ(Counter(kDll, RegistryView::Default), 3u);
}

// Two increments give 2. The first decrement writes 1; the second reports kSharedCountNoUser and
// deletes the value instead of writing 0.
TEST_F(ComponentRegistrationTest, DecrementsRemoveTheLastUserAndNeverTouchAMissingCounter) {
  components.UpdateSharedDllCount(kDll, false, 0, false);
  components.UpdateSharedDllCount(kDll, false, 0, false);
  EXPECT_EQ(components.UpdateSharedDllCount(kDll, false, -1, false), kSharedCountWritten);
  EXPECT_EQ(Counter(kDll, RegistryView::Default), 1u);
  EXPECT_EQ(components.UpdateSharedDllCount(kDll, false, -1, false), kSharedCountNoUser);
  EXPECT_EQ(Counter(kDll, RegistryView::Default), std::nullopt);
  // With the counter gone nobody can tell who else uses the file: it must stay.
  mm.m.registry.ClearCalls();
  EXPECT_EQ(components.UpdateSharedDllCount(kDll, false, -1, false), kSharedCountMissing);
  EXPECT_EQ(components.SharedDllCount(kDll, false), std::nullopt);
  // Only queries were made, so a missing counter is never recreated or deleted.
  for (const platform::RegCall& call : mm.m.registry.Calls()) EXPECT_EQ(call.op, RegOp::QueryValue);
}

TEST_F(ComponentRegistrationTest, CountersThatCannotBeWrittenOrRemovedFail) {
  // Error 5 on SetValue makes the first increment fail.
  mm.m.registry.InjectError(RegOp::SetValue, L"x.dll", 5);
  EXPECT_EQ(components.UpdateSharedDllCount(kDll, false, 0, false), kSharedCountFailed);
  components.UpdateSharedDllCount(kDll, false, 0, false);
  // The decrement below has to delete the value, and a failed deletion reports kSharedCountFailed
  // rather than kSharedCountNoUser.
  mm.m.registry.InjectError(RegOp::DeleteValue, L"x.dll", 5);
  // The file then stays: a counter left behind would claim a user that is gone.
  EXPECT_EQ(components.UpdateSharedDllCount(kDll, false, -1, false), kSharedCountFailed);
}

// With a 32-bit process on 64-bit Windows, the second argument chooses the view: true writes only
// to the 64-bit view and false only to the 32-bit view.
TEST_F(ComponentRegistrationTest, CountersLiveInTheViewOfTheFilesBitness) {
  Bitness(MachineBitness::Windows64Process32);
  components.UpdateSharedDllCount(L"C:\\Windows\\system32\\a64.dll", true, 0, false);
  components.UpdateSharedDllCount(L"C:\\Windows\\SysWOW64\\a32.dll", false, 0, false);
  EXPECT_EQ(Counter(L"C:\\Windows\\system32\\a64.dll", RegistryView::Bits64), 1u);
  EXPECT_EQ(Counter(L"C:\\Windows\\system32\\a64.dll", RegistryView::Bits32), std::nullopt);
  EXPECT_EQ(Counter(L"C:\\Windows\\SysWOW64\\a32.dll", RegistryView::Bits32), 1u);
  EXPECT_EQ(Counter(L"C:\\Windows\\SysWOW64\\a32.dll", RegistryView::Bits64), std::nullopt);
  // In the memory registry, the 32-bit view's counters appear under Wow6432Node.
  EXPECT_TRUE(mm.m.registry.HasKey(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs"));
}

// Inside the process only the entry's HRESULT decides: any success code
// registers, any failure code does not.
TEST_F(ComponentRegistrationTest, AnEntryRegistersOnlyWhenItReportsSuccess) {
  struct Case {
    int32_t result;
    bool registered;
  };
  // Only the sign of the HRESULT decides: 0, 1 and the largest positive value register, and every
  // negative value does not.
  const Case cases[] = {{0, true}, {1, true}, {0x7FFFFFFF, true},
                        {static_cast<int32_t>(0x80004005u), false},   // E_FAIL
                        {static_cast<int32_t>(0x80040201u), false},   // SELFREG_E_CLASS
                        {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    // Each case re-adds the file and sets its entry result, so cases do not depend on one another.
    mm.m.files.AddFile(kDll, "component");
    mm.m.system.SetSelfRegistering(kDll, c.result);
    // Unregister follows the same result as Register.
    EXPECT_EQ(components.Register(kDll, false), c.registered);
    EXPECT_EQ(components.Unregister(kDll, false), c.registered);
  }
}

// With false, Register calls the DLL's entry inside the process. A DLL without entries and a
// missing file both return false without any recorded entry call, so exactly two calls remain.
TEST_F(ComponentRegistrationTest, RegistersInsideTheProcessOrThroughTheSystemsTool) {
  mm.m.files.AddFile(kDll, "component");
  mm.m.files.AddFile(L"C:\\Shared\\plain.dll", "no entries");
  mm.m.system.SetSelfRegistering(kDll);
  EXPECT_TRUE(components.Register(kDll, false));
  EXPECT_TRUE(components.Unregister(kDll, false));
  EXPECT_FALSE(components.Register(L"C:\\Shared\\plain.dll", false));
  EXPECT_FALSE(components.Register(L"C:\\Shared\\missing.dll", false));
  ASSERT_EQ(mm.m.system.ComponentCalls().size(), 2u);
  EXPECT_EQ(mm.m.system.ComponentCalls()[0].entry, "DllRegisterServer");
  EXPECT_EQ(mm.m.system.ComponentCalls()[1].entry, "DllUnregisterServer");

  // With true, regsvr32.exe in the system folder is used; while it is absent nothing is started.
  EXPECT_FALSE(components.Register(kDll, true)) << "no registration tool in the system folder";
  const std::wstring tool = L"C:\\Windows\\system32\\regsvr32.exe";
  mm.m.files.AddFile(tool, "tool");
  EXPECT_TRUE(components.Register(kDll, true));
  EXPECT_TRUE(components.Unregister(kDll, true));
  // The third field is the exit code: an exit code of 3 makes Register return false.
  mm.m.programStart.SetProgram(tool, {platform::kExeTypeWindowsGui, 0, 3});
  EXPECT_FALSE(components.Register(kDll, true));
  const auto& started = mm.m.programStart.Starts();
  // Three starts: register, unregister and the failing register. The attempt made before the tool
  // existed started nothing.
  ASSERT_EQ(started.size(), 3u);
  EXPECT_EQ(started[0].file, tool);
  // Tool and DLL paths are quoted; /s runs it silently, and /u is added for unregistering.
  EXPECT_EQ(started[0].arguments, L"\"" + tool + L"\" /s \"C:\\Shared\\x.dll\"");
  EXPECT_EQ(started[1].arguments, L"\"" + tool + L"\" /u /s \"C:\\Shared\\x.dll\"");
  EXPECT_EQ(started[0].show, kShowHidden);
  // The first start was waited for.
  EXPECT_TRUE(mm.m.programStart.WaitedFor(0));
}

// Undo line for a font value on 32-bit Windows; the font's value name is appended to it.
constexpr wchar_t kFontUndo[] =
    L"DELETEVALUE:HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\Fonts<VALUE>";
// The same key path without the operation, used to build the undo lines that carry a [64BIT] or
// [32BIT] view tag.
constexpr wchar_t kFontsValue[] = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\WINDOWS NT\\CURRENTVERSION\\Fonts<VALUE>";

// Each kind of Windows needs its own MemoryStartupMachine and state, because the fixture's machine
// has a single bitness.
TEST_F(ComponentRegistrationTest, FontsGetTheirValueAndUndoLinesOnEachKindOfWindows) {
  const std::wstring ttf = L"C:\\Windows\\Fonts\\sample.ttf";
  for (bool windows64 : {false, true}) {
    SCOPED_TRACE(windows64);
    MemoryStartupMachine fresh;
    fresh.m.system.SetBitness(windows64 ? MachineBitness::Windows64Process32 : MachineBitness::Windows32);
    fresh.os.Detect();
    fresh.m.files.AddFile(ttf, "font");
    // InstallFont returns the number set here: 1 in this test and 2 in the next.
    fresh.m.shell.SetFontFile(ttf, L"Sample Sans", 1);
    InstallerState s;
    ComponentRegistration c{s, fresh.machine, fresh.services};
    EXPECT_EQ(c.InstallFont(ttf, L"sample.ttf"), 1);
    EXPECT_TRUE(fresh.m.shell.FontLoaded(ttf));
    // A .ttf face name gets " (TrueType)" appended as its value name.
    const std::wstring name = L"Sample Sans (TrueType)";
    RegistryValue value;
    // On each kind of Windows, both views read back the file name as the value.
    for (RegistryView view : {RegistryView::Bits64, RegistryView::Bits32}) {
      EXPECT_EQ(fresh.m.registry.QueryValue({RegistryRoot::LocalMachine, kFontsKey, view}, name, value), 0u);
      EXPECT_EQ(value, TextValue(L"sample.ttf"));
    }
    // 64-bit Windows gets one undo line per view; 32-bit Windows gets a single untagged line.
    if (windows64)
      EXPECT_EQ(s.UninstallRegistryStatements,
                (std::vector<std::wstring>{L"DELETEVALUE:[64BIT]" + std::wstring(kFontsValue) + name,
                                           L"DELETEVALUE:[32BIT]" + std::wstring(kFontsValue) + name}));
    else
      EXPECT_EQ(s.UninstallRegistryStatements, std::vector<std::wstring>{kFontUndo + name});
    // The uninstaller reads each line in the view it was written for.
    std::vector<int> views;
    // View comes out as 64, 32, or 0 for an untagged line.
    for (const RegistryStatement& undo : ReadUninstallRegistry(s.UninstallRegistryStatements).deletedValues)
      views.push_back(undo.View);
    EXPECT_EQ(views, windows64 ? (std::vector<int>{64, 32}) : std::vector<int>{0});
    // A second install reports kFontAlreadyInstalled and adds no undo line.
    EXPECT_EQ(c.InstallFont(ttf, L"sample.ttf"), kFontAlreadyInstalled);
    EXPECT_EQ(s.UninstallRegistryStatements.size(), windows64 ? 2u : 1u);
  }
}

TEST_F(ComponentRegistrationTest, FontNamesWithoutTheSystemsDescriptionAndUnwritableValues) {
  // The extension is compared without regard to case. A name that already ends in "(truetype)" in
  // any case is kept as is, and .otf gets no suffix.
  EXPECT_EQ(FontValueName(L"Sample Sans", L"sample.TTF"), L"Sample Sans (TrueType)");
  EXPECT_EQ(FontValueName(L"Sample Sans (truetype)", L"sample.ttf"), L"Sample Sans (truetype)");
  EXPECT_EQ(FontValueName(L"Sample Sans", L"sample.otf"), L"Sample Sans");
  // Where the system gives no description (as under Wine), the file name up to its first full stop.
  const std::wstring otf = L"C:\\Windows\\Fonts\\my.font.otf";
  mm.m.files.AddFile(otf, "font");
  mm.m.shell.SetFontFile(otf, L"unused", 2);
  // With no font info from the system, "my.font.otf" gives the value name "my".
  mm.m.shell.SetFontInfoAvailable(false);
  EXPECT_EQ(components.InstallFont(otf, L"my.font.otf"), 2);
  EXPECT_EQ(FontValue(L"my", RegistryView::Default), L"my.font.otf");
  EXPECT_EQ(state.UninstallRegistryStatements, std::vector<std::wstring>{kFontUndo + std::wstring(L"my")});
  // A value that cannot be written leaves the font loaded only until the restart.
  mm.m.registry.InjectError(RegOp::SetValue, L"other", 5);
  mm.m.files.AddFile(L"C:\\Windows\\Fonts\\other.ttf", "font");
  mm.m.shell.SetFontFile(L"C:\\Windows\\Fonts\\other.ttf", L"Other", 1);
  EXPECT_EQ(components.InstallFont(L"C:\\Windows\\Fonts\\other.ttf", L"other.ttf"), 0);
  EXPECT_EQ(state.UninstallRegistryStatements.size(), 1u);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].find(L" - WARNING: Font could not be added to the HKEY_LOCAL_MACHINE"), 0u);
}

}  // namespace
}  // namespace tovak
