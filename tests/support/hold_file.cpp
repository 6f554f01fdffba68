// Keeps a file open without sharing, as another program would, until the test
// that started it deletes the marker "<file>.held". The marker appears only
// once the file is held, so the test knows when to look. With "read" after the
// path others may still read it, as with a program's loaded DLL: it can be
// copied but not replaced or deleted.
#include <string>

#include "platform/win32/unique_handle.h"

namespace {

constexpr DWORD kPollMs = 50;
constexpr DWORD kMaxWaitMs = 30000;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using tovak::platform::win32::UniqueFile;
  if (argc != 2 && argc != 3) return 2;
  const std::wstring path = argv[1];
  const DWORD share = argc == 3 && std::wstring(argv[2]) == L"read" ? FILE_SHARE_READ : 0;
  const std::wstring marker = path + L".held";
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 1;
  if (!UniqueFile(CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr)))
    return 1;
  for (DWORD waited = 0; waited < kMaxWaitMs && Exists(marker); waited += kPollMs) Sleep(kPollMs);
  return 0;
}
