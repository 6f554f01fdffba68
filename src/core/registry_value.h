// Registry value data as Win32 stores it: a type number and raw bytes. Text
// is always UTF-16LE bytes with a terminating NUL and a DWORD four
// little-endian bytes, whatever the width of wchar_t on the machine that
// builds them.
#pragma once

#include <cstdint>
#include <string>

namespace tovak {

// Value types (REG_*).
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegMultiSz = 7;

struct RegistryValue {
  uint32_t type = 0;
  std::string bytes;
  bool operator==(const RegistryValue& other) const { return type == other.type && bytes == other.bytes; }
};

// The bytes of a REG_SZ or REG_EXPAND_SZ value, NUL included.
std::string RegistryTextBytes(const std::wstring& text);
// The four bytes of a REG_DWORD value.
std::string RegistryDwordBytes(uint32_t number);

RegistryValue TextValue(const std::wstring& text, uint32_t type = kRegSz);
RegistryValue DwordValue(uint32_t number);

// The text of a REG_SZ or REG_EXPAND_SZ value, up to its first NUL (Windows
// does not promise one: a value written without it reads whole). False for
// other types.
bool ReadRegistryText(const RegistryValue& value, std::wstring& text);
// The number of a REG_DWORD value of four bytes; false for anything else.
bool ReadRegistryDword(const RegistryValue& value, uint32_t& number);

}  // namespace tovak
