// LONGPATHINSTALL: a target longer than a plain path may be reaches the
// drive only in its long form, which Setup uses for what it creates and
// writes only when the package asks for it.
#include <gtest/gtest.h>

#include "support/unattended_installation.h"

namespace tovak {
namespace {

TEST(LongPathInstall, ADeepTargetInstallsOnlyWhenThePackageAsksForLongPaths) {
  const std::wstring deep =
      L"\\" + std::wstring(100, L'd') + L"\\" + std::wstring(100, L'e') + L"\\" + std::wstring(40, L'f') + L"\\deep.txt";
  ASSERT_GT(std::wstring(kProgram).size() + deep.size(), 260u);
  struct Case {
    const wchar_t* setting;
    int exitCode;
  };
  const Case cases[] = {{L"", 28}, {L"LONGPATHINSTALL: 0\r\n", 28}, {L"LONGPATHINSTALL: 1\r\n", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    Installation run;
    run.Definition(c.setting, L"", L"a.txt <TO> <PROGRAMFOLDER>" + deep + L"\r\n");
    EXPECT_EQ(run.Install(), c.exitCode) << run.ReturnError();
    EXPECT_EQ(run.m.files.Exists(kProgram + deep), c.exitCode == 0);
    if (c.exitCode == 0) EXPECT_EQ(run.m.files.Content(kProgram + deep), "alpha");
  }
}

}  // namespace
}  // namespace tovak
