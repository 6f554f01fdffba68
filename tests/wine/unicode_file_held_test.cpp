// The file layer meets a file that another process holds open: the errors
// callers see, and nothing changed or lost.
#include <gtest/gtest.h>

#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_system.h"
#include "services/unicode_file.h"
#include "support/held_file.h"
#include "support/scratch.h"
#include "support/test_helpers.h"

namespace tovak::testing {
namespace {


TEST(FileHeldByAnotherProcess, GivesTheLayersErrorsAndLosesNothing) {
  std::unique_ptr<TestMachine> machine = MakeTestMachine(MachineKind::Real);
  UnicodeFile layer(machine->machine());
  layer.SetLongPathMode(true);
  const std::wstring held = machine->root() + L"\\held.dll", copy = machine->root() + L"\\copy.dll";
  machine->Put(held, "original");
  {
    HeldByOtherProcess holder(held);
    ASSERT_TRUE(holder.Holding()) << "tovak_hold_file did not start";

    int cp = 0;
    bool bom = false;
    NumberedError e = Caught([&] { layer.OpenForInput(held, 1, cp, kCpDefault, bom); });
    EXPECT_EQ(e.number(), kErrOperation);
    EXPECT_EQ(e.description(), L"OpenForInput error 32");
    e = Caught([&] { layer.UniRemoveFile(held); });
    EXPECT_EQ(e.description(), L"UniRemoveFile error 32");
    bool verify = true;
    e = Caught([&] { layer.BestFileCopy(held, copy, verify, false, -1, 0); });
    EXPECT_EQ(e.number(), kErrPermissionDenied);
    EXPECT_EQ(e.source(), L"FileCopy");
    EXPECT_TRUE(layer.FileExists(held));
  }
  EXPECT_EQ(machine->Get(held), "original");
  bool verify = true;
  EXPECT_TRUE(layer.BestFileCopy(held, copy, verify, false, -1, 0));  // once it is let go
  EXPECT_EQ(machine->Get(copy), "original");
}

}  // namespace
}  // namespace tovak::testing
