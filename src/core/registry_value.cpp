/*
 * Builds and reads the byte form of registry values. Text becomes UTF-16LE bytes followed by a
 * two-byte NUL, and a DWORD becomes four bytes with the low byte first. The readers undo this only
 * when the value's type and size fit; otherwise they return false and leave the output untouched.
 */
#include "core/registry_value.h"

#include "core/text_codec.h"

namespace tovak {

std::string RegistryTextBytes(const std::wstring& text) {
  return EncodeUnicode(kCpUtf16Le, text) + std::string(2, '\0');
}

std::string RegistryDwordBytes(uint32_t number) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((number >> (8 * i)) & 0xFF);
  return bytes;
}

RegistryValue TextValue(const std::wstring& text, uint32_t type) { return {type, RegistryTextBytes(text)}; }

RegistryValue DwordValue(uint32_t number) { return {kRegDword, RegistryDwordBytes(number)}; }

bool ReadRegistryText(const RegistryValue& value, std::wstring& text) {
  if (value.type != kRegSz && value.type != kRegExpandSz) return false;
  // Rounding down to an even count keeps the scan on whole UTF-16 units, so a 5-byte value is read
  // as its first 4 bytes.
  std::size_t length = value.bytes.size() & ~std::size_t{1};  // an odd last byte is no character
  for (std::size_t i = 0; i + 1 < length; i += 2) {
    // The terminator must be two zero bytes on a unit boundary, so the zero high byte of 'A' (41
    // 00) never ends the text.
    if (value.bytes[i] == '\0' && value.bytes[i + 1] == '\0') {
      length = i;
      break;
    }
  }
  text = DecodeUnicode(kCpUtf16Le, value.bytes.substr(0, length));
  return true;
}

bool ReadRegistryDword(const RegistryValue& value, uint32_t& number) {
  if (value.type != kRegDword || value.bytes.size() != 4) return false;
  number = 0;
  // Bytes are taken from the last to the first, so 78 56 34 12 builds 0x12345678.
  for (int i = 3; i >= 0; --i) number = (number << 8) | static_cast<unsigned char>(value.bytes[i]);
  return true;
}

}  // namespace tovak
