// Win32FileSystem against the Windows that Wine provides. Effects are checked
// with plain Win32 calls where the adapter's own answers could hide a fault.
#include "platform/win32/win32_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_api.h"
#include "support/held_file.h"

namespace tovak::platform {
namespace {

using win32::UniqueFile;
using win32::UniqueFind;
using win32::UniqueKernelHandle;
using ::tovak::testing::HeldByOtherProcess;
using ::tovak::testing::ThisProgram;
using ::tovak::testing::NextToThisProgram;

const std::wstring kLongPrefix = L"\\\\?\\";

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file) << "error " << GetLastError();
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
}

std::string ReadWholeFile(const std::wstring& path) {
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return "<error " + std::to_string(GetLastError()) + ">";
  std::string bytes(4096, '\0');
  DWORD read = 0;
  ReadFile(file.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr);
  bytes.resize(read);
  return bytes;
}

// Removes a folder tree whatever the length of its paths; `path` carries the
// long-path prefix.
void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  UniqueFind find(FindFirstFileW((path + L"\\*").c_str(), &data));
  while (find) {
    const std::wstring name = data.cFileName;
    const std::wstring child = path + L"\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (name != L"." && name != L"..") RemoveTree(child);
    } else {
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(child.c_str());
    }
    if (!FindNextFileW(find.Get(), &data)) break;
  }
  find.Reset();
  RemoveDirectoryW(path.c_str());
}

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// A drive letter that no volume uses.
std::wstring MissingDrive() {
  DWORD used = GetLogicalDrives();
  wchar_t letter = L'Q';
  while (letter < L'Z' && (used & (1u << (letter - L'A')))) ++letter;
  return std::wstring(1, letter) + L":";
}

// A file handle of the adapter, closed at the end of the test whatever happens.
class OpenedFile {
 public:
  explicit OpenedFile(FileSystem& fs) : fs_(fs) {}
  ~OpenedFile() {
    if (handle_) fs_.Close(handle_);
  }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;
  SysError Open(const std::wstring& path, FileAccess access, FileCreation creation, uint32_t share) {
    return fs_.Open(path, access, creation, share, handle_);
  }
  FileHandle Get() const { return handle_; }

 private:
  FileSystem& fs_;
  FileHandle handle_ = 0;
};

class Win32FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
    root_ = std::wstring(temp) + L"tovak-w32fs-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter);
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr)) << "error " << GetLastError();
  }
  void TearDown() override {
    RemoveTree(kLongPrefix + root_);
    EXPECT_FALSE(Exists(root_)) << "scratch folder left behind";
  }
  std::wstring Path(const std::wstring& name) const { return root_ + L"\\" + name; }

  Win32FileSystem fs_;
  std::wstring root_;
};

std::vector<std::wstring> Names(const std::vector<FindEntry>& entries) {
  std::vector<std::wstring> names;
  for (const FindEntry& e : entries) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

// --- Long paths ---

TEST_F(Win32FileSystemTest, PrefixedPathsOver260CharactersWorkForEveryOperation) {
  const std::wstring outer = kLongPrefix + Path(std::wstring(120, L'f'));
  const std::wstring folder = outer + L"\\" + std::wstring(120, L'g');
  const std::wstring file = folder + L"\\" + std::wstring(40, L'h') + L".txt";
  const std::wstring copy = folder + L"\\copy-" + std::wstring(40, L'i') + L".txt";
  const std::wstring moved = folder + L"\\moved-" + std::wstring(40, L'j') + L".txt";
  ASSERT_GT(file.size(), 300u);
  const std::string content = "beyond MAX_PATH";

  ASSERT_EQ(fs_.CreateFolder(outer), kOk);
  ASSERT_EQ(fs_.CreateFolder(folder), kOk);
  {
    OpenedFile out(fs_);
    ASSERT_EQ(out.Open(file, FileAccess::Write, FileCreation::CreateNew, 0), kOk);
    uint32_t done = 0;
    ASSERT_EQ(fs_.Write(out.Get(), content.data(), static_cast<uint32_t>(content.size()), done), kOk);
    EXPECT_EQ(done, content.size());
  }
  EXPECT_EQ(ReadWholeFile(file), content);
  {
    OpenedFile in(fs_);
    ASSERT_EQ(in.Open(file, FileAccess::Read, FileCreation::OpenExisting, kShareRead), kOk);
    std::string back(64, '\0');
    uint32_t done = 0;
    ASSERT_EQ(fs_.Read(in.Get(), &back[0], static_cast<uint32_t>(back.size()), done), kOk);
    EXPECT_EQ(back.substr(0, done), content);
  }
  ASSERT_EQ(fs_.Copy(file, copy, true), kOk);
  ASSERT_EQ(fs_.Move(copy, moved, 0), kOk);
  EXPECT_FALSE(Exists(copy));
  EXPECT_EQ(ReadWholeFile(moved), content);

  std::vector<FindEntry> found;
  ASSERT_EQ(fs_.FindFiles(folder + L"\\*.txt", found), kOk);
  ASSERT_EQ(found.size(), 2u);
  for (const FindEntry& e : found) EXPECT_EQ(e.size, static_cast<int64_t>(content.size()));

  EXPECT_EQ(fs_.Delete(file), kOk);
  EXPECT_EQ(fs_.Delete(moved), kOk);
  EXPECT_EQ(fs_.RemoveFolder(folder), kOk);
  EXPECT_EQ(fs_.RemoveFolder(outer), kOk);
  EXPECT_FALSE(Exists(outer));
}

// The spellings the uninstaller's guard makes canonical: names end without
// dots and blanks, and short names are long again.
TEST_F(Win32FileSystemTest, FullPathDropsTrailingDotsAndLongPathUndoesShortNames) {
  const std::wstring folder = Path(L"A Long Folder Name");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  std::wstring full, shortPath, longPath;
  ASSERT_EQ(fs_.FullPath(folder + L". .", full), kOk);
  EXPECT_EQ(full, folder);
  ASSERT_EQ(fs_.ShortPath(folder, shortPath), kOk);
  ASSERT_EQ(fs_.LongPath(shortPath, longPath), kOk);
  EXPECT_EQ(_wcsicmp(longPath.c_str(), folder.c_str()), 0) << shortPath;
  EXPECT_NE(fs_.LongPath(Path(L"missing"), longPath), kOk);
}

TEST_F(Win32FileSystemTest, UnprefixedPathOf300CharactersFails) {
  if (RunningUnderWine()) GTEST_SKIP() << "Wine 8 sets no MAX_PATH limit: both calls succeed there";
  const std::wstring outer = Path(std::wstring(100, L'p'));
  ASSERT_EQ(fs_.CreateFolder(outer), kOk);
  const std::wstring longPath = outer + L"\\" + std::wstring(300 - outer.size() - 1, L'q');
  ASSERT_EQ(longPath.size(), 300u);

  EXPECT_NE(fs_.CreateFolder(longPath), kOk);
  OpenedFile file(fs_);
  EXPECT_NE(file.Open(longPath, FileAccess::Write, FileCreation::CreateAlways, 0), kOk);
  EXPECT_FALSE(Exists(kLongPrefix + longPath));
}

// --- Open, access and sharing ---

TEST_F(Win32FileSystemTest, OpenReportsWhyItFailed) {
  WriteWholeFile(Path(L"there.txt"), "x");
  struct Case {
    const wchar_t* path;
    FileCreation creation;
    SysError expected;
  } cases[] = {
      {L"missing.txt", FileCreation::OpenExisting, kErrorFileNotFound},
      {L"missing\\file.txt", FileCreation::OpenExisting, kErrorPathNotFound},
      {L"missing\\file.txt", FileCreation::CreateAlways, kErrorPathNotFound},
      {L"there.txt", FileCreation::CreateNew, kErrorFileExists},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::string(c.path, c.path + wcslen(c.path)));
    OpenedFile file(fs_);
    EXPECT_EQ(file.Open(Path(c.path), FileAccess::Read, c.creation, kShareRead), c.expected);
    EXPECT_EQ(file.Get(), 0u);
  }
}

TEST_F(Win32FileSystemTest, HandleAllowsOnlyTheAccessAskedFor) {
  WriteWholeFile(Path(L"f.txt"), "abc");
  struct Case {
    const char* name;
    FileAccess access;
    bool read;  // otherwise write
    SysError expected;
  } cases[] = {
      {"query cannot read", FileAccess::Query, true, kErrorAccessDenied},
      {"query cannot write", FileAccess::Query, false, kErrorAccessDenied},
      {"read can read", FileAccess::Read, true, kOk},
      {"read cannot write", FileAccess::Read, false, kErrorAccessDenied},
      {"write cannot read", FileAccess::Write, true, kErrorAccessDenied},
      {"write can write", FileAccess::Write, false, kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedFile file(fs_);
    ASSERT_EQ(file.Open(Path(L"f.txt"), c.access, FileCreation::OpenExisting, kShareRead | kShareWrite), kOk);
    char buffer[3] = {'x', 'y', 'z'};
    uint32_t done = 0;
    SysError error = c.read ? fs_.Read(file.Get(), buffer, 3, done) : fs_.Write(file.Get(), buffer, 3, done);
    EXPECT_EQ(error, c.expected);
    int64_t size = 0;
    EXPECT_EQ(fs_.GetSize(file.Get(), size), kOk) << "every access may ask the size";
    EXPECT_EQ(size, 3);
  }
}

TEST_F(Win32FileSystemTest, ShareBitsDecideWhatOthersMayDo) {
  using Second = std::function<SysError(Win32FileSystem&, const std::wstring&)>;
  auto openAs = [](FileAccess access) {
    return [access](Win32FileSystem& fs, const std::wstring& path) {
      OpenedFile other(fs);
      return other.Open(path, access, FileCreation::OpenExisting, kShareRead | kShareWrite | kShareDelete);
    };
  };
  Second remove = [](Win32FileSystem& fs, const std::wstring& path) { return fs.Delete(path); };
  struct Case {
    const char* name;
    uint32_t firstShare;
    Second second;
    SysError expected;
  } cases[] = {
      {"shared read lets others read", kShareRead, openAs(FileAccess::Read), kOk},
      {"shared read keeps writers out", kShareRead, openAs(FileAccess::Write), kErrorSharingViolation},
      {"shared write lets others write", kShareRead | kShareWrite, openAs(FileAccess::Write), kOk},
      {"no shared delete keeps deleters out", kShareRead | kShareWrite, remove, kErrorSharingViolation},
      {"shared delete lets others delete", kShareRead | kShareDelete, remove, kOk},
      {"no sharing keeps readers out", 0, openAs(FileAccess::Read), kErrorSharingViolation},
      {"no sharing still lets others query", 0, openAs(FileAccess::Query), kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring path = Path(L"shared.txt");
    WriteWholeFile(path, "data");
    {
      OpenedFile first(fs_);
      ASSERT_EQ(first.Open(path, FileAccess::Read, FileCreation::OpenExisting, c.firstShare), kOk);
      EXPECT_EQ(c.second(fs_, path), c.expected);
    }
    DeleteFileW(path.c_str());
  }
}

TEST_F(Win32FileSystemTest, SeekCountsFromEachOriginAndReadStopsAtTheEnd) {
  WriteWholeFile(Path(L"digits.txt"), "0123456789");
  OpenedFile file(fs_);
  ASSERT_EQ(file.Open(Path(L"digits.txt"), FileAccess::Read, FileCreation::OpenExisting, kShareRead), kOk);
  int64_t position = -1;
  char buffer[16] = {};
  uint32_t done = 0;

  ASSERT_EQ(fs_.Seek(file.Get(), 3, SeekOrigin::Begin, position), kOk);
  EXPECT_EQ(position, 3);
  ASSERT_EQ(fs_.Read(file.Get(), buffer, 4, done), kOk);
  EXPECT_EQ(std::string(buffer, done), "3456");
  ASSERT_EQ(fs_.Seek(file.Get(), -2, SeekOrigin::Current, position), kOk);
  EXPECT_EQ(position, 5);
  ASSERT_EQ(fs_.Seek(file.Get(), -1, SeekOrigin::End, position), kOk);
  EXPECT_EQ(position, 9);
  ASSERT_EQ(fs_.Read(file.Get(), buffer, sizeof(buffer), done), kOk);
  EXPECT_EQ(std::string(buffer, done), "9");
  EXPECT_EQ(fs_.Read(file.Get(), buffer, sizeof(buffer), done), kOk) << "the end of a file is no error";
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(fs_.Seek(file.Get(), -1, SeekOrigin::Begin, position), static_cast<SysError>(ERROR_NEGATIVE_SEEK));
}

// Every size and offset goes through 64 bits; a 32-bit slip shows past 4 GiB.
// The file is sparse, so it costs no disk space.
TEST_F(Win32FileSystemTest, SizesAndOffsetsPast4GiBSurvive) {
  const int64_t gap = (int64_t{5} << 30) + 7;
  const std::wstring path = Path(L"big.bin");
  {
    OpenedFile out(fs_);
    ASSERT_EQ(out.Open(path, FileAccess::Write, FileCreation::CreateNew, 0), kOk);
    int64_t position = 0;
    ASSERT_EQ(fs_.Seek(out.Get(), gap, SeekOrigin::Begin, position), kOk);
    EXPECT_EQ(position, gap);
    uint32_t done = 0;
    ASSERT_EQ(fs_.Write(out.Get(), "end", 3, done), kOk);
    int64_t size = 0;
    ASSERT_EQ(fs_.GetSize(out.Get(), size), kOk);
    EXPECT_EQ(size, gap + 3);
  }
  FileAttributeData attributes;
  ASSERT_EQ(fs_.GetAttributes(path, attributes), kOk);
  EXPECT_EQ(attributes.size, gap + 3);
  std::vector<FindEntry> found;
  ASSERT_EQ(fs_.FindFiles(path, found), kOk);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].size, gap + 3);

  OpenedFile in(fs_);
  ASSERT_EQ(in.Open(path, FileAccess::Read, FileCreation::OpenExisting, kShareRead), kOk);
  int64_t position = 0;
  ASSERT_EQ(fs_.Seek(in.Get(), -3, SeekOrigin::End, position), kOk);
  EXPECT_EQ(position, gap);
  char tail[3] = {};
  uint32_t done = 0;
  ASSERT_EQ(fs_.Read(in.Get(), tail, 3, done), kOk);
  EXPECT_EQ(std::string(tail, done), "end");
}

// --- Copy, move, delete, folders, attributes ---

TEST_F(Win32FileSystemTest, CopyAndMoveReplaceOnlyWhenAskedTo) {
  using Operation = std::function<SysError(Win32FileSystem&, const std::wstring&, const std::wstring&)>;
  struct Case {
    const char* name;
    Operation operation;
    SysError expected;
    const char* targetAfter;
    bool sourceRemains;
  } cases[] = {
      {"copy that must not overwrite", [](auto& fs, auto& s, auto& t) { return fs.Copy(s, t, true); },
       kErrorFileExists, "old", true},
      {"copy that may overwrite", [](auto& fs, auto& s, auto& t) { return fs.Copy(s, t, false); }, kOk, "new",
       true},
      {"plain move", [](auto& fs, auto& s, auto& t) { return fs.Move(s, t, 0); }, kErrorAlreadyExists, "old",
       true},
      {"replacing move", [](auto& fs, auto& s, auto& t) { return fs.Move(s, t, kMoveReplaceExisting); }, kOk,
       "new", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(Path(L"source"), "new");
    WriteWholeFile(Path(L"target"), "old");
    EXPECT_EQ(c.operation(fs_, Path(L"source"), Path(L"target")), c.expected);
    EXPECT_EQ(ReadWholeFile(Path(L"target")), c.targetAfter);
    EXPECT_EQ(Exists(Path(L"source")), c.sourceRemains);
    DeleteFileW(Path(L"source").c_str());
  }
}

TEST_F(Win32FileSystemTest, DeleteAndFoldersReportWhyTheyFailed) {
  ASSERT_TRUE(CreateDirectoryW(Path(L"full").c_str(), nullptr));
  WriteWholeFile(Path(L"full\\inside.txt"), "x");
  WriteWholeFile(Path(L"locked.txt"), "x");
  ASSERT_TRUE(SetFileAttributesW(Path(L"locked.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  using Operation = std::function<SysError(Win32FileSystem&, const std::wstring&)>;
  Operation remove = [](auto& fs, auto& p) { return fs.Delete(p); };
  Operation createFolder = [](auto& fs, auto& p) { return fs.CreateFolder(p); };
  Operation removeFolder = [](auto& fs, auto& p) { return fs.RemoveFolder(p); };
  struct Case {
    const char* name;
    Operation operation;
    const wchar_t* path;
    SysError expected;
  } cases[] = {
      {"delete a missing file", remove, L"missing.txt", kErrorFileNotFound},
      {"delete a read-only file", remove, L"locked.txt", kErrorAccessDenied},
      {"delete a folder", remove, L"full", kErrorAccessDenied},
      {"create an existing folder", createFolder, L"full", kErrorAlreadyExists},
      {"create in a missing folder", createFolder, L"missing\\new", kErrorPathNotFound},
      {"remove a folder with files", removeFolder, L"full", kErrorDirNotEmpty},
      {"remove a missing folder", removeFolder, L"missing", kErrorFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.operation(fs_, Path(c.path)), c.expected);
  }
  EXPECT_TRUE(Exists(Path(L"locked.txt")));
  EXPECT_TRUE(Exists(Path(L"full\\inside.txt")));
}

TEST_F(Win32FileSystemTest, AttributesAreWrittenAndReadBack) {
  WriteWholeFile(Path(L"f.txt"), "12345");
  ASSERT_EQ(fs_.SetAttributes(Path(L"f.txt"), kAttrHidden | kAttrReadOnly), kOk);
  EXPECT_EQ(GetFileAttributesW(Path(L"f.txt").c_str()) & (kAttrHidden | kAttrReadOnly), kAttrHidden | kAttrReadOnly);

  FileAttributeData data;
  ASSERT_EQ(fs_.GetAttributes(Path(L"f.txt"), data), kOk);
  EXPECT_EQ(data.attributes & (kAttrHidden | kAttrReadOnly | kAttrDirectory), kAttrHidden | kAttrReadOnly);
  EXPECT_EQ(data.size, 5);
  ASSERT_EQ(fs_.GetAttributes(root_, data), kOk);
  EXPECT_NE(data.attributes & kAttrDirectory, 0u);
  EXPECT_EQ(fs_.GetAttributes(Path(L"missing"), data), kErrorFileNotFound);
  EXPECT_EQ(fs_.SetAttributes(Path(L"missing"), kAttrHidden), kErrorFileNotFound);
}

// --- Finding files ---

TEST_F(Win32FileSystemTest, FindFilesListsMatchesWithSizesAndAttributes) {
  WriteWholeFile(Path(L"a.txt"), "aaa");
  WriteWholeFile(Path(L"b.txt"), "bbbbb");
  WriteWholeFile(Path(L"c.log"), "c");
  ASSERT_TRUE(CreateDirectoryW(Path(L"sub").c_str(), nullptr));

  std::vector<FindEntry> found;
  ASSERT_EQ(fs_.FindFiles(Path(L"*.txt"), found), kOk);
  ASSERT_EQ(found.size(), 2u);
  std::sort(found.begin(), found.end(), [](const FindEntry& x, const FindEntry& y) { return x.name < y.name; });
  EXPECT_EQ(found[0].name, L"a.txt");
  EXPECT_EQ(found[0].size, 3);
  EXPECT_EQ(found[1].name, L"b.txt");
  EXPECT_EQ(found[1].size, 5);
  EXPECT_EQ(found[0].attributes & kAttrDirectory, 0u);

  ASSERT_EQ(fs_.FindFiles(Path(L"*"), found), kOk);
  EXPECT_EQ(Names(found), (std::vector<std::wstring>{L".", L"..", L"a.txt", L"b.txt", L"c.log", L"sub"}));
  for (const FindEntry& e : found) {
    if (e.name == L"sub") {
      EXPECT_NE(e.attributes & kAttrDirectory, 0u);
    }
  }
}

TEST_F(Win32FileSystemTest, FindFilesWithoutMatchEmptiesTheList) {
  WriteWholeFile(Path(L"a.txt"), "a");
  struct Case {
    const wchar_t* pattern;
    SysError expected;
  } cases[] = {
      {L"*.none", kErrorFileNotFound},
      {L"missing\\*", kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    std::vector<FindEntry> found{{L"stale", 0, 1}};
    EXPECT_EQ(fs_.FindFiles(Path(c.pattern), found), c.expected);
    EXPECT_TRUE(found.empty());
  }
}

// --- Shell move ---

constexpr uint32_t kQuietShellMove = kFofSilent | kFofNoConfirmation | kFofNoConfirmMkdir | kFofNoErrorUi;

TEST_F(Win32FileSystemTest, ShellMoveMovesFilesAndFolders) {
  WriteWholeFile(Path(L"file.txt"), "moved");
  ASSERT_TRUE(CreateDirectoryW(Path(L"folder").c_str(), nullptr));
  WriteWholeFile(Path(L"folder\\inner.txt"), "inner");

  EXPECT_EQ(fs_.ShellMove(Path(L"file.txt"), Path(L"renamed.txt"), kQuietShellMove), kOk);
  EXPECT_FALSE(Exists(Path(L"file.txt")));
  EXPECT_EQ(ReadWholeFile(Path(L"renamed.txt")), "moved");

  EXPECT_EQ(fs_.ShellMove(Path(L"folder"), Path(L"elsewhere"), kQuietShellMove), kOk);
  EXPECT_FALSE(Exists(Path(L"folder")));
  EXPECT_EQ(ReadWholeFile(Path(L"elsewhere\\inner.txt")), "inner");
}

// Wine's shell answers 0 to most moves that fail (missing source, held file,
// folder into itself) and replaces an existing target; a move to a drive that
// does not exist it refuses, as Windows does.
TEST_F(Win32FileSystemTest, ShellMoveToAMissingDriveFailsAndLeavesTheSource) {
  WriteWholeFile(Path(L"file.txt"), "stays");
  SysError error = fs_.ShellMove(Path(L"file.txt"), MissingDrive() + L"\\file.txt", kQuietShellMove);
  RecordProperty("ShellMoveToMissingDrive", static_cast<int>(error));
  EXPECT_NE(error, kOk);
  EXPECT_EQ(ReadWholeFile(Path(L"file.txt")), "stays");
}

// --- Volumes ---

// The scratch folder and its drive's root name the same volume; a missing drive has none.
TEST_F(Win32FileSystemTest, DiskSpaceIsThatOfTheVolumeHoldingTheFolder) {
  uint64_t total = 0, free = 0, rootTotal = 0, rootFree = 0;
  ASSERT_EQ(fs_.DiskSpace(root_, total, free), kOk);
  ASSERT_EQ(fs_.DiskSpace(root_.substr(0, 3), rootTotal, rootFree), kOk);
  EXPECT_GT(total, 0u);
  EXPECT_GT(free, 0u);
  EXPECT_LE(free, total);
  EXPECT_EQ(total, rootTotal);
  RecordProperty("DiskTotalMiB", std::to_string(total >> 20));
  EXPECT_NE(fs_.DiskSpace(MissingDrive() + L"\\", total, free), kOk);
  EXPECT_NE(fs_.DiskSpace(Path(L"no such folder"), total, free), kOk);
}

// --- Another process holding a file ---

TEST_F(Win32FileSystemTest, FileHeldByAnotherProcessCannotBeOpenedDeletedOrRenamed) {
  const std::wstring path = Path(L"held.dat");
  WriteWholeFile(path, "held");
  HeldByOtherProcess holder(path);
  ASSERT_TRUE(holder.Holding()) << "tovak_hold_file did not start";

  OpenedFile reader(fs_);
  EXPECT_EQ(reader.Open(path, FileAccess::Read, FileCreation::OpenExisting, kShareRead | kShareWrite),
            kErrorSharingViolation);
  OpenedFile writer(fs_);
  EXPECT_EQ(writer.Open(path, FileAccess::Write, FileCreation::OpenExisting, kShareRead | kShareWrite),
            kErrorSharingViolation);
  EXPECT_EQ(fs_.Delete(path), kErrorSharingViolation);
  EXPECT_EQ(fs_.Move(path, Path(L"renamed.dat"), 0), kErrorSharingViolation);
  EXPECT_EQ(fs_.Copy(path, Path(L"copied.dat"), false), kErrorSharingViolation);
  EXPECT_TRUE(Exists(path));
  EXPECT_FALSE(Exists(Path(L"renamed.dat")));

  holder.Release();
  EXPECT_EQ(fs_.Delete(path), kOk) << "let go of by the other process";
}

// --- Access lists, versions, full paths ---

TEST_F(Win32FileSystemTest, EmptyAccessListIsAcceptedForAnExistingFileOnly) {
  // Wine accepts the list but stores none, so only the answers can be checked.
  WriteWholeFile(Path(L"f.txt"), "x");
  const uint32_t information = kDaclSecurityInformation | kUnprotectedDaclSecurityInformation;
  EXPECT_EQ(fs_.SetEmptyAccessList(Path(L"f.txt"), information), kOk);
  EXPECT_EQ(fs_.SetEmptyAccessList(Path(L"missing.txt"), information), kErrorFileNotFound);
}

TEST_F(Win32FileSystemTest, ReadFixedVersionTakesTheResourceValuesAndMaskedFlags) {
  FixedVersionInfo info;
  ASSERT_TRUE(fs_.ReadFixedVersion(ThisProgram(), info));  // test_version.rc
  EXPECT_EQ(info.fileVersionMS, 0x00010002u);
  EXPECT_EQ(info.fileVersionLS, 0x00030004u);
  EXPECT_EQ(info.productVersionMS, 0x00050006u);
  EXPECT_EQ(info.productVersionLS, 0x00070008u);
  EXPECT_EQ(info.flags, 0x3u) << "0x43 masked with 0x3f";
}

TEST_F(Win32FileSystemTest, ReadFixedVersionFailsWithoutAResource) {
  WriteWholeFile(Path(L"plain.exe"), "MZ not really a program");
  for (const std::wstring& path :
       {NextToThisProgram(L"tovak_hold_file.exe"), Path(L"plain.exe"), Path(L"missing.exe")}) {
    FixedVersionInfo info;
    EXPECT_FALSE(fs_.ReadFixedVersion(path, info)) << std::string(path.begin(), path.end());
  }
}

TEST_F(Win32FileSystemTest, FullPathResolvesDotsSlashesAndLongPaths) {
  wchar_t current[MAX_PATH + 1] = {};
  ASSERT_NE(GetCurrentDirectoryW(MAX_PATH + 1, current), 0u);
  const std::wstring deep(300, L'd');
  struct Case {
    std::wstring path, expected;
  } cases[] = {
      {L"C:\\a\\..\\b", L"C:\\b"},
      {L"C:\\a\\.\\b\\", L"C:\\a\\b\\"},
      {L"C:/a/b", L"C:\\a\\b"},
      {L"C:\\" + deep + L"\\x\\..\\y", L"C:\\" + deep + L"\\y"},
      {L"relative.txt", std::wstring(current) + (current[wcslen(current) - 1] == L'\\' ? L"" : L"\\") +
                            L"relative.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
    std::wstring full = L"stale";
    ASSERT_EQ(fs_.FullPath(c.path, full), kOk);
    EXPECT_EQ(full, c.expected);
  }
}

}  // namespace
}  // namespace tovak::platform
