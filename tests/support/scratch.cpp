#include "support/scratch.h"

#include <atomic>

#include "core/paths.h"
#include "platform/memory/memory_machine.h"

#ifdef _WIN32
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_machine.h"
#endif

namespace tovak::testing {

using namespace platform;

namespace {

void MakeFolders(FileSystem& files, const std::wstring& folder) {
  if (folder.size() <= 3) return;
  FileAttributeData data;
  if (files.GetAttributes(AddLongPathPrefix(folder), data) == kOk) return;
  MakeFolders(files, SplitFolderAndName(folder).folder);
  files.CreateFolder(AddLongPathPrefix(folder));
}

class MemoryTestMachine final : public TestMachine {
 public:
  MemoryTestMachine() {
    root_ = L"C:\\Scratch";
    m_.files.AddFolder(root_);
    scratchKey_ = {RegistryRoot::CurrentUser, L"Software\\TovakTest"};
    bool created = false;
    m_.registry.CreateKey(scratchKey_, created);
  }
  Machine& machine() override { return m_.machine; }

 private:
  MemoryMachine m_;
};

#ifdef _WIN32
class RealTestMachine final : public TestMachine {
 public:
  RealTestMachine() {
    static std::atomic<int> counter{0};
    std::wstring unique = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"tovak-test-" + unique;
    RemoveTree(real_.files, root_);
    MakeFolders(real_.files, root_);
    scratchKey_ = {RegistryRoot::CurrentUser, L"Software\\TovakTest-" + unique};
    RemoveKeyTree(real_.registry, scratchKey_);
    bool created = false;
    real_.registry.CreateKey(scratchKey_, created);
  }
  ~RealTestMachine() override {
    RemoveTree(real_.files, root_);
    RemoveKeyTree(real_.registry, scratchKey_);
  }
  Machine& machine() override { return real_.machine; }

 private:
  Win32Machine real_;
};
#endif

}  // namespace

std::vector<MachineKind> MachineKinds() {
#ifdef _WIN32
  return {MachineKind::Memory, MachineKind::Real};
#else
  return {MachineKind::Memory};
#endif
}

std::string MachineKindName(MachineKind kind) { return kind == MachineKind::Memory ? "Memory" : "Real"; }

std::unique_ptr<TestMachine> MakeTestMachine(MachineKind kind) {
#ifdef _WIN32
  if (kind == MachineKind::Real) return std::make_unique<RealTestMachine>();
#endif
  (void)kind;
  return std::make_unique<MemoryTestMachine>();
}

void TestMachine::Put(const std::wstring& path, const std::string& bytes) {
  FileSystem& files = machine().files;
  MakeFolders(files, SplitFolderAndName(path).folder);
  FileHandle h = 0;
  if (files.Open(AddLongPathPrefix(path), FileAccess::Write, FileCreation::CreateAlways, 0, h) != kOk) return;
  uint32_t done = 0;
  if (!bytes.empty()) files.Write(h, bytes.data(), static_cast<uint32_t>(bytes.size()), done);
  files.Close(h);
}

std::string TestMachine::Get(const std::wstring& path) {
  FileSystem& files = machine().files;
  FileHandle h = 0;
  if (files.Open(AddLongPathPrefix(path), FileAccess::Read, FileCreation::OpenExisting, kShareRead | kShareWrite, h) !=
      kOk)
    return std::string();
  int64_t size = 0;
  files.GetSize(h, size);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  uint32_t done = 0;
  if (size > 0) files.Read(h, &bytes[0], static_cast<uint32_t>(size), done);
  files.Close(h);
  bytes.resize(done);
  return bytes;
}

bool TestMachine::Exists(const std::wstring& path) {
  FileAttributeData data;
  return machine().files.GetAttributes(AddLongPathPrefix(path), data) == kOk;
}

void RemoveKeyTree(Registry& registry, const RegistryKey& key) {
  std::vector<std::wstring> subkeys;
  registry.ListSubkeys(key, subkeys);
  for (const auto& name : subkeys) RemoveKeyTree(registry, {key.root, key.path + L"\\" + name, key.view});
  registry.DeleteKey(key);
}

void RemoveTree(FileSystem& files, const std::wstring& folder) {
  std::vector<FindEntry> entries;
  files.FindFiles(AddLongPathPrefix(folder) + L"\\*", entries);
  for (const auto& e : entries) {
    if (e.name == L"." || e.name == L"..") continue;
    std::wstring full = folder + L"\\" + e.name;
    files.SetAttributes(AddLongPathPrefix(full), kAttrNormal);
    if (e.attributes & kAttrDirectory) {
      RemoveTree(files, full);
    } else {
      files.Delete(AddLongPathPrefix(full));
    }
  }
  files.SetAttributes(AddLongPathPrefix(folder), kAttrDirectory);
  files.RemoveFolder(AddLongPathPrefix(folder));
}

}  // namespace tovak::testing
