/*
 * Checks how an INSTALL line is read. SplitInstallItem splits at the first <TO>, matched without
 * regard to case. It cuts trailing tags into register mode, no-upgrade and flags, leaving trimmed
 * source and target. The source helpers then give the folder, name pattern, and wildcard and
 * recursive marks. The last test covers the updater check and the system-folder wildcard check.
 */
#include "core/install_item_text.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace tovak {
namespace {

struct SplitCase {
  const wchar_t* line;
  const wchar_t* source;
  const wchar_t* target;
  // 0 without a register tag; <NOREG>, <REG32> and <REG64> give 1, 2 and 3.
  int registerMode;
  bool noUpgrade;
  const wchar_t* flags;
};

TEST(InstallItemText, SplitsSourceTargetAndTags) {
  const SplitCase cases[] = {
      {L"  readme.txt <TO> <PROGRAMFOLDER>  ", L"readme.txt", L"<PROGRAMFOLDER>", 0, false, L""},
      {L"bin\\*.dll <to> <PROGRAMFOLDER>\\bin\\", L"bin\\*.dll", L"<PROGRAMFOLDER>\\bin\\", 0, false, L""},
      // Tags are cut from the end in a fixed order, so the full form reads <FLAGS>, <NOUPGRADE>, register tag.
      {L"a.dll<TO>C:\\A\\a.dll <FLAGS> overwrite,errorignore <NOUPGRADE> <REG32>", L"a.dll", L"C:\\A\\a.dll", 2, true,
       L"overwrite,errorignore"},
      // <NOREG> before <FLAGS> swallows the flags; the text left is not trimmed again.
      {L"a.dll <TO> x <NOREG> <FLAGS> overwrite", L"a.dll", L"x", 1, false, L""},
      {L"a.dll <TO> x<reg64>", L"a.dll", L"x", 3, false, L""},
      // A register tag written before another wins: the later cut removes the earlier tag with it.
      {L"a.dll <TO> x <REG32> <NOREG>", L"a.dll", L"x", 2, false, L""},
      // Only the first <TO> splits.
      {L"Odd <TO> Name.txt <TO> y", L"Odd", L"Name.txt <TO> y", 0, false, L""},
      {L"<TO> y", L"", L"y", 0, false, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "line: " << std::string(c.line, c.line + std::wcslen(c.line)));
    // Every line here has a <TO>, so an item must come back.
    auto item = SplitInstallItem(c.line);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->source, c.source);
    EXPECT_EQ(item->target, c.target);
    EXPECT_EQ(item->registerMode, c.registerMode);
    EXPECT_EQ(item->noUpgrade, c.noUpgrade);
    EXPECT_EQ(item->flags, c.flags);
  }
  // A line without <TO>, or an empty one, gives no item.
  EXPECT_FALSE(SplitInstallItem(L"OVERWRITE: 1").has_value());
  EXPECT_FALSE(SplitInstallItem(L"").has_value());
}

TEST(InstallItemText, ReadsTheSourcesNameFolderAndRecursion) {
  struct Case {
    const wchar_t* source;
    const wchar_t* folder;
    const wchar_t* pattern;
    bool wildcard, recursive;
  };
  // A leading backslash is dropped, the folder is everything before the last backslash, and text
  // after a <RECURSIVE> tag in the name part is ignored.
  const Case cases[] = {
      {L"app.exe", L"", L"app.exe", false, false},
      {L"\\app.exe", L"", L"app.exe", false, false},
      {L"bin\\sub\\*.dll", L"bin\\sub", L"*.dll", true, false},
      {L"data\\*.*<RECURSIVE>", L"data", L"*.*", true, true},
      {L"data\\*.cfg <recursive> extra", L"data", L"*.cfg", true, true},
      {L"<RECURSIVE>*.*", L"", L"*.*", true, true},
      // The tag counts only in the name part.
      {L"x<RECURSIVE>\\a.txt", L"x<RECURSIVE>", L"a.txt", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "source: " << std::string(c.source, c.source + std::wcslen(c.source)));
    EXPECT_EQ(SourceFolderPart(c.source), c.folder);
    EXPECT_EQ(SourceNamePattern(c.source), c.pattern);
    EXPECT_EQ(IsWildcardSource(c.source), c.wildcard);
    EXPECT_EQ(IsRecursiveSource(c.source), c.recursive);
  }
}

TEST(InstallItemText, KnowsTheInternetUpdaterAndSystemFolderWildcards) {
  // Only the source name decides: the same name as a target does not count.
  EXPECT_TRUE(IsInternetUpdaterItem(*SplitInstallItem(L"TovakInternetUpdater.exe <TO> <PROGRAMFOLDER>")));
  EXPECT_FALSE(IsInternetUpdaterItem(*SplitInstallItem(L"updater.exe <TO> TovakInternetUpdater.exe")));

  const std::wstring system = L"C:\\Windows\\system32";
  // The target matches the given system folder path regardless of case, or names a system folder
  // tag, and with a tag an empty system path still matches; a single file or another target does
  // not count.
  EXPECT_TRUE(WildcardIntoSystemFolder(L"*.dll <TO> c:\\windows\\SYSTEM32", system));
  EXPECT_TRUE(WildcardIntoSystemFolder(L"*.dll <TO> <systemfolder64bit>", system));
  EXPECT_TRUE(WildcardIntoSystemFolder(L"x*.* <TO> <SYSTEMFOLDER32BIT>\\x", L""));
  EXPECT_FALSE(WildcardIntoSystemFolder(L"one.dll <TO> <SYSTEMFOLDER32BIT>", system));
  EXPECT_FALSE(WildcardIntoSystemFolder(L"*.dll <TO> <PROGRAMFOLDER>", system));
}

}  // namespace
}  // namespace tovak
