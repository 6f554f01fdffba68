// The floor of the install benchmark: the least a program can do to put a
// folder tree in place. It walks the source with FindFirstFileW and makes each
// folder with CreateDirectoryW and each file with CopyFileW, in one process,
// with nothing else around them (no log, no checks, no backups).
//   copy_floor.exe <source folder> <target folder>
// Exit code 0 when every folder and file was made, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Copies the contents of source into target, which exists; false when any
// folder or file could not be made.
bool CopyTree(const std::wstring& source, const std::wstring& target) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((source + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring from = source + L"\\" + name, to = target + L"\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ok = CreateDirectoryW(to.c_str(), nullptr) && CopyTree(from, to) && ok;
    } else {
      ok = CopyFileW(from.c_str(), to.c_str(), FALSE) && ok;
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: copy_floor.exe <source folder> <target folder>\n", stderr);
    return 2;
  }
  const std::wstring source = argv[1], target = argv[2];
  const bool ok = CreateDirectoryW(target.c_str(), nullptr) && CopyTree(source, target);
  if (!ok) std::fprintf(stderr, "copy_floor: a copy failed (error %lu)\n", GetLastError());
  return ok ? 0 : 1;
}
