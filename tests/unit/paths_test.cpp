#include "core/paths.h"

#include <gtest/gtest.h>

namespace tovak {
namespace {

TEST(Paths, LongPathPrefix) {
  struct Case {
    std::wstring path;
    std::wstring expected;
  };
  const Case cases[] = {
      {L"C:\\a\\b.txt", L"\\\\?\\C:\\a\\b.txt"},
      {L"\\\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
      {L"\\\\?\\C:\\a", L"\\\\?\\C:\\a"},                      // never twice
      {L"\\\\?\\UNC\\server\\share", L"\\\\?\\UNC\\server\\share"},
      {L"\\\\.\\COM1", L"\\\\.\\COM1"},                        // a device stays a device
  };
  for (const auto& c : cases) EXPECT_EQ(AddLongPathPrefix(c.path), c.expected);
  EXPECT_EQ(AddLongPathPrefix(std::wstring(259, L'a'), 260), std::wstring(259, L'a'));
  EXPECT_EQ(AddLongPathPrefix(L"C:" + std::wstring(258, L'a'), 260), L"\\\\?\\C:" + std::wstring(258, L'a'));
  EXPECT_EQ(RemoveLongPathPrefix(L"\\\\?\\UNC\\s\\x"), L"\\\\s\\x");
  EXPECT_EQ(RemoveLongPathPrefix(L"\\\\?\\C:\\x"), L"C:\\x");
}

TEST(Paths, FullPathBelowRoot) {
  const struct {
    const wchar_t* path;
    bool full;
  } cases[] = {
      {L"C:\\a\\b.txt", true},       {L"c:/a/b.txt", true},           {L"\\\\s\\share\\x", true},
      {L"\\\\?\\C:\\a", true},         {L"\\\\?\\UNC\\s\\share\\x", true}, {L"C:\\", false},
      {L"C:", false},                {L"C:a", false},                 {L"\\a\\b", false},
      {L"a\\b", false},              {L"\\\\s\\share", false},       {L"C:\\a\\..\\b", false},
      {L"C:\\a/../b", false},        {L"C:\\a\\.\\b", false},         {L"C:\\a\\\\b", false},
      {L"C:\\a\\", false},           {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsFullPathBelowRoot(c.path), c.full) << std::wstring(c.path);
}

TEST(Paths, SmallHelpers) {
  EXPECT_EQ(SplitAtLast(L"C:\\a\\b\\f.txt", L'\\'), L"C:\\a\\b|f.txt");
  EXPECT_EQ(SplitAtLast(L"C:\\a\\", L'\\'), L"C:\\a|");
  EXPECT_EQ(SplitAtLast(L"name", L'\\'), L"|name");
  EXPECT_EQ(EnsureTrailingBackslash(L"C:\\a"), L"C:\\a\\");
  EXPECT_EQ(EnsureTrailingBackslash(L"C:\\a\\"), L"C:\\a\\");
  EXPECT_EQ(StripTrailingBackslash(L"C:\\a\\\\"), L"C:\\a\\");  // one at most
  EXPECT_EQ(CutAtNul(std::wstring(L"ab\0cd", 5)), L"ab");
  EXPECT_EQ(CutAtNul(L"abc"), L"abc");
}

}  // namespace
}  // namespace tovak
