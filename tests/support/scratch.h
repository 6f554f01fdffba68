// The machines the file layer's tests run on: always the in-memory machine,
// and under Windows also the real one. Each test gets a scratch folder that
// is removed with everything in it when the test ends.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace tovak::testing {

enum class MachineKind { Memory, Real };

std::vector<MachineKind> MachineKinds();
std::string MachineKindName(MachineKind kind);
inline void PrintTo(MachineKind kind, std::ostream* out) { *out << MachineKindName(kind); }

class TestMachine {
 public:
  virtual ~TestMachine() = default;
  virtual platform::Machine& machine() = 0;
  // A fresh, empty folder of this test, without trailing backslash.
  const std::wstring& root() const { return root_; }
  // A fresh, empty key of this test below HKEY_CURRENT_USER\Software.
  const platform::RegistryKey& scratchKey() const { return scratchKey_; }
  // Writes a file with these bytes, creating folders as needed.
  void Put(const std::wstring& path, const std::string& bytes);
  // The bytes of a file, empty when it does not exist.
  std::string Get(const std::wstring& path);
  bool Exists(const std::wstring& path);

 protected:
  std::wstring root_;
  platform::RegistryKey scratchKey_;
};

std::unique_ptr<TestMachine> MakeTestMachine(MachineKind kind);

// Deletes a folder with everything below it (attributes cleared first).
void RemoveTree(platform::FileSystem& files, const std::wstring& folder);
// Deletes a registry key with every key below it.
void RemoveKeyTree(platform::Registry& registry, const platform::RegistryKey& key);

}  // namespace tovak::testing
