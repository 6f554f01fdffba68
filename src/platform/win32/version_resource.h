// A file's version resource, read through the system folder's version.dll.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/win32_api.h"

namespace tovak::platform::win32 {

// The whole version resource of the file; empty where it has none or it
// cannot be read.
std::vector<unsigned char> ReadVersionBlock(const std::wstring& path);

// A value of the block ("\\" for the fixed part, "\\VarFileInfo\\Translation",
// "\\StringFileInfo\\...") and its length as VerQueryValueW gives it; null
// where the block lacks it.
const void* QueryVersionValue(const std::vector<unsigned char>& block, const wchar_t* subBlock, UINT& length);

}  // namespace tovak::platform::win32
