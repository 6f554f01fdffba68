// The uninstaller's string table as the resource compiler built it (the same
// script is compiled into these tests): every text reads back through
// LoadStringW exactly as the script writes it, accents and CJK included.
#include <gtest/gtest.h>

#include "core/uninstaller_text.h"
#include "platform/win32/win32_api.h"
#include "support/uninstaller_string_table.h"

namespace tovak {
namespace {

TEST(UninstallerTextResources, EveryTextReadsBackAsWritten) {
  for (int base = 100; base <= 1200; base += 100) {
    for (int n = 1; n <= kUninstallerTextCount; ++n) {
      const wchar_t* text = nullptr;
      const int length = LoadStringW(GetModuleHandleW(nullptr), UninstallerTextId(base, n),
                                     reinterpret_cast<LPWSTR>(&text), 0);
      ASSERT_GT(length, 0) << base << " " << n;
      EXPECT_EQ(std::wstring(text, length), test::UninstallerTableText(base, n)) << base << " " << n;
    }
  }
}

}  // namespace
}  // namespace tovak
