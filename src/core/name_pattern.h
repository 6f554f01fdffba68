// The name test of file listings and pattern deletion, shared by Setup's
// wildcard items and the uninstaller's removal of them, so that the two always
// agree on which files an item covers. All comparisons ignore case.
//   "*.*"          every name
//   prefix "*" suffix   suffix = the pattern from "*." on, without the star (".txt");
//                  a name is accepted when it ends with the suffix (so
//                  "report.txt" matches "*.txt" but "report.txt.bak" does not)
//                  and, with a prefix, begins with it before the suffix;
//                  "setup*.*" takes every name that begins with "setup"
//   anything else  that exact name
#pragma once

#include <string>

namespace tovak {

bool NameMatchesPattern(const std::wstring& name, const std::wstring& pattern);

}  // namespace tovak
