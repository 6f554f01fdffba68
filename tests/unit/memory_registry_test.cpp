// The in-memory registry's own behaviour: its views on each kind of machine,
// the machine's parts agreeing on their bitness, and injected failures. The
// calls themselves are checked against Windows in registry_round_trip_test.
#include "platform/memory/memory_registry.h"

#include <gtest/gtest.h>

#include "platform/memory/memory_machine.h"
#include "support/registry_view_cases.h"

namespace tovak::platform {
namespace {

using testing::RegistryViewCase;

class MemoryRegistryViews : public ::testing::TestWithParam<RegistryViewCase> {};

TEST_P(MemoryRegistryViews, KeyLandsInItsViewsPlace) {
  MemoryMachine m;
  m.system.SetBitness(GetParam().bitness);
  testing::CheckViewCase(m.registry, GetParam(), L"TovakTest");
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryRegistryViews, ::testing::ValuesIn(testing::RegistryViewCases()),
                         [](const ::testing::TestParamInfo<RegistryViewCase>& info) { return info.param.name; });

TEST(MemoryRegistry, TheTwoViewsHoldSeparateKeysAndValues) {
  for (auto bitness : {MachineBitness::Windows64Process32, MachineBitness::Windows64Process64}) {
    MemoryMachine m;
    m.system.SetBitness(bitness);
    bool process64 = bitness == MachineBitness::Windows64Process64;
    testing::CheckViewsAreSeparate(m.registry, L"Vendor", process64 ? RegistryView::Bits64 : RegistryView::Bits32);
  }
}

// The file system's redirection, the system's answers and the registry's
// views come from one setting.
TEST(MemoryRegistry, TheMachinesPartsAgreeOnBitness) {
  struct Row {
    MachineBitness bitness;
    bool wow64, process64, system32Redirected;
    const wchar_t* defaultPlace;
  };
  const Row rows[] = {
      {MachineBitness::Windows32, false, false, false, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\A"},
      {MachineBitness::Windows64Process32, true, false, true, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\A"},
      {MachineBitness::Windows64Process64, false, true, false, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\A"},
  };
  for (const Row& row : rows) {
    MemoryMachine m;
    m.files.AddFile(L"C:\\Windows\\SysWOW64\\only32.dll", "32");
    m.system.SetBitness(row.bitness);
    EXPECT_EQ(m.system.IsWow64Process(), row.wow64);
    EXPECT_EQ(m.system.Is64BitProcess(), row.process64);
    EXPECT_EQ(m.system.SystemWow64Directory().empty(), row.bitness == MachineBitness::Windows32);
    FileAttributeData data;
    EXPECT_EQ(m.files.GetAttributes(L"C:\\Windows\\System32\\only32.dll", data) == kOk, row.system32Redirected);
    bool created = false;
    ASSERT_EQ(m.registry.CreateKey({RegistryRoot::LocalMachine, L"SOFTWARE\\A"}, created), kOk);
    EXPECT_TRUE(m.registry.HasKey(row.defaultPlace));
  }
}

TEST(MemoryRegistry, InjectedErrorsHitTheirCallOnceAndEveryCallIsRecorded) {
  MemoryRegistry r;
  const RegistryKey vendor{RegistryRoot::CurrentUser, L"Software\\Vendor", RegistryView::Bits64};
  const RegistryKey other{RegistryRoot::CurrentUser, L"Software\\Other"};
  bool created = false;
  ASSERT_EQ(r.CreateKey(vendor, created), kOk);
  ASSERT_EQ(r.CreateKey(other, created), kOk);
  r.ClearCalls();

  r.InjectError(RegOp::SetValue, L"vendor", kErrorAccessDenied);
  r.InjectError(RegOp::DeleteKey, L"", 1018, 2);  // any key, twice
  EXPECT_EQ(r.SetValue(vendor, L"v", DwordValue(1)), kErrorAccessDenied);
  RegistryValue read;
  EXPECT_EQ(r.QueryValue(vendor, L"v", read), kErrorFileNotFound);  // the failed write left nothing
  EXPECT_EQ(r.SetValue(other, L"v", DwordValue(1)), kOk);          // another key is untouched
  EXPECT_EQ(r.SetValue(vendor, L"v", DwordValue(1)), kOk);         // once only
  EXPECT_EQ(r.DeleteKey(other), 1018u);
  EXPECT_EQ(r.DeleteKey(vendor), 1018u);
  EXPECT_EQ(r.DeleteKey(vendor), kOk);

  r.InjectError(RegOp::QueryValue, L"Secret", kErrorAccessDenied);  // a value name hits too
  EXPECT_EQ(r.QueryValue(other, L"v", read), kOk);
  EXPECT_EQ(r.QueryValue(other, L"Secret", read), kErrorAccessDenied);

  ASSERT_EQ(r.Calls().size(), 9u);
  const RegCall& first = r.Calls()[0];
  EXPECT_EQ(first.op, RegOp::SetValue);
  EXPECT_EQ(first.key.root, RegistryRoot::CurrentUser);
  EXPECT_EQ(first.key.path, L"Software\\Vendor");
  EXPECT_EQ(first.key.view, RegistryView::Bits64);
  EXPECT_EQ(first.name, L"v");
  EXPECT_EQ(r.Calls()[5].op, RegOp::DeleteKey);
}

TEST(MemoryRegistry, RootsCannotBeDeleted) {
  MemoryRegistry r;
  bool created = false;
  ASSERT_EQ(r.CreateKey({RegistryRoot::Users, L""}, created), kOk);
  EXPECT_FALSE(created);
  EXPECT_EQ(r.DeleteKey({RegistryRoot::Users, L""}), kErrorAccessDenied);
  EXPECT_EQ(r.OpenKey({RegistryRoot::Users, L""}), kOk);
}

}  // namespace
}  // namespace tovak::platform
