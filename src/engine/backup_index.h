// The index "ovindex.dat" of a backup folder: one line per copy,
//
//   index-line = backup-name "<TO>" original-path [ "<64BIT>" ]
//
// written by the install's backups and read by its rollback and by the
// uninstaller. Lines without "<TO>" are not index lines, nor are lines whose
// original is not a full path without "." and ".." steps: the install never
// writes them, and obeying one would put a copy over a file the install never
// replaced.
#pragma once

#include <string>
#include <vector>

#include "services/unicode_file.h"

namespace tovak {

extern const wchar_t kBackupIndexName[];  // "ovindex.dat"

struct BackupIndexLine {
  std::wstring name;  // the copy's name in the backup folder
  std::wstring path;  // the file it is a copy of
  bool is64Bit = false;
};

std::wstring BackupIndexLineText(const BackupIndexLine& line);
// Whether `name` is a plain file name, which stays inside its backup folder:
// not empty, not "." or "..", and without a backslash or slash (so no step up,
// no leading backslash, no network path) or a colon (no drive, no stream).
// The install writes nothing else there.
bool IsPlainBackupName(const std::wstring& name);
// The index lines of the file `index`, in order. Throws NumberedError when it
// cannot be read: the caller must then keep the copies it names.
std::vector<BackupIndexLine> ReadBackupIndex(UnicodeFile& files, const std::wstring& index);

}  // namespace tovak
