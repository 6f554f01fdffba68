// Opening files into slots, and reading and writing text and bytes through them.
#include <algorithm>

#include "core/paths.h"
#include "services/unicode_file.h"

namespace tovak {

using namespace platform;

namespace {

// GetContents reads nothing from a file larger than this and returns empty text, though the
// encoding outputs are still set.
constexpr int64_t kMaxContentsSize = 500000000;
// ReadBytes refuses the whole call when either the file or the request is larger than this.
constexpr int64_t kMaxReadBytes = 1000000000;
constexpr uint32_t kLineChunk = 1000;
constexpr std::size_t kSniffBytes = kEncodingSniffBytes;
// Every handle OpenSlot opens lets others read and write the file at the same time.
constexpr uint32_t kShareReadWrite = kShareRead | kShareWrite;

// Only these requests read the file's head; any other code page is taken as given, without looking
// at the bytes.
bool DetectsByteOrderMark(int requested) {
  return requested == kCpDefault || IsUnicodeCodePage(requested);
}

// The width of a text unit in a code page and the bytes of CR and LF in it.
struct LineUnits {
  // Bytes per text unit, and the CR and LF units at that width, which ReadLine compares against.
  std::size_t width;
  std::string cr, lf;
};

LineUnits UnitsOf(int codePage) {
  if (codePage == kCpUtf16Le || codePage == kCpUtf16Be || codePage == kCpUtf32Le || codePage == kCpUtf32Be) {
    // The width is half of the encoded CR LF: 4 bytes give 2 and 8 bytes give 4. UTF-8 and ANSI
    // pages use single bytes.
    std::string crlf = EncodeUnicode(codePage, L"\r\n");
    std::size_t w = crlf.size() / 2;
    return {w, crlf.substr(0, w), crlf.substr(w)};
  }
  return {1, "\r", "\n"};
}

}  // namespace

void UnicodeFile::OpenSlot(const std::wstring& path, int slot, FileAccess access, FileCreation creation, bool prefix,
                           const wchar_t* source) {
  // Whatever the slot held is closed first. The new handle is stored only after the open succeeds,
  // so a failed open leaves the slot empty and throws with the caller's source name.
  Slot& s = CheckedSlot(slot, source);
  if (s.handle != 0) CloseFile(slot);
  FileHandle h = 0;
  SysError e = files_.Open(Prefixed(path, prefix, 260), access, creation, kShareReadWrite, h);
  lastSystemError_ = e;
  if (e != kOk) throw SystemCallError(e, ErrorMapping::Standard, source, std::wstring(source) + L" error ");
  s.handle = h;
}

// Returns the number of bytes to skip before the text (the mark's length, or 0), or -1 when the
// first bytes cannot be read. It leaves the file position wherever the sniffing stopped, so the
// caller must seek.
int UnicodeFile::DetectOpenedEncoding(Slot& s, int requested, bool& bomPresent, int& detected) {
  std::string head;
  // The sniff buffer never exceeds the file, so a 2-byte file reads 2 bytes and any BOM check sees
  // only those.
  head.resize(static_cast<std::size_t>(std::min<int64_t>(s.size, static_cast<int64_t>(kSniffBytes))));
  uint32_t done = 0;
  std::size_t want = std::min<std::size_t>(head.size(), 4);
  if (files_.Read(s.handle, &head[0], static_cast<uint32_t>(want), done) != kOk || done != want)
    return -1;
  int bom = DetectByteOrderMark(head.substr(0, want));
  if (bom != kCpDefault) {
    detected = bom;
    // A found mark counts as present unless kCpAnsi was asked for explicitly; an explicit request
    // still wins as the slot's code page.
    bomPresent = requested == kCpDefault || requested != kCpAnsi;
    s.codePage = requested == kCpDefault ? bom : requested;
    return bomPresent ? static_cast<int>(ByteOrderMark(bom).size()) : 0;
  }
  if (head.size() > want) {
    uint32_t more = 0;
    // The rest of the sniff window is read without checking for errors, and the buffer shrinks to
    // what arrived.
    files_.Read(s.handle, &head[want], static_cast<uint32_t>(head.size() - want), more);
    head.resize(want + more);
  }
  detected = LooksLikeUtf8(head) ? kCpUtf8 : kCpAnsi;
  // With no mark, an explicit request overrides the UTF-8 or ANSI guess, and the guess is still
  // reported in `detected`.
  s.codePage = (requested != kCpDefault && requested != detected) ? requested : detected;
  return 0;
}

void UnicodeFile::OpenForInput(const std::wstring& path, int slot, int& detectedCodePage, int requestedCodePage,
                               bool& bomPresent) {
  const wchar_t* kSource = L"OpenForInput";
  bomPresent = false;
  detectedCodePage = kCpDefault;
  Slot& s = CheckedSlot(slot, kSource);
  if (s.handle != 0) CloseFile(slot);
  // The size is marked unknown first, so a failed check or open leaves no stale size in the slot.
  s.size = -1;
  int64_t size = FileExists(path) ? FileSize(path) : -1;
  // A missing file, or one whose size cannot be read, is reported as not found before any handle
  // is opened.
  if (size < 0) throw MakeError(kErrFileNotFound, kSource);
  OpenSlot(path, slot, FileAccess::Read, FileCreation::OpenExisting, longPathMode_, kSource);
  s.size = size;
  if (!DetectsByteOrderMark(requestedCodePage)) {
    detectedCodePage = requestedCodePage;
    s.codePage = requestedCodePage;
    return;
  }
  int start = DetectOpenedEncoding(s, requestedCodePage, bomPresent, detectedCodePage);
  if (start < 0) {
    // The handle is closed before throwing, so the slot is free for the next open.
    CloseFile(slot);
    throw MakeError(kErrDeviceIo, kSource);
  }
  int64_t position = 0;
  // Seeking to the skip count leaves the next read at the first text byte: 3 for a UTF-8 mark, 0
  // when there is none.
  if (files_.Seek(s.handle, start, SeekOrigin::Begin, position) != kOk) throw MakeError(kErrPathFileAccess, kSource);
}

void UnicodeFile::OpenForOutput(const std::wstring& path, int slot, int codePage, bool writeBom) {
  const wchar_t* kSource = L"OpenForOutput";
  bool prefix = longPathMode_ && destinationPrefixing_;
  // Any existing file is deleted first and the result is ignored; CreateAlways below truncates
  // whatever remains.
  DeleteFileLong(path, prefix);
  OpenSlot(path, slot, FileAccess::Write, FileCreation::CreateAlways, prefix, kSource);
  Slot& s = slots_[slot];
  s.codePage = codePage == kCpDefault ? defaultCodePage_ : codePage;
  s.size = 0;
  // The mark for the slot's code page is written at once, so it sits before any text.
  if (writeBom) WriteRaw(s, ByteOrderMark(s.codePage), kSource);
}

void UnicodeFile::OpenForAppend(const std::wstring& path, int slot, int codePage, bool writeBom) {
  const wchar_t* kSource = L"OpenForAppend";
  int chosen = codePage == kCpDefault ? defaultCodePage_ : codePage;
  // A negative size means there is no file; zero means an empty one.
  int64_t size = FileSize(path);
  // Appending keeps the encoding of the text already there; an empty file has
  // none, so it takes the one asked for.
  if (size > 0) {
    try {
      int detected = kCpDefault;
      bool bom = false;
      // A file that cannot be opened or read keeps the code page that was asked for; the error is
      // swallowed, and the slot is closed either way.
      OpenForInput(path, slot, detected, kCpDefault, bom);
      if (detected != kCpDefault) chosen = detected;
    } catch (const NumberedError&) {
    }
    CloseFile(slot);
  }
  bool existed = size >= 0;
  OpenSlot(path, slot, FileAccess::Write, FileCreation::OpenAlways, longPathMode_ && destinationPrefixing_, kSource);
  Slot& s = slots_[slot];
  s.codePage = chosen;
  s.size = size;
  // A mark is written only into a new or empty file, never into the middle of existing text.
  if (writeBom && (!existed || size == 0)) WriteRaw(s, ByteOrderMark(chosen), kSource);
  int64_t position = 0;
  // Writes go after the existing bytes; a new or empty file is already at its end.
  if (size > 0 && files_.Seek(s.handle, 0, SeekOrigin::End, position) != kOk)
    throw MakeError(kErrPathFileAccess, kSource);
}

void UnicodeFile::OpenForBinaryInput(const std::wstring& path, int slot) {
  OpenSlot(path, slot, FileAccess::Read, FileCreation::OpenExisting, longPathMode_, L"OpenForBinaryInput");
  Slot& s = slots_[slot];
  // A size that cannot be read is stored as -1, which makes a later ReadBytes(slot, 0) throw.
  if (files_.GetSize(s.handle, s.size) != kOk) s.size = -1;
}

void UnicodeFile::OpenForBinaryOutput(const std::wstring& path, int slot) {
  bool prefix = longPathMode_ && destinationPrefixing_;
  DeleteFileLong(path, prefix);
  OpenSlot(path, slot, FileAccess::Write, FileCreation::CreateAlways, prefix, L"OpenForBinaryOutput");
  // Like OpenForOutput, but the slot keeps whatever code page it had.
  slots_[slot].size = 0;
}

std::wstring UnicodeFile::Decode(int codePage, const std::string& bytes) {
  // Unicode pages are decoded directly. Any other page that the environment cannot convert is
  // decoded as kCpAnsi.
  if (IsUnicodeCodePage(codePage)) return DecodeUnicode(codePage, bytes);
  std::wstring text;
  if (environment_.AnsiToWide(codePage, bytes, text)) return text;
  environment_.AnsiToWide(kCpAnsi, bytes, text);
  return text;
}

std::string UnicodeFile::Encode(int codePage, const std::wstring& text, bool* lossless) {
  // Unicode encodings always report lossless. For other pages the flag comes from the conversion
  // that actually ran, which may be the kCpAnsi fallback.
  if (lossless) *lossless = true;
  if (IsUnicodeCodePage(codePage)) return EncodeUnicode(codePage, text);
  std::string bytes;
  bool exact = true;
  if (!environment_.WideToAnsi(codePage, text, bytes, exact)) environment_.WideToAnsi(kCpAnsi, text, bytes, exact);
  if (lossless) *lossless = exact;
  return bytes;
}

bool UnicodeFile::CanEncode(const std::wstring& text, int codePage) {
  bool lossless = true;
  Encode(codePage, text, &lossless);
  return lossless;
}

int UnicodeFile::OwnFileCodePage(const std::wstring& text) {
  // The default code page is used when the text survives it; otherwise UTF-8 is used, which holds
  // any text.
  return CanEncode(text, defaultCodePage_) ? defaultCodePage_ : kCpUtf8;
}

void UnicodeFile::WriteRaw(Slot& s, const std::string& bytes, const wchar_t* source) {
  // An empty mark or text writes nothing and leaves lastSystemError_ unchanged.
  if (bytes.empty()) return;
  uint32_t done = 0;
  SysError e = files_.Write(s.handle, bytes.data(), static_cast<uint32_t>(bytes.size()), done);
  lastSystemError_ = e;
  if (e != kOk || done != bytes.size()) throw MakeError(kErrPathFileAccess, source);
}

// Reads from the current position in 1000-byte chunks and scans in units of the code page's width.
// The line is returned without its terminator, and the file is left just after the terminator.
// True means bytes follow that terminator: for "ab\r\ncd" the result is "ab", the next position is
// 4 and 4 < 6 gives true.
bool UnicodeFile::ReadLine(int slot, std::wstring& text, int codePage, bool crOnly) {
  const wchar_t* kSource = L"ReadLine";
  text.clear();
  Slot& s = CheckedSlot(slot, kSource);
  int cp = codePage == kCpDefault ? s.codePage : codePage;
  LineUnits units = UnitsOf(cp);
  int64_t start = 0, size = 0;
  if (files_.Seek(s.handle, 0, SeekOrigin::Current, start) != kOk || files_.GetSize(s.handle, size) != kOk)
    throw MakeError(kErrPathFileAccess, kSource);
  std::string line;
  std::size_t scanned = 0;  // bytes of `line` already searched, a multiple of the unit width
  for (;;) {
    std::size_t w = units.width;
    while (scanned + w <= line.size()) {
      std::string unit = line.substr(scanned, w);
      // With crOnly, only CR ends a line; a following LF stays as the first character of the next
      // line.
      bool isCr = unit == units.cr, isLf = unit == units.lf && !crOnly;
      if (!isCr && !isLf) {
        scanned += w;
        continue;
      }
      // A CR at the end of what was read may still have its LF in the file.
      if (isCr && scanned + 2 * w > line.size() && start + static_cast<int64_t>(line.size()) < size) break;
      std::size_t terminator = w;
      // At the very end of the file the compare sees an empty rest, so a lone final CR ends the
      // line by itself.
      if (isCr && !crOnly && line.compare(scanned + w, w, units.lf) == 0) terminator += w;
      text = Decode(cp, line.substr(0, scanned));
      int64_t next = start + static_cast<int64_t>(scanned + terminator), pos = 0;
      if (files_.Seek(s.handle, next, SeekOrigin::Begin, pos) != kOk) throw MakeError(kErrPathFileAccess, kSource);
      // A line whose terminator is the last thing in the file returns false: "ab\n" has next 3 and
      // size 3.
      return next < size;
    }
    // The bytes of the file that are not yet in `line`; at zero or below the rest is one last line
    // without a terminator.
    int64_t left = size - start - static_cast<int64_t>(line.size());
    if (left <= 0) break;
    std::string chunk(static_cast<std::size_t>(std::min<int64_t>(left, kLineChunk)), '\0');
    uint32_t done = 0;
    // A failed read, or one that returns nothing while bytes should remain, throws and leaves
    // `text` empty.
    if (files_.Read(s.handle, &chunk[0], static_cast<uint32_t>(chunk.size()), done) != kOk || done == 0) {
      text.clear();
      throw MakeError(kErrPathFileAccess, kSource);
    }
    line.append(chunk, 0, done);
  }
  text = Decode(cp, line);
  return false;
}

void UnicodeFile::WriteText(int slot, const std::wstring& text, int codePage, bool addNewline) {
  const wchar_t* kSource = L"WriteText";
  Slot& s = CheckedSlot(slot, kSource);
  int cp = codePage == kCpDefault ? s.codePage : codePage;
  // The newline bytes are written as a separate write, after the text.
  WriteRaw(s, Encode(cp, text), kSource);
  if (addNewline) WriteRaw(s, NewlineBytes(cp), kSource);
}

void UnicodeFile::WriteWholeFile(const std::wstring& path, const std::wstring& text, int codePage, bool writeBom) {
  // SlotGuard supplies the slot number that both calls use.
  SlotGuard slot(*this);
  OpenForOutput(path, slot.Number(), codePage, writeBom);
  // kCpDefault makes WriteText use the code page that OpenForOutput just set on the slot.
  WriteText(slot.Number(), text, kCpDefault, false);
}

std::wstring UnicodeFile::GetContents(const std::wstring& path, int& codePage, int requestedCodePage,
                                      bool& bomPresent) {
  SlotGuard slot(*this);
  std::wstring text;
  try {
    OpenForInput(path, slot.Number(), codePage, requestedCodePage, bomPresent);
    Slot& s = slots_[slot.Number()];
    // A larger file returns empty text without reading it.
    if (s.size <= kMaxContentsSize) {
      int64_t position = 0;
      // The position is just past any mark, so the mark's bytes are not decoded; this seek's
      // result is not checked.
      files_.Seek(s.handle, 0, SeekOrigin::Current, position);
      // ReadBytes takes 0 for the whole file: a file that is only its mark has nothing left to read.
      const int64_t left = s.size - position;
      std::string bytes = left > 0 ? ReadBytes(slot.Number(), left) : std::string();
      text = CutAtNul(Decode(s.codePage, bytes));
    }
  } catch (const NumberedError& e) {
    // For kErrOperation the system error number replaces the description; other errors keep
    // theirs, and only the source is renamed.
    std::wstring description =
        e.number() == kErrOperation ? L"GetContents error " + std::to_wstring(lastSystemError_) : e.description();
    throw NumberedError(e.number(), L"GetContents function", description);
  }
  return text;
}

bool UnicodeFile::AtEndOfFile(int slot) {
  Slot& s = CheckedSlot(slot, L"AtEndOfFile");
  int64_t position = 0, size = 0;
  if (files_.Seek(s.handle, 0, SeekOrigin::Current, position) != kOk || files_.GetSize(s.handle, size) != kOk)
    return true;
  return position >= size;
}

std::string UnicodeFile::ReadBytes(int slot, int64_t count) {
  const wchar_t* kSource = L"ReadBytes";
  Slot& s = CheckedSlot(slot, kSource);
  // 0 means the whole file size as recorded in the slot, not what is left after the current
  // position. A slot size of -1 therefore gives a negative count, which throws.
  if (count == 0) count = s.size;
  if (s.size > kMaxReadBytes || count > kMaxReadBytes || count < 0) throw MakeError(kErrPathFileAccess, kSource);
  std::string bytes(static_cast<std::size_t>(count), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    // Each read asks for at most 16,777,216 bytes, so the count fits the 32-bit length.
    uint32_t want = static_cast<uint32_t>(std::min<std::size_t>(bytes.size() - got, 1u << 24)), done = 0;
    SysError e = files_.Read(s.handle, &bytes[got], want, done);
    lastSystemError_ = e;
    // A read that returns no bytes before the count is reached throws instead of returning a short
    // buffer.
    if (e != kOk || done == 0) throw MakeError(kErrPathFileAccess, kSource);
    got += done;
  }
  return bytes;
}

void UnicodeFile::WriteBytes(int slot, const std::string& bytes, uint32_t& written) {
  const wchar_t* kSource = L"WriteBytes";
  Slot& s = CheckedSlot(slot, kSource);
  // `written` is reset first, so an empty write reports 0.
  written = 0;
  if (bytes.empty()) return;
  SysError e = files_.Write(s.handle, bytes.data(), static_cast<uint32_t>(bytes.size()), written);
  lastSystemError_ = e;
  if (e != kOk || written != bytes.size()) throw MakeError(kErrPathFileAccess, kSource);
}

std::wstring UnicodeFile::BytesToText(const std::string& bytes, int codePage, int& detected) {
  if (codePage != kCpDefault) {
    detected = codePage;
    // An explicit code page decodes every byte, including a byte order mark if there is one.
    return CutAtNul(Decode(codePage, bytes));
  }
  detected = DetectTextEncoding(bytes);
  // The mark is stripped only when the bytes' own mark names the same encoding the detection
  // chose.
  bool marked = DetectByteOrderMark(bytes.substr(0, 4)) == detected;
  return CutAtNul(Decode(detected, marked ? bytes.substr(ByteOrderMark(detected).size()) : bytes));
}

}  // namespace tovak
