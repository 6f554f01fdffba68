// Win32Shell against the Windows that Wine provides. Wine loads font files
// but cannot describe them (GetFontResourceInfoW fails), its
// RemoveFontResourceW answers failure for a font it loaded, and it has no
// System Restore: what can be checked here is the loading.
#include "platform/win32/win32_shell.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/win32_api.h"
#include "support/scratch.h"

namespace tovak::testing {
namespace {

// A font of the host that the build machine's set-up installs, seen through
// Wine's drive for the host's root; the test loads a copy in a scratch folder.
constexpr wchar_t kHostFont[] = L"Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSans.ttf";

TEST(Win32ShellTest, AFontFileIsLoadedAndAMissingOneIsNot) {
  std::unique_ptr<TestMachine> machine = MakeTestMachine(MachineKind::Real);
  const std::wstring font = machine->root() + L"\\sans.ttf";
  ASSERT_TRUE(CopyFileW(kHostFont, font.c_str(), FALSE)) << "fonts-dejavu-core is missing";
  platform::Win32Shell shell;
  EXPECT_GE(shell.AddFontFile(font), 1);
  shell.RemoveFontFile(font);
  EXPECT_EQ(shell.AddFontFile(machine->root() + L"\\missing.ttf"), 0);
}

}  // namespace
}  // namespace tovak::testing
