// The file layer every file and folder operation of the programs goes
// through: paths of any length, network paths and names in any script, text
// files in the ANSI code page and the five Unicode forms, and failures raised
// as NumberedError with a small set of well-known numbers that callers test
// and log. It reaches the machine only through the platform interfaces.
//
// Files are opened into numbered slots (1 to kSlotCount). Text operations
// take a code page; -1 means: detect on opening for input, the program's
// default on opening for output or append, and the slot's own afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/numbered_error.h"
#include "core/text_codec.h"
#include "platform/machine.h"
#include "services/run_log.h"

namespace tovak {

struct VersionResource {
  uint16_t file[4] = {0, 0, 0, 0};
  uint16_t product[4] = {0, 0, 0, 0};
  uint32_t flags = 0;
  std::wstring flagsText;  // "PreRelease Debug " for flags 1 + 2
};

// What ListFiles lists.
enum ListKind { kListFilesAndFolders = 1, kListFiles = 2, kListFolders = 3 };

class UnicodeFile {
 public:
  static constexpr int kSlotCount = 32;
  static constexpr int kAllSlots = -1;

  explicit UnicodeFile(const platform::Machine& machine);
  ~UnicodeFile();
  UnicodeFile(const UnicodeFile&) = delete;
  UnicodeFile& operator=(const UnicodeFile&) = delete;

  // ---- switches ----
  // Long-path mode prefixes source-side paths; both programs switch it on at start.
  void SetLongPathMode(bool on) { longPathMode_ = on; }
  // Destination prefixing also prefixes the paths an operation creates or writes.
  void SetDestinationPrefixing(bool on) { destinationPrefixing_ = on; }
  // The encoding of files written without naming one: the driving definition file's.
  void SetDefaultCodePage(int codePage) { defaultCodePage_ = codePage; }
  int DefaultCodePage() const { return defaultCodePage_; }
  // Paths never deleted: full paths, or "folder\prefix*.suffix" patterns.
  void SetProtectedPaths(std::vector<std::wstring> paths) { protectedPaths_ = std::move(paths); }
  // Where the verified copy writes its log lines (Setup's installation log).
  void SetLogSink(RunLog* log) { log_ = log; }
  // Called every hundred entries of a long walk, so that windows keep painting.
  void SetMessagePump(std::function<void()> pump) { pumpMessages_ = std::move(pump); }

  // ---- results of the last calls ----
  uint32_t LastSystemError() const { return lastSystemError_; }
  int32_t RecordedError() const { return recordedError_; }  // 53 after a DeleteMatching that found nothing
  const std::vector<std::wstring>& ListA() const { return listA_; }
  const std::vector<std::wstring>& ListB() const { return listB_; }
  int64_t ListingTotalSize() const { return listingTotalSize_; }
  uint64_t ListingStartTick() const { return listingStartTick_; }
  uint64_t ListingEndTick() const { return listingEndTick_; }
  void ClearListings();
  const std::vector<std::wstring>& CreatedFolders() const { return createdFolders_; }
  double InstalledSizeKb() const { return installedSizeKb_; }
  const VersionResource& LastVersion() const { return version_; }

  // ---- queries (never raise) ----
  bool FileExists(const std::wstring& path);
  // One attribute query where the name allows it, so much cheaper than
  // FileExists under some systems. A wrong "no" (a failing query) is possible,
  // so callers use it only where a new-file copy (which fails on an existing
  // file) follows.
  bool FileExistsByAttributes(const std::wstring& path);
  bool FolderExists(const std::wstring& path);
  int PathKind(const std::wstring& path);  // 0 nothing, 1 file, 2 folder
  int64_t FileSize(const std::wstring& path);
  bool ReadVersionResource(const std::wstring& path);
  // The size and free bytes of the volume that holds `folder`; false when it cannot be asked.
  bool DiskSpace(const std::wstring& folder, uint64_t& total, uint64_t& free);

  uint32_t GetAttr(const std::wstring& path);  // 0 for "normal"; raises
  bool SetAttributes(const std::wstring& path, uint32_t attributes);

  // ---- slots and text ----
  int FreeFileSlot();  // raises when every slot is taken
  void OpenForInput(const std::wstring& path, int slot, int& detectedCodePage, int requestedCodePage,
                    bool& bomPresent);
  void OpenForOutput(const std::wstring& path, int slot, int codePage, bool writeBom);
  void OpenForAppend(const std::wstring& path, int slot, int codePage, bool writeBom);
  void OpenForBinaryInput(const std::wstring& path, int slot);
  void OpenForBinaryOutput(const std::wstring& path, int slot);
  void CloseFile(int slot);  // kAllSlots closes every open slot
  bool ReadLine(int slot, std::wstring& text, int codePage = kCpDefault, bool crOnly = false);
  void WriteText(int slot, const std::wstring& text, int codePage = kCpDefault, bool addNewline = true);
  void WriteWholeFile(const std::wstring& path, const std::wstring& text, int codePage, bool writeBom);
  std::wstring GetContents(const std::wstring& path, int& codePage, int requestedCodePage, bool& bomPresent);
  std::string ReadBytes(int slot, int64_t count);
  void WriteBytes(int slot, const std::string& bytes, uint32_t& written);
  int64_t OpenFileSize(int slot) const;
  bool AtEndOfFile(int slot);
  int SlotCodePage(int slot) const;
  std::wstring BytesToText(const std::string& bytes, int codePage, int& detected);
  // Whether every character of `text` has its own bytes in the code page
  // (always true for the Unicode forms). Our own files fall back to UTF-8
  // where it is false.
  bool CanEncode(const std::wstring& text, int codePage);
  // The encoding for one of the programs' own files (the log, the uninstall
  // file) that will hold `text`: the default code page, or UTF-8 (written with
  // its mark, which the readers detect) where the default cannot hold it all.
  int OwnFileCodePage(const std::wstring& text);

  // ---- files ----
  bool DeleteFileLong(const std::wstring& path, bool useLongPath);
  bool UniRemoveFile(const std::wstring& path);
  bool CopyFileLong(const std::wstring& source, const std::wstring& target, bool failIfExists);
  bool NameU(const std::wstring& source, const std::wstring& target, bool preferCopyForLongFiles);
  bool UniMoveFile(const std::wstring& source, const std::wstring& target, bool useLongPath, bool resetSecurity,
                   bool undoOnSecurityFailure);
  // With `newFileOnly` an existing target is never written over: the copy
  // raises "File already exists" with the system error 80 instead.
  bool BestFileCopy(const std::wstring& source, const std::wstring& target, bool& verify, bool clearAttributes,
                    int64_t attributes, int64_t moveThreshold, bool newFileOnly = false);

  // ---- folders ----
  bool CreateFolderLong(const std::wstring& path, bool useLongPath);
  void UniCreateFolder(const std::wstring& path);
  bool RemoveFolderLong(const std::wstring& path, bool useLongPath);
  void UniRemoveEmptyFolder(const std::wstring& path);
  bool CreateFolderPath(const std::wstring& path, bool setAttributes, uint32_t attributes, bool firstMissingOnly);
  bool TestFolderWritable(const std::wstring& folder, int mode);
  void ListFiles(const std::wstring& folder, const std::wstring& pattern, int kind, bool recurse, bool append,
                 bool skipSpecialFolders, bool includeRoot, int capacityA, int capacityB);
  bool DeleteMatching(const std::wstring& folder, bool recurse, bool filesOnly, const std::wstring& pattern,
                      const std::wstring& skipText);

  // ---- process ----
  bool EnablePrivilege(bool enable, const std::wstring& privilegeName);
  void WaitSeconds(double seconds);
  std::wstring GetEnvironmentVariableU(const std::wstring& name);
  std::wstring GetCommandLineU();


 private:
  struct Slot {
    platform::FileHandle handle = 0;
    int codePage = 0;
    int64_t size = -1;
  };
  struct WalkState;

  // The path to pass to the system: made full and prefixed when `apply` and it
  // has at least `threshold` characters.
  std::wstring Prefixed(const std::wstring& path, bool apply, std::size_t threshold);
  Slot& CheckedSlot(int slot, const wchar_t* source);
  const Slot& CheckedSlot(int slot, const wchar_t* source) const;
  void OpenSlot(const std::wstring& path, int slot, platform::FileAccess access, platform::FileCreation creation,
                bool prefix, const wchar_t* source);
  std::wstring Decode(int codePage, const std::string& bytes);
  std::string Encode(int codePage, const std::wstring& text, bool* lossless = nullptr);
  int DetectOpenedEncoding(Slot& s, int requested, bool& bomPresent, int& detected);
  void WriteRaw(Slot& s, const std::string& bytes, const wchar_t* source);
  bool IsProtected(const std::wstring& path) const;
  void Log(const std::wstring& line);
  void Pump(std::size_t count);
  void StreamCopy(const std::wstring& source, const std::wstring& target, bool newFileOnly);
  bool CopyThenDelete(const std::wstring& source, const std::wstring& target, bool& copied);
  void ListWalk(const std::wstring& folder, const std::wstring& pattern, int kind, bool recurse,
                bool skipSpecialFolders, std::size_t capacity, std::size_t& seen);
  bool DeleteWalk(const std::wstring& folder, WalkState& state);
  bool TrySystem(platform::SysError error);

  platform::FileSystem& files_;
  platform::System& system_;
  platform::Environment& environment_;  // the code pages of text files
  Slot slots_[kSlotCount + 1];
  bool longPathMode_ = false;
  bool destinationPrefixing_ = false;
  int defaultCodePage_ = 0;
  std::vector<std::wstring> protectedPaths_;
  RunLog* log_ = nullptr;
  std::function<void()> pumpMessages_;
  uint32_t lastSystemError_ = 0;
  int32_t recordedError_ = 0;
  std::vector<std::wstring> listA_, listB_;
  int64_t listingTotalSize_ = 0;
  uint64_t listingStartTick_ = 0, listingEndTick_ = 0;
  std::vector<std::wstring> createdFolders_;
  double installedSizeKb_ = 0;
  VersionResource version_;
};

// A slot of the file layer that is closed when its guard goes, on every way
// out of the caller. Moving the guard hands the slot on, so that it is closed
// exactly once and never after another file took its number. Close() closes
// it earlier, where the file must be closed before the next step (before it
// is renamed, or moved over another).
class SlotGuard {
 public:
  SlotGuard() = default;  // holds no slot
  // The first free slot (FreeFileSlot: raises when every slot is taken); it
  // is the caller's once a file is opened in it.
  explicit SlotGuard(UnicodeFile& files) : files_(&files), slot_(files.FreeFileSlot()) {}
  ~SlotGuard() { Close(); }
  SlotGuard(SlotGuard&& other) noexcept : files_(other.files_), slot_(std::exchange(other.slot_, 0)) {}
  SlotGuard& operator=(SlotGuard&& other) noexcept;
  SlotGuard(const SlotGuard&) = delete;
  SlotGuard& operator=(const SlotGuard&) = delete;

  int Number() const { return slot_; }  // 0 when it holds none
  void Close();

 private:
  UnicodeFile* files_ = nullptr;
  int slot_ = 0;
};

}  // namespace tovak
