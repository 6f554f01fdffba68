// The index "ovindex.dat" of a backup folder: one line per copy,
//
//   index-line = backup-name "<TO>" original-path [ "<64BIT>" ]
//
// written by the install's backups and read by its rollback and by the
// uninstaller. Lines without "<TO>" are not index lines.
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
// The index lines of the file `index`, in order. Throws NumberedError when it
// cannot be read: the caller must then keep the copies it names.
std::vector<BackupIndexLine> ReadBackupIndex(UnicodeFile& files, const std::wstring& index);

}  // namespace tovak
