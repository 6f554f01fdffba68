/*
 * Implements the file layer's existence and size queries, attribute and version reads, the
 * protected-path test, process helpers and the numbered slot table, all over the platform's
 * file-system and system interfaces. Most calls store the platform's result in lastSystemError_
 * through TrySystem, so a caller can read the cause after a false return. Paths go through
 * Prefixed, which makes them full and adds the long-path prefix only when asked and long enough.
 * Slots 1 to kSlotCount hold open handles; array index 0 stays unused, and a handle of 0 marks a
 * free slot.
 */
#include "services/unicode_file.h"

#include "core/paths.h"
#include "core/text_case.h"

namespace tovak {

using namespace platform;

UnicodeFile::UnicodeFile(const Machine& machine)
    : files_(machine.files), system_(machine.system), environment_(machine.environment) {}

// Any slot still open is closed here, so no handle outlives the layer.
UnicodeFile::~UnicodeFile() { CloseFile(kAllSlots); }

std::wstring UnicodeFile::Prefixed(const std::wstring& path, bool apply, std::size_t threshold) {
  // A threshold of 0 prefixes every path when `apply` is true; a path already carrying the prefix
  // is passed through untouched.
  if (!apply || path.size() < threshold || HasLongPathPrefix(path)) return path;
  // "\\?\" switches off the system's handling of "." and "..", so the path is
  // made full before it gets the prefix.
  std::wstring full;
  // When the full form cannot be had, the path as given is prefixed instead.
  if (files_.FullPath(path, full) != kOk || full.empty()) full = path;
  return AddLongPathPrefix(full);
}

bool UnicodeFile::TrySystem(SysError error) {
  lastSystemError_ = error;
  return error == kOk;
}

void UnicodeFile::Log(const std::wstring& line) {
  if (log_) log_->Line(line);
}

void UnicodeFile::Pump(std::size_t count) {
  // Only counts that are multiples of 100 call the pump; walk callers pass a pre-incremented
  // count, so the first call comes at entry 100.
  if (pumpMessages_ && count % 100 == 0) pumpMessages_();
}

// ---- queries ----

bool UnicodeFile::FileExists(const std::wstring& path) {
  std::vector<FindEntry> found;
  // A search that returns at least one entry settles it; otherwise one attribute query decides.
  if (TrySystem(files_.FindFiles(path, found)) && !found.empty()) return true;
  FileAttributeData data;
  SysError e = files_.GetAttributes(Prefixed(path, true, 0), data);
  lastSystemError_ = e;
  // Besides success, the errors 5, 32 and 33 also answer yes.
  return e == kOk || e == 5 || e == 32 || e == 33;
}

bool UnicodeFile::FileExistsByAttributes(const std::wstring& path) {
  // Wildcards and names ending in a dot or a blank are matched differently
  // by a search; those take the full check.
  const bool plainName = path.find_first_of(L"*?") == std::wstring::npos && !path.empty() &&
                         path.back() != L'.' && path.back() != L' ';
  // Success answers yes, and file-not-found or path-not-found answers no; any other error falls
  // through to the full FileExists.
  if (plainName) {
    FileAttributeData data;
    const SysError e = files_.GetAttributes(Prefixed(path, true, 0), data);
    lastSystemError_ = e;
    if (e == kOk) return true;
    if (e == kErrorFileNotFound || e == kErrorPathNotFound) return false;
  }
  return FileExists(path);
}

bool UnicodeFile::FolderExists(const std::wstring& path) {
  FileAttributeData data;
  SysError e = files_.GetAttributes(Prefixed(EnsureTrailingBackslash(path), true, 0), data);
  lastSystemError_ = e;
  // On success the directory bit decides, so a file of that name gives false; errors 5, 32 and 33
  // give true without knowing the kind.
  if (e == kOk) return (data.attributes & kAttrDirectory) != 0;
  return e == 5 || e == 32 || e == 33;
}

int UnicodeFile::PathKind(const std::wstring& path) {
  if (FolderExists(path)) return 2;
  return FileExists(path) ? 1 : 0;
}

int64_t UnicodeFile::FileSize(const std::wstring& path) {
  FileAttributeData data;
  // The attribute query prefixes only paths of 260 or more characters. When it fails, the file is
  // opened for query with every share mode, and -1 is returned if that also fails.
  if (TrySystem(files_.GetAttributes(Prefixed(path, true, 260), data))) return data.size;
  FileHandle h = 0;
  if (!TrySystem(files_.Open(path, FileAccess::Query, FileCreation::OpenExisting,
                             kShareRead | kShareWrite | kShareDelete, h)))
    return -1;
  int64_t size = -1;
  if (files_.GetSize(h, size) != kOk) size = -1;
  // The handle is closed whether or not the size could be read.
  files_.Close(h);
  return size;
}

uint32_t UnicodeFile::GetAttr(const std::wstring& path) {
  FileAttributeData data;
  SysError e = files_.GetAttributes(Prefixed(path, true, 0), data);
  lastSystemError_ = e;
  if (e != kOk) throw SystemCallError(e, ErrorMapping::Standard, L"GetAttr function", L"GetAttr error ");
  // A lone kAttrNormal is reported as 0; SetAttributes maps 0 back to kAttrNormal, so the two
  // round-trip.
  return data.attributes == kAttrNormal ? 0 : data.attributes;
}

bool UnicodeFile::SetAttributes(const std::wstring& path, uint32_t attributes) {
  return TrySystem(files_.SetAttributes(Prefixed(path, true, 0), attributes ? attributes : kAttrNormal));
}

bool UnicodeFile::DiskSpace(const std::wstring& folder, uint64_t& total, uint64_t& free) {
  return TrySystem(files_.DiskSpace(folder, total, free));
}

bool UnicodeFile::ReadVersionResource(const std::wstring& path) {
  // version_ is reset first, so a failed read leaves all fields zero.
  version_ = VersionResource();
  FixedVersionInfo info;
  if (!files_.ReadFixedVersion(Prefixed(path, longPathMode_, 260), info)) return false;
  // Each 32-bit half splits into two 16-bit parts; for example, fileVersionMS 0x00020005 gives
  // file[0] = 2 and file[1] = 5.
  version_.file[0] = static_cast<uint16_t>(info.fileVersionMS >> 16);
  version_.file[1] = static_cast<uint16_t>(info.fileVersionMS & 0xFFFF);
  version_.file[2] = static_cast<uint16_t>(info.fileVersionLS >> 16);
  version_.file[3] = static_cast<uint16_t>(info.fileVersionLS & 0xFFFF);
  version_.product[0] = static_cast<uint16_t>(info.productVersionMS >> 16);
  version_.product[1] = static_cast<uint16_t>(info.productVersionMS & 0xFFFF);
  version_.product[2] = static_cast<uint16_t>(info.productVersionLS >> 16);
  version_.product[3] = static_cast<uint16_t>(info.productVersionLS & 0xFFFF);
  version_.flags = info.flags;
  static const wchar_t* kWords[] = {L"Debug ", L"PreRelease ", L"Patched ", L"Private ", L"Info ", L"Special "};
  for (int bit = 0; bit < 6; ++bit)
    if (info.flags & (1u << bit)) version_.flagsText = kWords[bit] + version_.flagsText;
  return true;
}

// ---- protected paths ----

bool UnicodeFile::IsProtected(const std::wstring& path) const {
  // Entries without "*." are compared whole, ignoring case. For a pattern entry such as
  // "C:\d\log*.txt", head is "C:\d\log" and suffix is ".txt". If the path is itself a pattern, its
  // head must equal the entry's head and its suffix must match or the entry's must be ".*".
  std::size_t pathStar = path.find(L"*.");
  for (const auto& entry : protectedPaths_) {
    std::size_t star = entry.find(L"*.");
    if (star == std::wstring::npos) {
      if (EqualsNoCase(entry, path)) return true;
      continue;
    }
    std::wstring head = entry.substr(0, star), suffix = entry.substr(star + 1);
    if (pathStar != std::wstring::npos) {
      if (EqualsNoCase(head, path.substr(0, pathStar)) &&
          (suffix == L".*" || EqualsNoCase(suffix, path.substr(pathStar + 1))))
        return true;
    } else if (StartsWithNoCase(path, head) && path.find(L'\\', head.size()) == std::wstring::npos) {
      // The length test stops head and suffix from overlapping. "C:\d\log.txt" (12 characters,
      // equal to 8 + 4) matches, while "C:\d\lo.txt" does not.
      if (suffix == L".*" ||
          (path.size() >= suffix.size() + head.size() && EqualsNoCase(path.substr(path.size() - suffix.size()), suffix)))
        return true;
    }
  }
  return false;
}

// ---- process ----

bool UnicodeFile::EnablePrivilege(bool enable, const std::wstring& privilegeName) {
  // AdjustTokenPrivileges also succeeds for a privilege the token does not
  // hold; only a last error of 0 means the privilege is really set.
  PrivilegeAdjustment result = system_.AdjustPrivilege(privilegeName, enable);
  lastSystemError_ = result.lastError;
  return result.succeeded && result.lastError == kOk;
}

void UnicodeFile::WaitSeconds(double seconds) {
  // Rounds to the nearest millisecond: 1.2345 s sleeps 1235 ms. Zero or negative values do not
  // sleep.
  if (seconds > 0) system_.Sleep(static_cast<uint32_t>(seconds * 1000.0 + 0.5));
}

std::wstring UnicodeFile::GetEnvironmentVariableU(const std::wstring& name) {
  std::wstring value;
  // A failed lookup gives an empty string; otherwise the value is cut at its first NUL.
  return system_.GetEnvironmentVariable(name, value) ? CutAtNul(value) : std::wstring();
}

std::wstring UnicodeFile::GetCommandLineU() { return CutAtNul(system_.CommandLine()); }

// ---- slots ----

int UnicodeFile::FreeFileSlot() {
  // Returns the lowest free number.
  for (int i = 1; i <= kSlotCount; ++i)
    if (slots_[i].handle == 0) return i;
  throw NumberedError(kErrOperation, L"FreeFileSlot", L"FreeFileSlot error: every file slot is in use");
}

UnicodeFile::Slot& UnicodeFile::CheckedSlot(int slot, const wchar_t* source) {
  // The non-const form delegates, so the range check lives in one place.
  return const_cast<Slot&>(static_cast<const UnicodeFile*>(this)->CheckedSlot(slot, source));
}

const UnicodeFile::Slot& UnicodeFile::CheckedSlot(int slot, const wchar_t* source) const {
  // The message names the caller, for example "OpenFileSize error: bad file slot 0".
  if (slot < 1 || slot > kSlotCount)
    throw NumberedError(kErrOperation, source, std::wstring(source) + L" error: bad file slot " + std::to_wstring(slot));
  return slots_[slot];
}

void UnicodeFile::CloseFile(int slot) {
  if (slot == kAllSlots) {
    for (int i = 1; i <= kSlotCount; ++i) CloseFile(i);
    return;
  }
  // Unlike CheckedSlot, an out-of-range or already closed slot is ignored rather than raised.
  if (slot < 1 || slot > kSlotCount || slots_[slot].handle == 0) return;
  files_.Close(slots_[slot].handle);
  // Resetting to a default Slot sets the handle to 0, which FreeFileSlot reads as free.
  slots_[slot] = Slot();
}

SlotGuard& SlotGuard::operator=(SlotGuard&& other) noexcept {
  if (this != &other) {
    // The slot held so far is closed before the other's is taken; the exchange leaves `other` at
    // 0, so its destructor closes nothing.
    Close();
    files_ = other.files_;
    slot_ = std::exchange(other.slot_, 0);
  }
  return *this;
}

void SlotGuard::Close() {
  // slot_ is cleared before closing, so a second Close or the destructor does nothing.
  if (slot_ != 0) files_->CloseFile(std::exchange(slot_, 0));
}

int64_t UnicodeFile::OpenFileSize(int slot) const { return CheckedSlot(slot, L"OpenFileSize").size; }

int UnicodeFile::SlotCodePage(int slot) const { return CheckedSlot(slot, L"SlotCodePage").codePage; }

}  // namespace tovak
