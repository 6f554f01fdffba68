// Putting new content in a file's place without ever being without the file:
// the content is made beside it, under its name followed by ".tmp", given the
// attributes and access list it is to have, and only then moved over the file
// in one step (MoveFileExW with MOVEFILE_REPLACE_EXISTING, on the same
// volume). Until that move the file is untouched; when any step fails, the
// temporary file goes and the file stays as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "services/unicode_file.h"

namespace tovak {

// What the new file gets before it takes the old one's place.
struct SwapLook {
  uint32_t attributes = 0;
  bool protect = false;  // the access list through which only Administrators and SYSTEM may write
};

// The attributes and protection that `path` has now (none when it is missing).
SwapLook CurrentLook(UnicodeFile& files, platform::FileSystem& fileSystem, const std::wstring& path);

// `write` makes the new content at the temporary path it is given and raises
// NumberedError when it cannot. Raises the error of the step that failed; a
// move refused because the file is in use raises 70 (Permission denied).
void WriteBesideAndSwapIn(UnicodeFile& files, platform::FileSystem& fileSystem, const std::wstring& target,
                          const std::function<void(const std::wstring& temporary)>& write, const SwapLook& look);

// Writes `path` anew: `lines`, each ended by CR LF, in `codePage` with its
// byte-order mark. In place, so only for files nothing else relies on while
// they are written; the others go through WriteBesideAndSwapIn.
void WriteLinesFile(UnicodeFile& files, const std::wstring& path, const std::vector<std::wstring>& lines,
                    int codePage);

// The two kinds of content the programs put in place: text lines in a code
// page with its byte-order mark, and a copy of another file.
std::function<void(const std::wstring&)> LinesWriter(UnicodeFile& files, const std::vector<std::wstring>& lines,
                                                     int codePage);
std::function<void(const std::wstring&)> CopyWriter(UnicodeFile& files, const std::wstring& source);

}  // namespace tovak
