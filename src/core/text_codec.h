// Text encodings named by Windows code page numbers, their byte-order marks and
// newline bytes, and the Unicode conversions. The five Unicode forms are
// converted here, portably, for either width of wchar_t; ANSI and the other
// code pages belong to the platform (Environment::AnsiToWide / WideToAnsi).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tovak {

constexpr int kCpDefault = -1;  // detect on input; the program's default otherwise
constexpr int kCpAnsi = 0;
constexpr int kCpUtf16Le = 1200;
constexpr int kCpUtf16Be = 1201;
constexpr int kCpUtf32Le = 12000;
constexpr int kCpUtf32Be = 12001;
constexpr int kCpUtf8 = 65001;

bool IsUnicodeCodePage(int codePage);

// The byte-order mark of a Unicode code page; empty for the others.
std::string ByteOrderMark(int codePage);

// The bytes of CR LF in a code page.
std::string NewlineBytes(int codePage);

// The code page whose mark begins `firstBytes` (at most the file's first four
// bytes), or kCpDefault when none does. FF FE 00 00 is UTF-32 only when four
// bytes are there; FF FE alone is UTF-16.
int DetectByteOrderMark(const std::string& firstBytes);

// Whether `bytes` (the start of a file without mark) hold at least one complete
// UTF-8 multi-byte sequence and nothing that breaks UTF-8. A sequence cut at the
// end of `bytes` does not count against them.
bool LooksLikeUtf8(const std::string& bytes);

// The encoding of a text file's bytes, the way Setup reads its definition
// file: the code page of a byte-order mark; without one, UTF-8 when the first
// kEncodingSniffBytes bytes look like UTF-8 (LooksLikeUtf8), else ANSI.
constexpr std::size_t kEncodingSniffBytes = 2048;
int DetectTextEncoding(const std::string& bytes);

// Windows-1252, the ANSI code page of the in-memory machine and of the
// package builder on Linux. Bytes the code page leaves undefined decode to
// U+FFFD; characters it cannot hold encode to '?' and clear `lossless`.
std::wstring DecodeCp1252(const std::string& bytes);
std::string EncodeCp1252(const std::wstring& text, bool& lossless);

// Conversions for the Unicode code pages. Undecodable input becomes U+FFFD.
std::wstring DecodeUnicode(int codePage, const std::string& bytes);
std::string EncodeUnicode(int codePage, const std::wstring& text);

// Code points over std::wstring, whatever the width of wchar_t.
void AppendCodePoint(std::wstring& text, char32_t codePoint);
char32_t NextCodePoint(const std::wstring& text, std::size_t& index);

// The lines of a decoded text: cut at each line feed, with the carriage
// return before it dropped; text after the last line feed is a line too.
std::vector<std::wstring> SplitTextLines(const std::wstring& text);

}  // namespace tovak
