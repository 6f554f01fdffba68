/*
 * Converts between std::wstring and the byte forms of UTF-8, UTF-16 and UTF-32 in both byte
 * orders, and Windows-1252. It also detects byte-order marks and sniffs for UTF-8. Decoders go
 * through AppendCodePoint and encoders through NextCodePoint, so a wstring holds UTF-16 where
 * wchar_t is two bytes and whole code points where it is four. Malformed bytes, lone surrogates
 * and values above U+10FFFF become U+FFFD. DetectTextEncoding chooses the code page for decoding,
 * and SplitTextLines cuts the decoded text into lines.
 */
#include "core/text_codec.h"

namespace tovak {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page has no character.
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

std::wstring DecodeUtf8(const std::string& bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    // The lead byte gives the number of continuation bytes: 110xxxxx one, 1110xxxx two, 11110xxx
    // three. A stray continuation byte, or 0xF8 and above, is invalid.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0) { AppendCodePoint(out, kReplacement); ++i; continue; }
    // Only the lead byte's payload bits are kept: five, four or three of them.
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    std::size_t j = 1;
    for (; j <= static_cast<std::size_t>(extra); ++j) {
      if (i + j >= bytes.size()) break;
      unsigned char c = static_cast<unsigned char>(bytes[i + j]);
      if ((c & 0xC0) != 0x80) break;
      cp = (cp << 6) | (c & 0x3F);
    }
    // A broken sequence consumes the lead byte and the continuation bytes already read, and
    // decoding resumes at the byte that broke it. E2 82 41 gives U+FFFD and then 'A'.
    if (j != static_cast<std::size_t>(extra) + 1) { AppendCodePoint(out, kReplacement); i += j; continue; }
    // Overlong forms fail the minimum for their length: C0 80 decodes to 0, below 0x80, and so
    // becomes U+FFFD.
    static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || IsSurrogate(cp)) cp = kReplacement;
    AppendCodePoint(out, cp);
    i += j;
  }
  return out;
}

std::string EncodeUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = NextCodePoint(text, i);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // NextCodePoint never returns more than 0x10FFFF, so the four-byte form is the longest
      // needed.
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::wstring DecodeUtf16(const std::string& bytes, bool bigEndian) {
  std::wstring out;
  out.reserve(bytes.size() / 2);
  auto unit = [&](std::size_t k) -> char32_t {
    unsigned char a = static_cast<unsigned char>(bytes[2 * k]);
    unsigned char b = static_cast<unsigned char>(bytes[2 * k + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  // An odd trailing byte is dropped.
  std::size_t units = bytes.size() / 2;
  for (std::size_t k = 0; k < units; ++k) {
    char32_t u = unit(k);
    // A high surrogate joins only a following low one. D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = U+1F600; any surrogate left alone becomes U+FFFD.
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
      char32_t v = unit(k + 1);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        AppendCodePoint(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        ++k;
        continue;
      }
    }
    AppendCodePoint(out, IsSurrogate(u) ? kReplacement : u);
  }
  return out;
}

void PutUnit16(std::string& out, char32_t u, bool bigEndian) {
  char hi = static_cast<char>((u >> 8) & 0xFF), lo = static_cast<char>(u & 0xFF);
  if (bigEndian) { out += hi; out += lo; } else { out += lo; out += hi; }
}

std::string EncodeUtf16(const std::wstring& text, bool bigEndian) {
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = NextCodePoint(text, i);
    if (c >= 0x10000) {
      c -= 0x10000;
      // 0x1F600 less 0x10000 is 0xF600, whose top ten bits give D83D and low ten bits give DE00.
      PutUnit16(out, 0xD800 + (c >> 10), bigEndian);
      PutUnit16(out, 0xDC00 + (c & 0x3FF), bigEndian);
    } else {
      PutUnit16(out, c, bigEndian);
    }
  }
  return out;
}

std::wstring DecodeUtf32(const std::string& bytes, bool bigEndian) {
  std::wstring out;
  out.reserve(bytes.size() / 4);
  // Trailing bytes short of a whole four-byte unit are dropped.
  for (std::size_t k = 0; k + 4 <= bytes.size(); k += 4) {
    char32_t c = 0;
    for (int n = 0; n < 4; ++n) {
      // For little-endian the bytes are read from last to first, so the shift always builds the
      // most significant byte first.
      unsigned char b = static_cast<unsigned char>(bytes[k + (bigEndian ? n : 3 - n)]);
      c = (c << 8) | b;
    }
    AppendCodePoint(out, (c > 0x10FFFF || IsSurrogate(c)) ? kReplacement : c);
  }
  return out;
}

std::string EncodeUtf32(const std::wstring& text, bool bigEndian) {
  std::string out;
  out.reserve(text.size() * 4);
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = NextCodePoint(text, i);
    for (int n = 0; n < 4; ++n) {
      int shift = bigEndian ? 24 - 8 * n : 8 * n;
      out += static_cast<char>((c >> shift) & 0xFF);
    }
  }
  return out;
}

}  // namespace

bool IsUnicodeCodePage(int cp) {
  return cp == kCpUtf16Le || cp == kCpUtf16Be || cp == kCpUtf32Le || cp == kCpUtf32Be || cp == kCpUtf8;
}

std::string ByteOrderMark(int cp) {
  switch (cp) {
    case kCpUtf16Le: return std::string("\xFF\xFE", 2);
    case kCpUtf16Be: return std::string("\xFE\xFF", 2);
    case kCpUtf32Le: return std::string("\xFF\xFE\x00\x00", 4);
    case kCpUtf32Be: return std::string("\x00\x00\xFE\xFF", 4);
    case kCpUtf8: return std::string("\xEF\xBB\xBF", 3);
    default: return std::string();
  }
}

std::string NewlineBytes(int cp) {
  // UTF-8 and ANSI share the single-byte CR LF; the wider forms encode it, for example 0D 00 0A 00
  // in UTF-16LE.
  return IsUnicodeCodePage(cp) && cp != kCpUtf8 ? EncodeUnicode(cp, L"\r\n") : std::string("\r\n");
}

int DetectByteOrderMark(const std::string& b) {
  auto starts = [&](const char* mark, std::size_t n) { return b.size() >= n && b.compare(0, n, mark, n) == 0; };
  // The UTF-32LE mark is tested before UTF-16LE because both begin with FF FE.
  if (starts("\xFF\xFE\x00\x00", 4)) return kCpUtf32Le;
  if (starts("\xFF\xFE", 2)) return kCpUtf16Le;
  if (starts("\xFE\xFF", 2)) return kCpUtf16Be;
  if (starts("\xEF\xBB\xBF", 3)) return kCpUtf8;
  if (starts("\x00\x00\xFE\xFF", 4)) return kCpUtf32Be;
  return kCpDefault;
}

bool LooksLikeUtf8(const std::string& bytes) {
  // Only the shape of lead and continuation bytes is checked, not overlong forms or ranges. A
  // sequence still open at the end leaves the result to what came before it.
  int expected = 0;
  bool sawSequence = false;
  for (unsigned char b : bytes) {
    if (expected > 0) {
      if ((b & 0xC0) != 0x80) return false;
      if (--expected == 0) sawSequence = true;
    } else if (b < 0x80) {
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      expected = 1;
    } else if ((b & 0xF0) == 0xE0) {
      expected = 2;
    } else if ((b & 0xF8) == 0xF0) {
      expected = 3;
    } else {
      return false;
    }
  }
  // Pure ASCII gives false, so such a file is read as ANSI.
  return sawSequence;
}

int DetectTextEncoding(const std::string& bytes) {
  // Only the first four bytes go to mark detection, the most DetectByteOrderMark looks at.
  int mark = DetectByteOrderMark(bytes.substr(0, 4));
  if (mark != kCpDefault) return mark;
  return LooksLikeUtf8(bytes.substr(0, kEncodingSniffBytes)) ? kCpUtf8 : kCpAnsi;
}

std::wstring DecodeCp1252(const std::string& bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  for (unsigned char b : bytes) {
    char16_t c = b;
    // Bytes 0x80–0x9F take the code page's characters from the table; holes such as 0x81 decode to
    // U+FFFD.
    if (b >= 0x80 && b < 0xA0) c = kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : 0xFFFD;
    text += static_cast<wchar_t>(c);
  }
  return text;
}

std::string EncodeCp1252(const std::wstring& text, bool& lossless) {
  std::string bytes;
  bytes.reserve(text.size());
  lossless = true;
  for (wchar_t c : text) {
    char32_t u = static_cast<char32_t>(c);
    int byte = -1;
    // ASCII and 0xA0–0xFF map to the same byte value. Other characters are looked up in the
    // 0x80–0x9F table, skipping its zero holes. Where wchar_t is two bytes, a character above
    // U+FFFF arrives as two units and so gives two '?'.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) byte = static_cast<int>(u);
    for (int k = 0; k < 32 && byte < 0; ++k)
      if (kCp1252High[k] && kCp1252High[k] == u) byte = 0x80 + k;
    if (byte < 0) {
      lossless = false;
      byte = '?';
    }
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

std::wstring DecodeUnicode(int cp, const std::string& bytes) {
  switch (cp) {
    case kCpUtf8: return DecodeUtf8(bytes);
    case kCpUtf16Le: return DecodeUtf16(bytes, false);
    case kCpUtf16Be: return DecodeUtf16(bytes, true);
    case kCpUtf32Le: return DecodeUtf32(bytes, false);
    case kCpUtf32Be: return DecodeUtf32(bytes, true);
    // Any non-Unicode code page, ANSI included, yields empty text rather than an error.
    default: return std::wstring();
  }
}

std::string EncodeUnicode(int cp, const std::wstring& text) {
  switch (cp) {
    case kCpUtf8: return EncodeUtf8(text);
    case kCpUtf16Le: return EncodeUtf16(text, false);
    case kCpUtf16Be: return EncodeUtf16(text, true);
    case kCpUtf32Le: return EncodeUtf32(text, false);
    case kCpUtf32Be: return EncodeUtf32(text, true);
    default: return std::string();
  }
}

void AppendCodePoint(std::wstring& text, char32_t c) {
  // Where wchar_t is two bytes, a code point above U+FFFF is stored as a surrogate pair; where it
  // is four, it is stored whole.
  if (sizeof(wchar_t) == 2 && c >= 0x10000) {
    c -= 0x10000;
    text += static_cast<wchar_t>(0xD800 + (c >> 10));
    text += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
  } else {
    text += static_cast<wchar_t>(c);
  }
}

char32_t NextCodePoint(const std::wstring& text, std::size_t& i) {
  char32_t c = static_cast<char32_t>(text[i++]);
  if (sizeof(wchar_t) == 2) {
    // Masking keeps just the unit's 16 bits.
    c &= 0xFFFF;
    // A high surrogate takes the next unit only when that unit is a low surrogate, and `i` then
    // moves past both.
    if (c >= 0xD800 && c <= 0xDBFF && i < text.size()) {
      char32_t d = static_cast<char32_t>(text[i]) & 0xFFFF;
      if (d >= 0xDC00 && d <= 0xDFFF) {
        ++i;
        return 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
      }
    }
    if (IsSurrogate(c)) return kReplacement;
  }
  // Where wchar_t is four bytes, stored surrogates and values above U+10FFFF also become U+FFFD.
  return (c > 0x10FFFF || IsSurrogate(c)) ? kReplacement : c;
}

std::vector<std::wstring> SplitTextLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  // A final line feed adds no empty last line: "a\nb\n" gives two lines, "a\n\nb" gives three, and
  // empty text gives none.
  while (start < text.size()) {
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    // Only a CR directly before the LF is dropped; a CR elsewhere stays in the line.
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace tovak
