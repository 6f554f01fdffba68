// Win32Registry against the registry of Wine's 64-bit prefix, where the test
// program sees WOW64 as on 64-bit Windows: the views of HKEY_LOCAL_MACHINE,
// and deleting keys per view. The plain calls are checked against the same
// expectations as the in-memory registry in registry_round_trip_test.
#include "platform/win32/win32_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/win32_api.h"
#include "support/registry_view_cases.h"
#include "support/scratch.h"

namespace tovak::platform {
namespace {

using testing::RegistryViewCase;

class Win32RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    name_ = L"TovakTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount()) + L"-" +
            std::to_wstring(counter++);
  }
  // Whatever a failed test left, in every place the views lead to.
  void TearDown() override {
    for (const wchar_t* place : {L"SOFTWARE\\*", L"SOFTWARE\\Wow6432Node\\*", L"SOFTWARE\\Classes\\*",
                                 L"SOFTWARE\\Classes\\Wow6432Node\\*"}) {
      const RegistryKey key{RegistryRoot::LocalMachine, testing::WithName(place, name_), RegistryView::Bits64};
      testing::RemoveKeyTree(registry_, key);
    }
    testing::RemoveKeyTree(registry_, {RegistryRoot::CurrentUser, L"Software\\" + name_, RegistryView::Bits64});
  }

  static MachineBitness OwnBitness() {
    return sizeof(void*) == 8 ? MachineBitness::Windows64Process64 : MachineBitness::Windows64Process32;
  }
  static RegistryView OwnView() {
    return OwnBitness() == MachineBitness::Windows64Process64 ? RegistryView::Bits64 : RegistryView::Bits32;
  }

  Win32Registry registry_;
  std::wstring name_;
};

// The rows of the view table for this process: a key written in the 32-bit
// view lands below Wow6432Node (of SOFTWARE, or of SOFTWARE\Classes for
// HKEY_CLASSES_ROOT) and is not seen in the 64-bit view.
TEST_F(Win32RegistryTest, KeysLandWhereTheViewTableSays) {
  int rows = 0;
  for (const RegistryViewCase& c : testing::RegistryViewCases()) {
    if (c.bitness != OwnBitness()) continue;
    SCOPED_TRACE(c.name);
    testing::CheckViewCase(registry_, c, name_);
    ++rows;
  }
  EXPECT_GE(rows, 5);
}

TEST_F(Win32RegistryTest, EachViewHoldsAndDeletesItsOwnKey) {
  testing::CheckViewsAreSeparate(registry_, name_, OwnView());
}

// The default view deletes through RegDeleteKeyW: the process's own key.
TEST_F(Win32RegistryTest, DefaultViewDeletesTheProcesssOwnKey) {
  const std::wstring path = L"SOFTWARE\\" + name_;
  const RegistryView own = OwnView();
  const RegistryView other = own == RegistryView::Bits64 ? RegistryView::Bits32 : RegistryView::Bits64;
  bool created = false;
  ASSERT_EQ(registry_.CreateKey({RegistryRoot::LocalMachine, path, own}, created), kOk);
  ASSERT_EQ(registry_.CreateKey({RegistryRoot::LocalMachine, path, other}, created), kOk);
  EXPECT_EQ(registry_.DeleteKey({RegistryRoot::LocalMachine, path}), kOk);
  EXPECT_EQ(registry_.OpenKey({RegistryRoot::LocalMachine, path, own}), kErrorFileNotFound);
  EXPECT_EQ(registry_.OpenKey({RegistryRoot::LocalMachine, path, other}), kOk);
}

// Long names and values need the adapter's buffers to grow and to be big enough.
TEST_F(Win32RegistryTest, LongNamesAndLargeValuesComeBackWhole) {
  const RegistryKey key{RegistryRoot::CurrentUser, L"Software\\" + name_};
  bool created = false;
  ASSERT_EQ(registry_.CreateKey(key, created), kOk);
  const std::wstring longKey(255, L'k');
  const std::wstring longValue(16383, L'v');
  ASSERT_EQ(registry_.CreateKey({key.root, key.path + L"\\" + longKey}, created), kOk);
  ASSERT_EQ(registry_.SetValue(key, longValue, TextValue(std::wstring(100000, L'd'))), kOk);
  std::vector<std::wstring> names;
  ASSERT_EQ(registry_.ListSubkeys(key, names), kOk);
  EXPECT_EQ(names, std::vector<std::wstring>{longKey});
  ASSERT_EQ(registry_.ListValues(key, names), kOk);
  EXPECT_EQ(names, std::vector<std::wstring>{longValue});
  RegistryValue read;
  ASSERT_EQ(registry_.QueryValue(key, longValue, read), kOk);
  EXPECT_EQ(read, TextValue(std::wstring(100000, L'd')));
}

}  // namespace
}  // namespace tovak::platform
