// The Restart Manager's side of process closing: files go to it in batches,
// a refused batch ends the session, and the reboot reasons read in bit order.
#include "services/process_closing.h"

#include <gtest/gtest.h>

#include "platform/memory/memory_machine.h"

namespace tovak {
namespace {

// Pairs an in-memory machine with a ProcessClosing built on it; m is declared first so it is
// constructed before closing reads m.machine.
struct Closing {
  platform::MemoryMachine m;
  ProcessClosing closing{m.machine, nullptr};
};

// Builds count distinct paths under C:\App, so Files(3) gives f0.dat, f1.dat and f2.dat.
std::vector<std::wstring> Files(int count) {
  std::vector<std::wstring> files;
  for (int i = 0; i < count; ++i) files.push_back(L"C:\\App\\f" + std::to_wstring(i) + L".dat");
  return files;
}

TEST(ProcessClosingTest, FilesAreRegisteredAThousandAtATime) {
  Closing c;
  ASSERT_TRUE(c.closing.StartSession());
  EXPECT_TRUE(c.closing.RegisterFiles(Files(2500)));
  // 2500 files go out as two full batches of 1000 and a remainder of 500, with none dropped.
  EXPECT_EQ(c.m.processes.RegistrationBatches(), (std::vector<size_t>{1000, 1000, 500}));
  EXPECT_EQ(c.m.processes.RegisteredFiles().size(), 2500u);
}

TEST(ProcessClosingTest, ARefusedRegistrationOrAMissingRestartManagerLeavesNoSession) {
  Closing refused;
  refused.m.processes.FailRegistration(87);
  ASSERT_TRUE(refused.closing.StartSession());
  EXPECT_FALSE(refused.closing.RegisterFiles(Files(3)));
  // The refused registration also closed the session StartSession had opened, so later calls find
  // none.
  EXPECT_EQ(refused.m.processes.SessionsOpen(), 0);
  EXPECT_EQ(refused.closing.GetAffected(), AffectedResult::NoneOrFailed);
  EXPECT_EQ(refused.closing.Shutdown(true), ShutdownResult::Failed);
  // Without a session, Shutdown reports Failed and never asks the machine to shut anything down.
  EXPECT_TRUE(refused.m.processes.Shutdowns().empty());

  Closing missing;
  // With the Restart Manager removed no session can start, and registering files without a session
  // fails too.
  missing.m.processes.RemoveRestartManager(127);
  EXPECT_FALSE(missing.closing.StartSession());
  EXPECT_FALSE(missing.closing.RegisterFiles(Files(3)));
}

TEST(ProcessClosingTest, NoActionPossibleIsToldApart) {
  Closing c;
  c.m.processes.Start(L"C:\\App\\a.exe", 7);
  platform::AffectedApplication app;
  app.processId = 7;
  c.m.processes.ScriptAffected({234, {app}, 0});
  // The scripted shutdown result 350 must come back as NoAction, not as Failed.
  c.m.processes.ScriptShutdownResult(350);
  ASSERT_TRUE(c.closing.StartSession());
  EXPECT_EQ(c.closing.GetAffected(), AffectedResult::Affected) << "more data counts as listed";
  EXPECT_EQ(c.closing.Shutdown(false), ShutdownResult::NoAction);
}

TEST(ProcessClosingTest, RebootReasonsReadInBitOrder) {
  EXPECT_EQ(RebootReasonText(0), L"");
  // Two set bits give their two texts joined with no separator; zero gives an empty string.
  EXPECT_EQ(RebootReasonText(16 | 1),
            L"Permission Denied/Insufficient user rights.The current process (self) must be shutdown.");
  EXPECT_EQ(RebootReasonText(4), L"One or more processes are critical processes and cannot be stopped.");
}

}  // namespace
}  // namespace tovak
