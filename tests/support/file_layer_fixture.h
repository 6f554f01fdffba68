// A file layer over each test machine, with a scratch folder per test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/paths.h"
#include "services/unicode_file.h"
#include "support/scratch.h"

namespace tovak::testing {

class FileLayerTest : public ::testing::TestWithParam<MachineKind> {
 protected:
  void SetUp() override {
    machine_ = MakeTestMachine(GetParam());
    layer_ = std::make_unique<UnicodeFile>(machine_->machine());
    layer_->SetLongPathMode(true);
  }
  void TearDown() override {
    layer_.reset();  // closes every slot before the scratch folder goes
    machine_.reset();
  }

  UnicodeFile& layer() { return *layer_; }
  TestMachine& machine() { return *machine_; }
  std::wstring P(const std::wstring& relative) const { return machine_->root() + L"\\" + relative; }
  // A path of exactly `length` characters below the scratch folder.
  std::wstring PathOfLength(std::size_t length, const std::wstring& name = L"f.txt") const {
    // Folder names of at most 100 characters: file systems refuse longer than 255.
    std::wstring path = machine_->root() + L"\\";
    std::size_t left = length - path.size() - name.size();
    while (left > 101) {
      path += std::wstring(100, L'd') + L"\\";
      left -= 101;
    }
    if (left > 1) return path + std::wstring(left - 1, L'e') + L"\\" + name;
    return path + std::wstring(left, L'x') + name;
  }

 private:
  std::unique_ptr<TestMachine> machine_;
  std::unique_ptr<UnicodeFile> layer_;
};

inline std::string MachineName(const ::testing::TestParamInfo<MachineKind>& info) {
  return MachineKindName(info.param);
}

#define TOVAK_ON_EVERY_MACHINE(Fixture) \
  INSTANTIATE_TEST_SUITE_P(Machines, Fixture, ::testing::ValuesIn(::tovak::testing::MachineKinds()), \
                           ::tovak::testing::MachineName)

}  // namespace tovak::testing
