// The process snapshot, ending a process, named mutexes and the Restart
// Manager against the Windows that Wine provides. Wine's Restart Manager
// answers every call with success but names no program that holds a file; the
// snapshot is what finds them here.
#include "platform/win32/win32_processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/text_case.h"
#include "support/held_file.h"
#include "support/scratch.h"

namespace tovak::testing {
namespace {

using platform::ProcessEntry;

const ProcessEntry* Find(const std::vector<ProcessEntry>& entries, uint32_t id) {
  auto it = std::find_if(entries.begin(), entries.end(), [id](const ProcessEntry& e) { return e.id == id; });
  return it == entries.end() ? nullptr : &*it;
}

TEST(Win32ProcessesTest, TheSnapshotGivesFullPathsAndAProcessCanBeEnded) {
  std::unique_ptr<TestMachine> machine = MakeTestMachine(MachineKind::Real);
  const std::wstring held = machine->root() + L"\\held.dat";
  machine->Put(held, "data");
  HeldByOtherProcess holder(held);
  ASSERT_TRUE(holder.Holding()) << "tovak_hold_file did not start";
  platform::Win32Processes processes;

  // Wine may list a process that has just started before its image path can
  // be read; it turns up within a moment.
  std::vector<ProcessEntry> full, names;
  for (int tries = 0; tries < 20; ++tries) {
    ASSERT_TRUE(processes.Snapshot(true, full));
    if (Find(full, holder.ProcessId())) break;
    Sleep(100);
  }
  ASSERT_TRUE(processes.Snapshot(false, names));
  const ProcessEntry* self = Find(full, GetCurrentProcessId());
  ASSERT_NE(self, nullptr);
  EXPECT_TRUE(EqualsNoCase(self->image, ThisProgram())) << self->image;
  const ProcessEntry* holderEntry = Find(full, holder.ProcessId());
  ASSERT_NE(holderEntry, nullptr);
  EXPECT_TRUE(EqualsNoCase(holderEntry->image, NextToThisProgram(L"tovak_hold_file.exe"))) << holderEntry->image;
  ASSERT_NE(Find(names, holder.ProcessId()), nullptr);
  EXPECT_TRUE(EqualsNoCase(Find(names, holder.ProcessId())->image, L"tovak_hold_file.exe"));

  EXPECT_EQ(processes.Terminate(holder.ProcessId()), platform::kOk);
  holder.Release();
  EXPECT_TRUE(DeleteFileW(held.c_str())) << "the ended process let go of the file";
  EXPECT_NE(processes.Terminate(0xFFFFFFF0u), platform::kOk);
}

TEST(Win32ProcessesTest, ARestartManagerSessionRunsItsCourse) {
  std::unique_ptr<TestMachine> machine = MakeTestMachine(MachineKind::Real);
  const std::wstring file = machine->root() + L"\\registered.dat";
  machine->Put(file, "data");
  platform::Win32Processes processes;
  uint32_t session = platform::Processes::kNoSession;
  std::wstring key;
  ASSERT_EQ(processes.RmStartSession(session, key), platform::kOk);
  EXPECT_NE(session, platform::Processes::kNoSession);
  EXPECT_EQ(processes.RmRegisterFiles(session, {file}), platform::kOk);
  EXPECT_EQ(processes.RmGetList(session).result, platform::kOk);
  EXPECT_EQ(processes.RmEndSession(session), platform::kOk);
}

TEST(Win32ProcessesTest, AMutexTellsWhetherItExistedAndWaitsForItsOwner) {
  platform::Win32Processes processes;
  const std::wstring name = L"Local\\TovakTest-mutex-" + std::to_wstring(GetCurrentProcessId());
  bool existed = true;
  platform::Processes::MutexHandle first = processes.CreateOwnedMutex(name, existed);
  ASSERT_NE(first, 0u);
  EXPECT_FALSE(existed);

  // Another thread stands for the second uninstall: it finds the mutex taken
  // and cannot have it while the first one holds it.
  std::atomic<int> phase{0};
  bool secondExisted = false, gotWhileHeld = true, gotAfterRelease = false;
  std::thread second([&] {
    platform::Win32Processes other;
    platform::Processes::MutexHandle handle = other.CreateOwnedMutex(name, secondExisted);
    gotWhileHeld = other.WaitForMutex(handle, 100);
    phase = 1;
    while (phase != 2) Sleep(5);
    gotAfterRelease = other.WaitForMutex(handle, 5000);
    other.CloseMutex(handle);
  });
  while (phase != 1) Sleep(5);
  processes.CloseMutex(first);  // released and closed: the waiter gets it
  phase = 2;
  second.join();
  EXPECT_TRUE(secondExisted);
  EXPECT_FALSE(gotWhileHeld);
  EXPECT_TRUE(gotAfterRelease);

  // All handles closed: the name is free again.
  platform::Processes::MutexHandle again = processes.CreateOwnedMutex(name, existed);
  EXPECT_FALSE(existed);
  processes.CloseMutex(again);
}

}  // namespace
}  // namespace tovak::testing
