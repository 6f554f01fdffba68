/*
 * Checks that SplitRegistryRoot takes a root name, in any letter case, only when it is the whole
 * first segment of the key. A key with no root name, including HKEY_USERSX, is expected under
 * HKEY_LOCAL_MACHINE with its text kept whole as the path.
 */
#include "engine/registry_key_path.h"

#include <gtest/gtest.h>

namespace tovak {
namespace {

using platform::RegistryRoot;

TEST(RegistryKeyPathTest, TheRootNameCountsOnlyAtTheStartOfTheKey) {
  struct Case {
    const wchar_t* key;
    RegistryRoot root;
    const wchar_t* path;
  } cases[] = {
      {L"HKEY_CURRENT_USER\\Software\\HKEY_USERS_Tool", RegistryRoot::CurrentUser, L"Software\\HKEY_USERS_Tool"},
      {L"hkey_classes_root\\.abc", RegistryRoot::ClassesRoot, L".abc"},
      {L"HKEY_USERS\\S-1-5-18\\Software", RegistryRoot::Users, L"S-1-5-18\\Software"},
      {L"HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine, L""},
      {L"SOFTWARE\\HKEY_CURRENT_USER\\X", RegistryRoot::LocalMachine, L"SOFTWARE\\HKEY_CURRENT_USER\\X"},
      {L"HKEY_USERSX\\A", RegistryRoot::LocalMachine, L"HKEY_USERSX\\A"},
  };
  // A root name alone, as in HKEY_LOCAL_MACHINE, gives an empty path, and a root name that appears
  // later in the key stays part of the path.
  for (const Case& c : cases) {
    RootedKey key = SplitRegistryRoot(c.key);
    EXPECT_EQ(key.root, c.root) << c.key;
    EXPECT_EQ(key.path, c.path) << c.key;
  }
}

}  // namespace
}  // namespace tovak
