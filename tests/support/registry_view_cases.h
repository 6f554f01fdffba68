// Where a key written through each registry view is stored, on each kind of
// machine: the in-memory registry's tests check the model against it, and
// under Wine the real registry is checked against the rows of the machine
// that runs the tests.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/memory/memory_registry.h"
#include "platform/registry.h"

namespace tovak::testing {

struct RegistryViewCase {
  const char* name;
  platform::MachineBitness bitness;
  platform::RegistryRoot root;
  std::wstring path;  // "*" stands for the test's own key name
  platform::RegistryView view;
  std::wstring stored;  // below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER, as the 64-bit view names it
};

inline void PrintTo(const RegistryViewCase& c, std::ostream* out) { *out << c.name; }

inline std::vector<RegistryViewCase> RegistryViewCases() {
  using platform::MachineBitness;
  using platform::RegistryRoot;
  using platform::RegistryView;
  const auto w32 = MachineBitness::Windows32, wow = MachineBitness::Windows64Process32,
             p64 = MachineBitness::Windows64Process64;
  const auto hklm = RegistryRoot::LocalMachine, hkcr = RegistryRoot::ClassesRoot, hkcu = RegistryRoot::CurrentUser;
  const auto def = RegistryView::Default, v32 = RegistryView::Bits32, v64 = RegistryView::Bits64;
  return {
      // 32-bit Windows has one registry: the flags change nothing.
      {"Win32Default", w32, hklm, L"SOFTWARE\\*", def, L"HKLM\\SOFTWARE\\*"},
      {"Win32View32", w32, hklm, L"SOFTWARE\\*", v32, L"HKLM\\SOFTWARE\\*"},
      {"Win32View64", w32, hklm, L"SOFTWARE\\*", v64, L"HKLM\\SOFTWARE\\*"},
      {"Win32Classes", w32, hkcr, L"*", v32, L"HKLM\\SOFTWARE\\Classes\\*"},
      // A 32-bit process on 64-bit Windows sees the 32-bit branch unless it asks for the other.
      {"WowDefault", wow, hklm, L"SOFTWARE\\*", def, L"HKLM\\SOFTWARE\\Wow6432Node\\*"},
      {"WowView32", wow, hklm, L"SOFTWARE\\*", v32, L"HKLM\\SOFTWARE\\Wow6432Node\\*"},
      {"WowView64", wow, hklm, L"SOFTWARE\\*", v64, L"HKLM\\SOFTWARE\\*"},
      {"WowClassesDefault", wow, hkcr, L"*", def, L"HKLM\\SOFTWARE\\Classes\\Wow6432Node\\*"},
      {"WowClassesView64", wow, hkcr, L"*", v64, L"HKLM\\SOFTWARE\\Classes\\*"},
      {"WowMachineClasses", wow, hklm, L"SOFTWARE\\Classes\\*", v32, L"HKLM\\SOFTWARE\\Classes\\Wow6432Node\\*"},
      {"WowBranchNamed", wow, hklm, L"SOFTWARE\\Wow6432Node\\*", v32, L"HKLM\\SOFTWARE\\Wow6432Node\\*"},
      {"WowUserShared", wow, hkcu, L"Software\\*", v32, L"HKCU\\Software\\*"},
      // A 64-bit process sees the 64-bit registry unless it asks for the other.
      {"P64Default", p64, hklm, L"SOFTWARE\\*", def, L"HKLM\\SOFTWARE\\*"},
      {"P64View32", p64, hklm, L"SOFTWARE\\*", v32, L"HKLM\\SOFTWARE\\Wow6432Node\\*"},
      {"P64ClassesDefault", p64, hkcr, L"*", def, L"HKLM\\SOFTWARE\\Classes\\*"},
      {"P64ClassesView32", p64, hkcr, L"*", v32, L"HKLM\\SOFTWARE\\Classes\\Wow6432Node\\*"},
      {"P64UserShared", p64, hkcu, L"Software\\*", v32, L"HKCU\\Software\\*"},
  };
}

// `text` with its "*" replaced by `name`.
inline std::wstring WithName(const std::wstring& text, const std::wstring& name) {
  std::wstring out = text;
  out.replace(out.find(L'*'), 1, name);
  return out;
}

// The same key on the other side of Wow6432Node, for a path below
// HKEY_LOCAL_MACHINE as the 64-bit view names it.
inline std::wstring OtherSide(const std::wstring& path) {
  const std::wstring branch = L"Wow6432Node\\";
  std::size_t at = path.find(branch);
  if (at != std::wstring::npos) return path.substr(0, at) + path.substr(at + branch.size());
  const std::wstring classes = L"SOFTWARE\\Classes\\";
  std::size_t level = path.compare(0, classes.size(), classes) == 0 ? classes.size() : path.find(L'\\') + 1;
  return path.substr(0, level) + branch + path.substr(level);
}

// Creates the case's key through its view and checks where it landed, as the
// 64-bit view (which names every place) sees it: there, and not on the other
// side of Wow6432Node; a key of HKEY_CURRENT_USER is the same in both views.
// The key is removed again.
inline void CheckViewCase(platform::Registry& registry, const RegistryViewCase& c, const std::wstring& name) {
  using namespace platform;
  const std::wstring stored = WithName(c.stored, name);
  const bool machine = stored.compare(0, 5, L"HKLM\\") == 0;
  const RegistryKey place{machine ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser, stored.substr(5),
                          RegistryView::Bits64};

  bool created = false;
  ASSERT_EQ(registry.CreateKey({c.root, WithName(c.path, name), c.view}, created), kOk);
  EXPECT_TRUE(created);
  EXPECT_EQ(registry.OpenKey(place), kOk);
  if (machine) {
    EXPECT_EQ(registry.OpenKey({place.root, OtherSide(place.path), RegistryView::Bits64}), kErrorFileNotFound);
  } else {
    EXPECT_EQ(registry.OpenKey({place.root, place.path, RegistryView::Bits32}), kOk);
  }
  EXPECT_EQ(registry.DeleteKey(place), kOk);
}

// On 64-bit Windows a value in one view is another value than the same name
// in the other view, the default view is the process's own (`own`), and each
// view deletes its own key. The keys are removed again.
inline void CheckViewsAreSeparate(platform::Registry& registry, const std::wstring& name, platform::RegistryView own) {
  using namespace platform;
  const std::wstring path = L"SOFTWARE\\" + name;
  const RegistryKey key32{RegistryRoot::LocalMachine, path, RegistryView::Bits32};
  const RegistryKey key64{RegistryRoot::LocalMachine, path, RegistryView::Bits64};
  bool created = false;
  ASSERT_EQ(registry.CreateKey(key32, created), kOk);
  ASSERT_EQ(registry.CreateKey(key64, created), kOk);
  EXPECT_TRUE(created);
  ASSERT_EQ(registry.SetValue(key32, L"Bits", DwordValue(32)), kOk);
  ASSERT_EQ(registry.SetValue(key64, L"Bits", DwordValue(64)), kOk);
  RegistryValue read;
  ASSERT_EQ(registry.QueryValue({RegistryRoot::LocalMachine, path}, L"Bits", read), kOk);
  EXPECT_EQ(read, DwordValue(own == RegistryView::Bits32 ? 32 : 64));
  ASSERT_EQ(registry.QueryValue(key32, L"Bits", read), kOk);
  EXPECT_EQ(read, DwordValue(32));

  EXPECT_EQ(registry.DeleteKey(key64), kOk);
  EXPECT_EQ(registry.OpenKey(key64), kErrorFileNotFound);
  EXPECT_EQ(registry.OpenKey(key32), kOk);
  EXPECT_EQ(registry.DeleteKey(key32), kOk);
  EXPECT_EQ(registry.OpenKey(key32), kErrorFileNotFound);
}

}  // namespace tovak::testing
