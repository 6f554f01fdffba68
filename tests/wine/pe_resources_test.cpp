// What Windows itself makes of an image the resource writer changed: its
// loader finds the new resources by its own lookup, and imagehlp agrees with
// the checksum.
#include "pack/pe_resources.h"

#include <gtest/gtest.h>

#include "platform/win32/win32_api.h"
#include "support/held_file.h"
#include "support/scratch.h"

#include <imagehlp.h>

namespace tovak::testing {
namespace {

std::string Payload(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  return bytes;
}

std::string Loaded(HMODULE module, LPCWSTR type, LPCWSTR name) {
  HRSRC found = FindResourceW(module, name, type);
  if (found == nullptr) return "<not found, error " + std::to_string(GetLastError()) + ">";
  HGLOBAL data = LoadResource(module, found);
  if (data == nullptr) return "<not loaded>";
  return std::string(static_cast<const char*>(LockResource(data)), SizeofResource(module, found));
}

TEST(PeResourcesUnderWindows, TheLoaderFindsWhatWasWritten) {
  std::unique_ptr<TestMachine> machine = MakeTestMachine(MachineKind::Real);
  const std::string original = machine->Get(NextToThisProgram(L"tovak_hold_file.exe"));
  ASSERT_FALSE(original.empty());

  // A new section first, then the writer's own section rewritten in place;
  // several named types, so that a directory out of order would be missed.
  const std::string definition = Payload(5000);
  std::string image = pack::SetResource(original, pack::kRtRcData, 17, 0, definition);
  const std::u16string types[] = {u"ZULU", u"ALPHA", u"MIKE"};
  for (const std::u16string& type : types) image = pack::SetResource(image, type, u"DEFINITION", 0x409, "named");
  image = pack::SetResource(image, pack::kRtRcData, 17, 0, definition + definition);
  const std::wstring path = machine->root() + L"\\written.exe";
  machine->Put(path, image);

  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_EQ(Loaded(module, MAKEINTRESOURCEW(10), MAKEINTRESOURCEW(17)), definition + definition);
  for (LPCWSTR type : {L"ZULU", L"ALPHA", L"MIKE"}) EXPECT_EQ(Loaded(module, type, L"DEFINITION"), "named");
  FreeLibrary(module);

  DWORD stored = 0, computed = 0;
  ASSERT_EQ(MapFileAndCheckSumW(path.c_str(), &stored, &computed), static_cast<DWORD>(CHECKSUM_SUCCESS));
  EXPECT_EQ(stored, computed);
}

}  // namespace
}  // namespace tovak::testing
