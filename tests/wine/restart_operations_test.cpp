// Restart operations and protected folders through the Win32 adapters, on the
// Windows that Wine provides. The pending renames are read back from the
// registry value the session manager works through at the next restart, with
// plain Win32 calls, and the value is put back as it was after each test.
// Wine keeps no access lists on files: the folders are checked to exist.
#include "services/restart_operations.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/text_case.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_machine.h"
#include "support/run_logs.h"
#include "support/scratch.h"

namespace tovak {
namespace {

using platform::ProtectedAccess;

const wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPendingRenames[] = L"PendingFileRenameOperations";

// The value's bytes, or none when it does not exist.
std::optional<std::vector<BYTE>> ReadPendingRenames() {
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS) return std::nullopt;
  platform::win32::UniqueRegistryKey key(raw);
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key.Get(), kPendingRenames, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  std::vector<BYTE> bytes(size);
  if (RegQueryValueExW(key.Get(), kPendingRenames, nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS)
    return std::nullopt;
  bytes.resize(size);
  return bytes;
}

void WritePendingRenames(const std::optional<std::vector<BYTE>>& bytes) {
  HKEY raw = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &raw), ERROR_SUCCESS);
  platform::win32::UniqueRegistryKey key(raw);
  if (bytes)
    RegSetValueExW(key.Get(), kPendingRenames, 0, REG_MULTI_SZ, bytes->data(), static_cast<DWORD>(bytes->size()));
  else
    RegDeleteValueW(key.Get(), kPendingRenames);
}

// The value's strings in pairs of source and target; a restart delete has an
// empty target. The list ends at the first empty source.
std::vector<std::wstring> PendingRenameStrings() {
  std::vector<std::wstring> all, pairs;
  std::optional<std::vector<BYTE>> bytes = ReadPendingRenames();
  if (!bytes) return pairs;
  std::wstring text(reinterpret_cast<const wchar_t*>(bytes->data()), bytes->size() / sizeof(wchar_t));
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = std::min(text.find(L'\0', start), text.size());
    all.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  for (std::size_t i = 0; i < all.size() && !all[i].empty(); i += 2) {
    pairs.push_back(all[i]);
    pairs.push_back(i + 1 < all.size() ? all[i + 1] : std::wstring());
  }
  return pairs;
}

std::wstring LongPathOf(const std::wstring& path) {
  wchar_t buffer[1024] = {};
  DWORD length = GetLongPathNameW(path.c_str(), buffer, 1024);
  return length > 0 && length < 1024 ? std::wstring(buffer, length) : path;
}

class RestartOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ReadPendingRenames();
    os_.Detect();
  }
  void TearDown() override { WritePendingRenames(saved_); }

  std::unique_ptr<testing::TestMachine> scratch_ = testing::MakeTestMachine(testing::MachineKind::Real);
  platform::Win32Machine real_;
  platform::Win32FileSystem& files_ = real_.files;
  platform::Win32System& system_ = real_.system;
  UnicodeFile unicode_{real_.machine};
  OSInfoReboot os_{system_};
  Win64Redirection redirection_{system_};
  ProgramLauncher launcher_{unicode_, system_, real_.programStart, &real_.processes};
  std::vector<std::wstring> log_;
  LinesRunLog runLog_{log_};
  Services services_{unicode_, os_, redirection_, launcher_, runLog_};
  std::optional<std::vector<BYTE>> saved_;
};

TEST_F(RestartOperationsTest, MovesAndDeletesLandInThePendingRenamesInOrder) {
  const std::wstring parked = scratch_->root() + L"\\a parked file.dat";
  const std::wstring target = scratch_->root() + L"\\target file.dll";
  scratch_->Put(parked, "new");
  scratch_->Put(target, "old");
  const std::wstring leftover = scratch_->root() + L"\\a leftover folder";
  ASSERT_TRUE(CreateDirectoryW(leftover.c_str(), nullptr));
  ASSERT_TRUE(ScheduleRestartReplace(real_.machine, services_, kPlatformNt, system_.SystemDirectory(), parked, target));
  ASSERT_TRUE(ScheduleRestartReplace(real_.machine, services_, kPlatformNt, system_.SystemDirectory(), leftover, L""));

  const std::vector<std::wstring> strings = PendingRenameStrings();
  ASSERT_GE(strings.size(), 4u);
  const std::vector<std::wstring> ours(strings.end() - 4, strings.end());
  ASSERT_EQ(ours[0].compare(0, 4, L"\\??\\"), 0) << ours[0];
  EXPECT_TRUE(EqualsNoCase(LongPathOf(ours[0].substr(4)), parked)) << ours[0];
  EXPECT_TRUE(EqualsNoCase(ours[1], L"!\\??\\" + target)) << ours[1];  // "!": replace the target
  EXPECT_TRUE(EqualsNoCase(LongPathOf(ours[2].substr(4)), leftover)) << ours[2];
  EXPECT_EQ(ours[3], L"");  // no target: a delete
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[0], L" - Reboot move op: " + ours[0].substr(4) + L"<TO>" + target);
  EXPECT_EQ(log_[1], L" - Reboot delete op: " + ours[2].substr(4));
}

TEST_F(RestartOperationsTest, ShortPathOfAMissingPathIsEmpty) {
  const std::wstring file = scratch_->root() + L"\\a rather long name.txt";
  scratch_->Put(file, "x");
  const std::wstring shortForm = ShortPathOf(files_, file);
  EXPECT_FALSE(shortForm.empty());
  EXPECT_TRUE(EqualsNoCase(LongPathOf(shortForm), file)) << shortForm;
  EXPECT_EQ(ShortPathOf(files_, scratch_->root() + L"\\missing.txt"), L"");
}

TEST_F(RestartOperationsTest, ProtectedFoldersAreMadeOfBothKinds) {
  for (ProtectedAccess kind : {ProtectedAccess::AdminsSystemFullUsersRead, ProtectedAccess::OwnerAdminsSystemOnly}) {
    const std::wstring folder = scratch_->root() + L"\\protected" + std::to_wstring(static_cast<int>(kind));
    ASSERT_EQ(files_.CreateProtectedFolder(folder, kind), platform::kOk);
    DWORD attributes = GetFileAttributesW(folder.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    // Setup, an administrator, still writes below it.
    scratch_->Put(folder + L"\\inside.dat", "x");
    EXPECT_EQ(scratch_->Get(folder + L"\\inside.dat"), "x");
    EXPECT_EQ(files_.CreateProtectedFolder(folder, kind), static_cast<platform::SysError>(ERROR_ALREADY_EXISTS));
  }
  EXPECT_FALSE(files_.IsProtectedFolder(scratch_->root() + L"\\missing"));
}

}  // namespace
}  // namespace tovak
