// Paths from the calls that fill a caller's buffer (GetFullPathNameW,
// GetLongPathNameW, GetShortPathNameW …).
#pragma once

#include <string>

#include "platform/file_system.h"
#include "platform/win32/win32_api.h"

namespace tovak::platform::win32 {

// `fill(buffer, size)` gives the length of a result that fits, the size it
// needs (with its NUL) for one that does not, or 0 on failure. The path can
// change between the calls, hence the loop.
template <typename Fill>
SysError PathFromBuffer(Fill fill, std::wstring& out) {
  std::wstring buffer;
  DWORD length = fill(nullptr, 0);
  while (length > buffer.size()) {
    buffer.resize(length);
    length = fill(&buffer[0], length);
  }
  if (length == 0) return GetLastError();
  buffer.resize(length);
  out = buffer;
  return kOk;
}

}  // namespace tovak::platform::win32
