// A file's new content takes its place in one step: whatever fails on the
// way, the file is as it was and nothing is left beside it.
#include "services/file_swap.h"

#include <gtest/gtest.h>

#include "platform/memory/memory_machine.h"
#include "support/test_helpers.h"

namespace tovak {
namespace {

using platform::FsOp;
using platform::MemoryMachine;
using testing::Caught;

constexpr wchar_t kTarget[] = L"C:\\App\\Tovakun.dat";
constexpr wchar_t kTemporary[] = L"C:\\App\\Tovakun.dat.tmp";

class FileSwapTest : public ::testing::Test {
 protected:
  FileSwapTest() : files(m.machine) {
    m.files.AddFile(kTarget, "old", platform::kAttrReadOnly | platform::kAttrHidden);
    m.files.SetProtection(kTarget, platform::ProtectedAccess::AdminsSystemFullUsersRead);
  }
  NumberedError Swap(const SwapLook& look) {
    return Caught([&] { WriteBesideAndSwapIn(files, m.files, kTarget, LinesWriter(files, {L"new"}, kCpUtf8), look); });
  }

  MemoryMachine m;
  UnicodeFile files;
};

TEST_F(FileSwapTest, TheNewFileTakesThePlaceWithTheLookOfTheOld) {
  m.files.AddFile(kTemporary, "a leftover", platform::kAttrReadOnly);
  const SwapLook look = CurrentLook(files, m.files, kTarget);
  EXPECT_TRUE(look.protect);
  EXPECT_EQ(Swap(look).number(), 0);
  EXPECT_EQ(m.files.Content(kTarget), "\xEF\xBB\xBFnew\r\n");
  EXPECT_EQ(m.files.Attributes(kTarget) & (platform::kAttrReadOnly | platform::kAttrHidden),
            platform::kAttrReadOnly | platform::kAttrHidden);
  EXPECT_TRUE(m.files.IsProtectedFile(kTarget));
  EXPECT_FALSE(m.files.Exists(kTemporary));
  // Never deleted first: the only way the old content went is the replacing move.
  for (const platform::FsCall& call : m.files.Calls()) EXPECT_FALSE(call.op == FsOp::Delete && call.path == kTarget);
}

// Each step that can fail, failing: writing the new content, protecting it,
// and the move itself (a file in use answers 70 so that callers can wait for
// the restart).
TEST_F(FileSwapTest, AFailingStepLeavesTheFileAsItWas) {
  struct Case {
    const char* name;
    FsOp op;
    platform::SysError error;
    int32_t raised;  // 0: any error
  };
  const Case cases[] = {{"write", FsOp::Write, platform::kErrorDiskFull, 0},
                        {"access list", FsOp::ProtectFile, platform::kErrorAccessDenied, 0},
                        {"move", FsOp::Move, platform::kErrorSharingViolation, kErrPermissionDenied}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.files.InjectError(c.op, L"Tovakun.dat", c.error);
    SwapLook look;
    look.protect = true;
    const int32_t raised = Swap(look).number();
    EXPECT_NE(raised, 0);
    if (c.raised != 0) {
      EXPECT_EQ(raised, c.raised);
    }
    EXPECT_EQ(m.files.Content(kTarget), "old");
    EXPECT_EQ(m.files.Attributes(kTarget), platform::kAttrReadOnly | platform::kAttrHidden);
    EXPECT_TRUE(m.files.IsProtectedFile(kTarget));
    EXPECT_FALSE(m.files.Exists(kTemporary));
  }
}

TEST_F(FileSwapTest, ACopyThatComesOutShortNeverTakesThePlace) {
  m.files.AddFile(L"C:\\App\\backup.dat", "the original content");
  m.files.ShortenNextCopy(5);
  EXPECT_NE(Caught([&] {
              WriteBesideAndSwapIn(files, m.files, kTarget, CopyWriter(files, L"C:\\App\\backup.dat"), SwapLook());
            }).number(),
            0);
  EXPECT_EQ(m.files.Content(kTarget), "old");
  EXPECT_FALSE(m.files.Exists(kTemporary));
  EXPECT_EQ(Caught([&] {
              WriteBesideAndSwapIn(files, m.files, kTarget, CopyWriter(files, L"C:\\App\\backup.dat"), SwapLook());
            }).number(),
            0);
  EXPECT_EQ(m.files.Content(kTarget), "the original content");
  EXPECT_TRUE(m.files.Exists(L"C:\\App\\backup.dat"));
}

// Lines written in place: the code page's mark, CR LF after every line, the
// old content gone, and the slot free again whether the writing worked or not.
TEST_F(FileSwapTest, LinesAreWrittenInTheirCodePageAndTheSlotIsFreedEitherWay) {
  const struct {
    const char* name;
    int codePage;
    std::string bytes;
  } cases[] = {
      {"ANSI", kCpAnsi, "a\r\n\xE9\r\n"},
      {"UTF-8", kCpUtf8, "\xEF\xBB\xBF" "a\r\n\xC3\xA9\r\n"},
      {"UTF-16", kCpUtf16Le, std::string("\xFF\xFE" "a\0\r\0\n\0\xE9\0\r\0\n\0", 14)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.files.AddFile(L"C:\\App\\lines.txt", "old content that is longer");
    WriteLinesFile(files, L"C:\\App\\lines.txt", {L"a", L"\u00E9"}, c.codePage);
    EXPECT_EQ(m.files.Content(L"C:\\App\\lines.txt"), c.bytes);
    EXPECT_EQ(m.files.OpenHandleCount(), 0);
  }
  m.files.InjectError(FsOp::Write, L"lines.txt", platform::kErrorDiskFull, 2);
  EXPECT_NE(Caught([&] { WriteLinesFile(files, L"C:\\App\\lines.txt", {L"a"}, kCpUtf8); }).number(), 0);
  EXPECT_EQ(m.files.OpenHandleCount(), 0);
  EXPECT_EQ(files.FreeFileSlot(), 1);
}

}  // namespace
}  // namespace tovak
