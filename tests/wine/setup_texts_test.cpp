// Setup.exe's string table as the resource compiler built it from the script
// the tests read: every text reads back through LoadStringW exactly as the
// script writes it, and an entry no language holds reads as empty.
#include <gtest/gtest.h>

#include "platform/win32/string_resource.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_api.h"
#include "support/held_file.h"
#include "support/string_table_script.h"

namespace tovak {
namespace {

TEST(SetupTextResources, SetupCarriesEveryTextAsWritten) {
  const std::wstring setup = testing::NextToThisProgram(L"..\\..\\bin\\Setup.exe");
  platform::win32::UniqueModule module(
      LoadLibraryExW(setup.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  ASSERT_TRUE(module) << GetLastError();
  ASSERT_FALSE(test::SetupStringTable().empty());
  for (const auto& [id, text] : test::SetupStringTable())
    EXPECT_EQ(platform::win32::ModuleString(module.Get(), id), text) << id;
  EXPECT_EQ(platform::win32::ModuleString(module.Get(), 105), L"");
}

}  // namespace
}  // namespace tovak
